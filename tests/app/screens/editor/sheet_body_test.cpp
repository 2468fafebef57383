#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include <imgui.h>

#include "app/screens/editor/editor_screen.hpp"
#include "core/document/io.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

namespace sheet = widgets::sheet_editor;

// The screen over the whole test window.
auto scene_of(EditorScreen& screen, testing::TestCtx& t) {
    return [&screen, &t](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1000, 700});
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        screen.show(ui, t.ctx);
        ImGui::End();
    };
}

// A workbook that saves itself (its own Ctrl+S) drops the recovery copy the screen started for it.
TEST(SheetBody, ASaveWithinTheSheetsOwnFrameDiscardsTheRecoveryCopy) {
    testing::TestCtx t;
    testing::UiHarness harness(ImVec2(1000, 700));
    EditorScreen screen;
    auto book = sheet::SheetEditor::from_template(sheet::Template::Blank, t.ctx);
    book.save_path = t.dir.path() / "book.xlsx";
    screen.body() = std::move(book);
    auto scene = scene_of(screen, t);
    harness.settle(scene);
    auto& editor = std::get<sheet::SheetEditor>(screen.body());
    ASSERT_TRUE(editor.workbook->set_input(0, {0, 0}, "42"));
    ++editor.revision;
    editor.dirty = true;
    harness.frame(scene);
    ASSERT_TRUE(screen.has_unsaved_changes());
    ASSERT_TRUE(screen.autosaver().has_value()) << "the first dirty frame starts the recovery writer";
    harness.key(ui::Key::S, ui::Mods::Ctrl, scene);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (screen.has_unsaved_changes() && std::chrono::steady_clock::now() < limit) {
        harness.frame(scene);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    harness.frame(scene);
    EXPECT_FALSE(screen.has_unsaved_changes());
    EXPECT_TRUE(fs::exists(t.dir.path() / "book.xlsx"));
    EXPECT_FALSE(screen.autosaver().has_value());
    t.watch.wait_idle(std::chrono::seconds(30));
}

// The recovery copy of a workbook falls due: the screen has it made on the
// blocking pool from the workbook as it stood, and an Enter that comes
// meanwhile waits for the bytes, then lands in the workbook, not the copy.
// A copy that cannot be written is one error toast, as it was in the frame.
struct AutosaveCase {
    const char* label;
    bool blocked; // a file stands where the recovery folder goes
};

const AutosaveCase autosave_cases[] = {{"written", false}, {"folder_blocked", true}};

class SheetAutosave : public ::testing::TestWithParam<AutosaveCase> {};

TEST_P(SheetAutosave, MadeOffTheFrameFromTheWorkbookAsItStood) {
    testing::TestCtx t;
    testing::UiHarness harness(ImVec2(1000, 700));
    EditorScreen screen;
    auto made = core::workbook::Workbook::blank();
    ASSERT_TRUE(made);
    for (std::uint32_t row = 0; row < 2000; ++row)
        ASSERT_TRUE(made->set_input(0, {row, 0}, std::to_string(row)));
    screen.body() = sheet::SheetEditor::over(std::move(*made));
    if (GetParam().blocked) {
        fs::create_directories(t.ctx.paths.data);
        std::ofstream(recovery::recovery_dir(t.ctx.paths.data)) << "in the way";
    }
    auto scene = scene_of(screen, t);
    harness.settle(scene);
    auto& editor = std::get<sheet::SheetEditor>(screen.body());
    editor.selection = {{0, 1}, {0, 1}};
    editor.begin_edit("first");
    editor.commit(t.ctx);
    harness.frame(scene);
    ASSERT_TRUE(screen.autosaver().has_value());
    const std::vector<std::byte> as_it_stood = *editor.workbook->to_bytes();
    t.clock.advance(std::chrono::seconds(30));
    harness.frame(scene);
    ASSERT_TRUE(screen.autosaver()->attempt_running());
    editor.selection = {{1, 1}, {1, 1}};
    editor.begin_edit("second");
    editor.commit(t.ctx);
    EXPECT_EQ(editor.workbook->sheets[0].display({1, 1}), "second");
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (screen.autosaver()->attempt_running() && std::chrono::steady_clock::now() < limit) {
        harness.frame(scene);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    harness.frame(scene);
    const auto errors = std::ranges::count_if(t.ctx.toasts.list(), [](const auto& toast) {
        return toast.kind == context::ToastKind::Error;
    });
    const fs::path bin = screen.autosaver()->dir() / (screen.autosaver()->file_stem() + ".bin");
    if (GetParam().blocked) {
        EXPECT_EQ(errors, 1);
        EXPECT_FALSE(fs::exists(bin));
    } else {
        EXPECT_EQ(errors, 0);
        EXPECT_EQ(core::document::read_file(bin).value(), as_it_stood);
    }
    t.watch.wait_idle(std::chrono::seconds(30));
}

INSTANTIATE_TEST_SUITE_P(SheetBody, SheetAutosave, ::testing::ValuesIn(autosave_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace app::screens::editor

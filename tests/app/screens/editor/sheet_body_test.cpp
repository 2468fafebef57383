#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <imgui.h>

#include "app/screens/editor/editor_screen.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

namespace sheet = widgets::sheet_editor;

// A workbook that saves itself (its own Ctrl+S) drops the recovery copy the screen started for it.
TEST(SheetBody, ASaveWithinTheSheetsOwnFrameDiscardsTheRecoveryCopy) {
    testing::TestCtx t;
    testing::UiHarness harness(ImVec2(1000, 700));
    EditorScreen screen;
    auto book = sheet::SheetEditor::from_template(sheet::Template::Blank, t.ctx);
    book.save_path = t.dir.path() / "book.xlsx";
    screen.body() = std::move(book);
    auto scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1000, 700});
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        screen.show(ui, t.ctx);
        ImGui::End();
    };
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

} // namespace
} // namespace app::screens::editor

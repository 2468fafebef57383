// Keys typed while a dialog of the shell (sign-in, a notice) is over the
// editor screen are the dialog's: the rich document behind it takes none.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/screens/editor/editor_screen.hpp"
#include "app/ui/modal.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

TEST(EditorKeys, ADialogOverTheScreenKeepsTypedTextOutOfTheRichDocument) {
    testing::TestCtx t;
    testing::UiHarness harness(ImVec2(1000, 700));
    const fs::path file = t.dir.path() / "letter.docx";
    write_docx(file, "Salom");
    EditorScreen screen;
    screen.open(file, t.ctx);
    settle(screen, t.ctx);
    bool dialog = false;
    auto scene = [&](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1000, 700});
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        screen.show(ui, t.ctx);
        ImGui::End();
        // As the shell draws its dialogs: after the screen, with a field of its own.
        if (dialog) {
            ui.modals().begin(ui, "login", 300);
            ImGui::TextUnformatted("Sign in");
            (void)ui.modals().end(ui);
        }
    };
    const auto pages = [&] {
        const ui::Probe* body = harness.probes().find("editor.body");
        return body ? nlohmann::json::parse(body->label).value("pages", 0) : 0;
    };
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pages() == 0 && std::chrono::steady_clock::now() < limit) {
        harness.frame(scene);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GT(pages(), 0) << "the pages were never laid out";
    auto& rich = *std::get<RichBody>(screen.body());
    harness.type("a", scene);
    ASSERT_EQ(rich.plain_text(), "aSalom") << "with no dialog the body takes the keys";

    dialog = true;
    harness.frame(scene);
    harness.type("bc", scene);
    harness.key(ui::Key::Backspace, ui::Mods::None, scene);
    harness.key(ui::Key::Z, ui::Mods::Ctrl, scene);
    EXPECT_EQ(rich.plain_text(), "aSalom");
    EXPECT_TRUE(screen.has_unsaved_changes());
}

} // namespace
} // namespace app::screens::editor

// The editor screen's prompt paths in headless frames: a file another screen
// shows, the quit guard's Save, a dismissed Save as, and the find bar a new
// document starts with.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/screens/editor/editor_screen.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

namespace doc = core::document;
namespace rich = app::editor::rich;
using testing::TestCtx;
using testing::UiHarness;

// One screen with its context and a headless harness. The scene captures this, so a Screen must
// stay where it was made and not be copied or moved. Members are destroyed in reverse order, so
// the editor screen goes before the harness and the context it was used with.
struct Screen {
    TestCtx t;
    UiHarness harness;
    EditorScreen screen;
    UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1240, 820});
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        screen.show(ui, t.ctx);
        ImGui::End();
    };

    fs::path docx(std::string_view name, std::string_view text) {
        const fs::path path = t.dir.path() / name;
        write_docx(path, text);
        return path;
    }
    // Jobs first, frames second, so that the frames draw the loaded document.
    void open(const fs::path& path) {
        screen.open(path, t.ctx);
        settle(screen, t.ctx);
        harness.settle(scene);
    }
    // A new document, as the start page makes one: no file, no save target.
    void untitled(std::string_view text) {
        doc::Document document;
        document.blocks.push_back(doc::Paragraph::plain(std::string(text)));
        // Puts the body in place directly instead of going through open, which is why the screen
        // has no path to save to.
        screen.body() = std::make_unique<rich::RichEditor>(std::move(document), 1);
    }
    void type(std::string text) {
        auto& editor = *std::get<RichBody>(screen.body());
        // The caret goes to the very start, so typed text lands in front: "edited " typed into
        // "alpha" gives "edited alpha".
        editor.set_caret(app::editor::story::Body{0}, {0, 0});
        editor.apply(rich::command::InsertText{std::move(text)});
    }
    // Frames until the screen's jobs are over and what they left is done.
    void run() {
        harness.frame(scene);
        settle(screen, t.ctx);
        harness.frame(scene);
    }
    // The harness platform's own dialogs. Tests queue replies in answers and read what was asked
    // from shown; with no reply queued, the dialog counts as dismissed.
    testing::FakeDialogs& dialogs() { return harness.platform().file_dialogs; }
};

TEST(EditorPrompts, AFileAnotherScreenShowsOpensThereAndTheEditsStayUnsaved) {
    Screen s;
    const fs::path report = s.docx("report.docx", "alpha");
    const fs::path pdf = s.t.dir.path() / "scan.pdf";
    write_file(pdf, "%PDF-1.4\n");
    s.open(report);
    s.type("edited ");
    s.dialogs().answers.push_back({pdf});
    // Two routes to the same PDF: the first takes it from the queued dialog answer, the second
    // names it outright. One queued answer is therefore enough for both passes.
    const Request picked = PickRequest{}, dropped = OpenRequest{pdf};
    for (const Request& request : {picked, dropped}) {
        // Cleared so that the second pass cannot succeed on the navigation left by the first.
        s.t.ctx.pending_nav.reset();
        s.screen.request(request, s.t.ctx, &s.dialogs());
        EXPECT_FALSE(s.screen.prompt().has_value()) << "nothing is lost, so nothing is asked";
        ASSERT_TRUE(s.t.ctx.pending_nav.has_value());
        EXPECT_EQ(s.t.ctx.pending_nav->files, std::vector<fs::path>{pdf});
        EXPECT_TRUE(s.screen.has_unsaved_changes());
        EXPECT_EQ(s.screen.path(), report);
        EXPECT_EQ(std::get<RichBody>(s.screen.body())->plain_text(), "edited alpha");
    }
    // A file the editor shows still asks first.
    s.screen.request(OpenRequest{s.docx("other.docx", "bravo")}, s.t.ctx, &s.dialogs());
    EXPECT_TRUE(s.screen.prompt().has_value());
}

TEST(EditorPrompts, ADismissedSaveAsDropsTheCloseThatWaitedForIt) {
    Screen s;
    s.untitled("draft");
    s.type("more ");
    s.screen.request(CloseRequest{}, s.t.ctx, &s.dialogs());
    ASSERT_TRUE(std::holds_alternative<UnsavedPrompt>(*s.screen.prompt()));
    s.screen.answer(Answer::Save, s.t.ctx, s.dialogs()); // the dialog is dismissed
    // Were the close still pending, the save further down would carry it out and the document
    // would be gone. The RichBody check after that save guards the same rule.
    EXPECT_EQ(s.screen.pending(), std::nullopt);
    EXPECT_TRUE(s.screen.has_unsaved_changes());
    // A later, unrelated save saves and leaves the document open.
    const fs::path chosen = s.t.dir.path() / "draft.docx";
    s.dialogs().answers.push_back({chosen});
    s.screen.save(s.t.ctx, s.dialogs());
    s.run();
    EXPECT_EQ(docx_text(chosen), "more draft");
    ASSERT_TRUE(std::holds_alternative<RichBody>(s.screen.body()));
    EXPECT_EQ(s.screen.path(), chosen);
    EXPECT_FALSE(s.screen.has_unsaved_changes());
}

// The quit guard's Save on a document with a file, on an untitled one whose
// name is given, and on one whose dialog is dismissed.
TEST(EditorPrompts, TheQuitGuardsSaveAsksForANameAndTheWindowClosesOnceSaved) {
    {
        Screen s;
        const fs::path report = s.docx("report.docx", "alpha");
        s.open(report);
        s.type("edited ");
        // Unlike save, this call is given no dialogs; the ones checked below belong to the harness
        // platform.
        s.screen.save_unsaved(s.t.ctx);
        s.run();
        EXPECT_EQ(docx_text(report), "edited alpha");
        EXPECT_TRUE(s.dialogs().shown.empty()) << "a document with a file is saved without asking";
        EXPECT_EQ(s.harness.platform().close_requests, 1);
    }
    {
        Screen s;
        s.untitled("draft");
        s.type("more ");
        const fs::path chosen = s.t.dir.path() / "named.docx";
        s.dialogs().answers.push_back({chosen});
        s.screen.save_unsaved(s.t.ctx);
        // Nothing may ask the window to close before the save has run; the request is expected
        // only after run().
        EXPECT_EQ(s.harness.platform().close_requests, 0);
        s.run();
        ASSERT_EQ(s.dialogs().shown.size(), 1u);
        // The name offered is the translated word for an untitled document plus .docx, so the test
        // holds in any interface language.
        EXPECT_EQ(s.dialogs().shown.front().proposed_name, std::string(s.t.ctx.t("office_editor.untitled")) + ".docx");
        EXPECT_EQ(docx_text(chosen), "more draft");
        EXPECT_EQ(s.harness.platform().close_requests, 1);
    }
    {
        Screen s;
        s.untitled("draft");
        s.type("more ");
        // No answer is queued here, so the dialog is shown once and dismissed. The edits must
        // survive, and no pending action may be left to close the window after some later save.
        s.screen.save_unsaved(s.t.ctx);
        s.run();
        EXPECT_EQ(s.dialogs().shown.size(), 1u);
        EXPECT_EQ(s.harness.platform().close_requests, 0) << "a dismissed dialog cancels the quit";
        EXPECT_EQ(s.screen.pending(), std::nullopt);
        EXPECT_TRUE(s.screen.has_unsaved_changes());
    }
}

TEST(EditorPrompts, TheNextDocumentStartsWithTheFindBarClosedAndEmpty) {
    Screen s;
    const fs::path first = s.docx("first.docx", "one two one"), second = s.docx("second.docx", "three");
    // Opens the bar and types a query through real frames, then asserts that both took effect;
    // otherwise the checks in fresh could pass on a bar that was never used.
    const auto find_typed = [&] {
        s.screen.screen_action(app::editor::shortcuts::ScreenAction::Replace, s.t.ctx);
        s.harness.frame(s.scene);
        s.harness.frame(s.scene);
        s.harness.type("one", s.scene);
        s.harness.frame(s.scene);
        ASSERT_TRUE(s.screen.find_bar().open);
        ASSERT_EQ(s.screen.find_bar().query, "one");
    };
    // The argument names the step just taken, so a failure tells which of the two left the bar as
    // it was.
    const auto fresh = [&](const char* after) {
        const auto& bar = s.screen.find_bar();
        EXPECT_FALSE(bar.open) << after;
        EXPECT_EQ(bar.query, "") << after;
        EXPECT_FALSE(bar.show_replace) << after;
    };
    s.open(first);
    find_typed();
    s.open(second);
    fresh("an open");
    // Filled again, because the open has just emptied the bar and the check after the close would
    // otherwise prove nothing.
    find_typed();
    s.screen.close_document();
    fresh("a close");
}

} // namespace
} // namespace app::screens::editor

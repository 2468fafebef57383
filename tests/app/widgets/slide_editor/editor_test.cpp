// The editor's record over real presentations: making editors, saving in a
// job while edits go on, commands, formats and the formatting at the caret.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/widgets/slide_editor/slide_editor.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::slide_editor {
namespace {

// Holds the context and the dialogs that the editors of a test share. Tests send commands through
// apply, queue the answers for file dialogs beforehand, and call settle after starting a job,
// since no frames run here to poll it.
class SlideEditing : public ::testing::Test {
protected:
    context::AppCtx& ctx() { return test.ctx; }
    fs::path path(std::string_view name) const { return test.dir / name; }
    SlideEditor blank() {
        auto editor = SlideEditor::blank(ctx());
        EXPECT_TRUE(editor.presentation);
        return editor;
    }
    // Polls until neither a save nor an export is left. After 60 seconds it gives up and the
    // assertion fails, so a stuck job cannot hang the run.
    void settle(SlideEditor& editor) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((editor.save_job || editor.export_job) && std::chrono::steady_clock::now() < end) {
            editor.poll(ctx());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_FALSE(editor.save_job || editor.export_job);
    }
    void apply(SlideEditor& editor, const Command& command) { editor.apply(command, ctx(), dialogs); }
    std::size_t error_toasts() const {
        std::size_t n = 0;
        // The comparison adds 1 for an error toast and 0 for any other kind.
        for (const auto& toast : test.ctx.toasts.list())
            n += toast.kind == context::ToastKind::Error;
        return n;
    }
    // A text box typed into, selected and edited in place.
    std::size_t text_box(SlideEditor& editor, std::string_view text) {
        apply(editor, command::InsertTextBox{});
        EXPECT_TRUE(editor.target && editor.focus_text);
        // Writes straight to the presentation and not through a command, so the revision rises for
        // the inserted box but not for its text.
        EXPECT_TRUE(editor.presentation->set_text(editor.slide, *editor.target, text));
        return *editor.selected;
    }

    testing::TestCtx test;
    testing::FakeDialogs dialogs;
};

TEST_F(SlideEditing, AFileThatIsNoPackageGivesTheFailureViewAndDoesNothing) {
    // The extension is in capitals to show that the path is kept as given while the format is
    // reported as "pptx".
    std::ofstream(path("broken.PPTX")) << "not a zip";
    auto editor = SlideEditor::open(path("broken.PPTX"), ctx());
    EXPECT_FALSE(editor.presentation);
    ASSERT_TRUE(editor.open_error);
    EXPECT_TRUE(editor.open_error->starts_with(ctx().t("slides_editor.open_failed") + ": "));
    EXPECT_EQ(editor.path, std::optional<fs::path>(path("broken.PPTX")));
    EXPECT_EQ(editor.format, "pptx");
    // Both calls must return without starting a job, as there is no presentation to write.
    editor.save(ctx(), dialogs);
    editor.export_pdf(std::nullopt, false, ctx());
    EXPECT_FALSE(editor.save_job || editor.export_job);
    EXPECT_EQ(*editor.recovery_bytes().error().as_text(), "no presentation");
    EXPECT_NE(SlideEditor::blank(ctx()).id, SlideEditor::blank(ctx()).id);
}

TEST_F(SlideEditing, ADragHeldAcrossASaveStaysUnsavedAndTheNextSaveHoldsIt) {
    auto editor = blank();
    const std::size_t item = text_box(editor, "Salom");
    // The text was set behind the editor's back, so the revision is raised by hand to count it as
    // a change.
    editor.revision += 1;
    // The answer has another extension than the proposed name; the deck is expected at deck.pptx.
    dialogs.answers.push_back({path("deck.txt")});
    editor.save(ctx(), dialogs);
    ASSERT_TRUE(editor.save_job);
    EXPECT_EQ(dialogs.shown.at(0).proposed_name, ctx().t("slides_editor.untitled") + ".pptx");
    // The move made while the job runs, as a held drag makes it.
    Frame frame = *editor.presentation->views[0].items[item].frame;
    frame.x += 1270000;
    ASSERT_TRUE(editor.presentation->set_frame(0, item, frame));
    editor.revision += 1;
    settle(editor);
    EXPECT_EQ(editor.path, std::optional<fs::path>(path("deck.pptx")));
    // The file holds the deck as it was when the job began. Its end must not mark the later move
    // as saved, or closing could lose it.
    EXPECT_TRUE(editor.has_unsaved_changes());
    EXPECT_EQ(editor.presentation->views[0].items[item].frame, frame);
    auto saved = Presentation::open(path("deck.pptx"));
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->views[0].items[item].frame, frame);

    editor.save(ctx(), dialogs);
    settle(editor);
    EXPECT_FALSE(editor.has_unsaved_changes());
    EXPECT_EQ(Presentation::open(path("deck.pptx"))->views[0].items[item].frame, frame);
    // The path is known from the first save, so the second one asks nothing.
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// The text being edited stays open: what is typed during the save goes in after it.
TEST_F(SlideEditing, SaveToEndsAnyDragAndKeepsTheEditedText) {
    auto editor = blank();
    const std::size_t item = text_box(editor, "x");
    // A drag in progress is put in by hand; save_to must end it and yet leave the text target
    // open.
    editor.drag = Drag{Frame{}, 0, item, ImVec2(0, 0), {}, false};
    editor.save_to(path("a.pptx"), ctx());
    EXPECT_TRUE(editor.target);
    EXPECT_FALSE(editor.drag);
    // Model changes wait for the save; Save and the rest do not.
    const auto before = editor.revision;
    // The save is still running, so the command must be dropped and the revision stay as it was.
    apply(editor, command::InsertShape{2});
    EXPECT_EQ(editor.revision, before);
    settle(editor);
}

// The assistant's Replace takes the place of the selected characters only;
// the sentences around them stay.
TEST_F(SlideEditing, AssistReplaceTakesOnlyTheSelectedCharacters) {
    auto editor = blank();
    text_box(editor, "Birinchi. Ikkinchi. Uchinchi.");
    // "Birinchi. " takes characters 0 to 9, so the range from 10 up to 19 is the nine characters
    // of "Ikkinchi.", the end excluded.
    editor.text_range = std::pair<std::size_t, std::size_t>(10, 19);
    EXPECT_EQ(editor.assist_selection(), "Ikkinchi.");
    editor.apply_assist({assist_panel::AssistApply::Replace{"Ikki."}}, ctx());
    EXPECT_EQ(editor.presentation->text_of(0, *editor.target), "Birinchi. Ikki. Uchinchi.");
    // The old range no longer fits the changed text, so it must be cleared.
    EXPECT_FALSE(editor.text_range);
    // Covers "Birinchi."; the inserted text goes on a new line right after the range and not at
    // the end of the shape.
    editor.text_range = std::pair<std::size_t, std::size_t>(0, 9);
    editor.apply_assist({assist_panel::AssistApply::InsertBelow{"Yangi"}}, ctx());
    EXPECT_EQ(editor.presentation->text_of(0, *editor.target), "Birinchi.\nYangi Ikki. Uchinchi.");
    // With no range set, the selection is the whole text, and the Replace that follows therefore
    // takes all of it.
    EXPECT_EQ(editor.assist_selection(), "Birinchi.\nYangi Ikki. Uchinchi.");
    editor.apply_assist({assist_panel::AssistApply::Replace{"Hammasi"}}, ctx());
    EXPECT_EQ(editor.presentation->text_of(0, *editor.target), "Hammasi");
}

TEST_F(SlideEditing, BoldAndAColourChangeOnlyTheSelectedCharacters) {
    auto editor = blank();
    text_box(editor, "Salom oʻzbek");
    // Offsets count characters, not bytes: 6 up to 9 covers the three characters "oʻz", though the
    // middle one takes two bytes in UTF-8.
    editor.text_range = std::pair<std::size_t, std::size_t>(6, 9);
    pres::runs::TextFormat bold;
    bold.bold = true;
    apply(editor, command::Format{bold});
    pres::runs::TextFormat colour;
    colour.color = pres::color::Color::parse_hex("#DC2626");
    ASSERT_TRUE(colour.color);
    apply(editor, command::Format{colour});
    const auto& shape = editor.presentation->views[0].shapes.at(
        std::get<TextTarget::Shape>(editor.target->value).index);
    ASSERT_EQ(shape.paragraphs.size(), 1u);
    std::string marked;
    // The marked text may be spread over several runs, so the pieces are joined before comparing.
    // A run outside it may have neither the bold nor the colour, which catches a format that
    // spilled over.
    for (const auto& run : shape.paragraphs[0].runs)
        if (run.style.bold && run.style.color == pres::color::Rgb{220, 38, 38})
            marked += run.text;
        else
            EXPECT_FALSE(run.style.bold || run.style.color) << run.text;
    EXPECT_EQ(marked, "oʻz");
    const auto caret = editor.caret_format();
    ASSERT_TRUE(caret);
    EXPECT_TRUE(caret->bold);
    EXPECT_EQ(caret->color, (std::optional<pres::color::Rgb>{{220, 38, 38}}));
    EXPECT_FALSE(pres::color::Color::parse_hex("#ZZZ"));

    // A shape selected without its text: the whole shape, and the caret at its start.
    editor.target.reset();
    editor.text_range.reset();
    const auto whole = editor.caret_format();
    ASSERT_TRUE(whole);
    // The shape starts with the unmarked "Salom", so the format at its start is not bold although
    // a later run is.
    EXPECT_FALSE(whole->bold);
    EXPECT_FLOAT_EQ(whole->default_size, 18);
    editor.selected.reset();
    EXPECT_FALSE(editor.caret_format());
}

TEST_F(SlideEditing, SlideCommandsMoveTheCurrentSlideAndClearTheSelection) {
    auto editor = blank();
    for (int i = 0; i < 4; ++i)
        apply(editor, command::AddSlide{0});
    ASSERT_EQ(editor.presentation->views.size(), 5u);
    // Each added slide becomes the current one, so after four of them the index is that of the
    // last.
    EXPECT_EQ(editor.slide, 4u);
    text_box(editor, "last");
    apply(editor, command::DeleteSlide{});
    EXPECT_EQ(editor.slide, 3u);
    EXPECT_FALSE(editor.selected || editor.target);
    apply(editor, command::MoveUp{});
    // The index follows the moved slide from 3 to 2, and the duplicate then lands after it and
    // becomes current at 3.
    EXPECT_EQ(editor.slide, 2u);
    apply(editor, command::DuplicateSlide{});
    EXPECT_EQ(editor.slide, 3u);
    EXPECT_EQ(editor.presentation->views.size(), 5u);
    // Four added slides, the text box, the deletion, the move and the duplicate make eight.
    EXPECT_EQ(editor.revision, 8u);
    EXPECT_EQ(error_toasts(), 0u);
}

TEST_F(SlideEditing, InsertNudgeAndDeleteAnItem) {
    auto editor = blank();
    apply(editor, command::InsertShape{2});
    ASSERT_TRUE(editor.selected && editor.target && editor.focus_text);
    const auto& shape = editor.presentation->views[0].shapes.back();
    EXPECT_EQ(shape.geometry, pres::edit::Geometry::Ellipse);
    const std::size_t item = *editor.selected;
    const Frame before = *editor.presentation->views[0].items[item].frame;
    // The second value is vertical and grows downwards, so a negative one moves the item up.
    apply(editor, command::Nudge{457200, -45720});
    const Frame after = *editor.presentation->views[0].items[item].frame;
    EXPECT_EQ(after.x, before.x + 457200);
    EXPECT_EQ(after.y, before.y - 45720);
    const std::size_t count = editor.presentation->views[0].items.size();
    apply(editor, command::DeleteItem{});
    EXPECT_EQ(editor.presentation->views[0].items.size(), count - 1);
    EXPECT_FALSE(editor.selected || editor.target);
    const auto revision = editor.revision;
    // Nothing is selected any more, so a second deletion must leave the revision alone.
    apply(editor, command::DeleteItem{});
    EXPECT_EQ(editor.revision, revision);
}

TEST_F(SlideEditing, APictureThatIsNotPngOrJpegIsRefusedAndNothingInserted) {
    auto editor = blank();
    // The name ends in .png but the content starts as a GIF, so the refusal has to come from the
    // bytes and not from the extension.
    std::ofstream(path("fake.png"), std::ios::binary) << "GIF89a\x01\0\x01\0\0\0\0;";
    dialogs.answers.push_back({path("fake.png")});
    const std::size_t count = editor.presentation->views[0].items.size();
    apply(editor, command::InsertImage{});
    EXPECT_EQ(editor.presentation->views[0].items.size(), count);
    EXPECT_EQ(error_toasts(), 1u);
    EXPECT_EQ(editor.revision, 0u);
}

TEST_F(SlideEditing, ExportWithoutLibreOfficeAsksForIt) {
    auto editor = blank();
    const char* old = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may not outlive the setenv below.
    const std::string saved = old ? old : "";
    setenv("PATH", "", 1);
    editor.export_pdf(std::nullopt, true, ctx());
    // PATH belongs to the whole process, so it is put back before the checks and later tests are
    // not affected.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(editor.export_job);
    EXPECT_EQ(ctx().tool_dialog, std::optional(context::ToolDialog::LibreOffice));
}

TEST_F(SlideEditing, NoticeNamesTheKindsPresentInOrder) {
    auto editor = blank();
    EXPECT_EQ(editor.notice(ctx()), "");
    // Media is set before charts, but the notice must name charts first: its order is fixed and
    // does not follow the counts.
    editor.unsupported.media = 2;
    editor.unsupported.charts = 1;
    editor.unsupported.macros = true;
    const std::string items = ctx().t("slides_editor.kind_charts") + ", " + ctx().t("slides_editor.kind_media") +
                              ", " + ctx().t("slides_editor.kind_macros");
    EXPECT_EQ(editor.notice(ctx()), ctx().i18n.tf("slides_editor.unsupported", {{"items", items}}));
}

} // namespace
} // namespace app::widgets::slide_editor

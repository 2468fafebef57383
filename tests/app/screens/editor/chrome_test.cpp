// The editor screen's chrome in headless frames: the start page and its
// templates, the screen's keys, the toolbars' enabled states per body, the
// ribbon's dispatch, the picture read, the translate button and the
// transliteration write-back.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <imgui.h>

#include "app/editor/start/start.hpp"
#include "app/screens/editor/editor_screen.hpp"
#include "core/document/edit.hpp"
#include "core/document/io.hpp"
#include "tests/app/screens/editor/editor_test_support.hpp"
#include "tests/app/support/fake_plain_body.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::screens::editor {
namespace {

namespace doc = core::document;
namespace rich = app::editor::rich;
namespace ribbon = app::editor::ribbon;
namespace start = app::editor::start;
namespace sheet = widgets::sheet_editor;
using testing::TestCtx;
using testing::UiHarness;
using app::editor::shortcuts::ScreenAction;

// Needs a rich body to be open: std::get throws for any other body. The reference belongs to the
// current body, so take it again after the document is closed or replaced.
rich::RichEditor& rich_of(EditorScreen& screen) { return *std::get<RichBody>(screen.body()); }

// The screen filling a 1240 × 820 window, as the shell draws it.
struct Frames {
    // Members are destroyed in reverse order, so the screen goes before the harness and the
    // context that it is drawn with.
    TestCtx t;
    UiHarness harness{ImVec2(1240, 820)};
    EditorScreen screen{testing::FakePlainBody::maker()};
    // Captures this, so a Frames must stay where it was built; a copied or moved one would still
    // draw the old screen. Tests hand this same scene to each harness call.
    UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos({0, 0});
        ImGui::SetNextWindowSize({1240, 820});
        // Without decoration the window has no title bar or scrollbar taking room from the screen,
        // and without saved settings no earlier position is restored over the fixed one.
        ImGui::Begin("screen", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        screen.show(ui, t.ctx);
        ImGui::End();
    };

    // The two settles do different work. The first lets the screen finish opening the file, the
    // second draws frames so that the probes describe the opened document.
    void open(const fs::path& path) {
        screen.open(path, t.ctx);
        settle(screen, t.ctx);
        harness.settle(scene);
    }
    // One paragraph of our own DOCX writer, opened.
    void open_docx(std::string_view text) {
        const fs::path path = t.dir.path() / "report.docx";
        write_docx(path, text);
        open(path);
    }
    // Typed at the start of the body, one undo step.
    void type(std::string text) {
        // Puts an empty selection at the first character before inserting, so text goes in front
        // of what is there: typing x into Saving gives xSaving. It edits the model directly and
        // draws nothing, so a test needs a frame before it reads probes.
        auto& editor = *std::get<RichBody>(screen.body());
        editor.set_caret(app::editor::story::Body{0}, {0, 0});
        editor.apply(rich::command::InsertText{std::move(text)});
    }
    // The finished read is taken in by poll_jobs, so the loop has to call it; sleeping alone would
    // not end the wait. No frame is drawn here.
    void wait_image() {
        while (screen.inserting_image()) {
            screen.poll_jobs(t.ctx);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Null means that no widget with this id was recorded, which the tests read as not shown.
    const ui::Probe* probe(std::string_view id) const { return harness.probes().find(id); }
    // An empty list gives an empty string, so a comparison fails normally instead of calling
    // back() on no elements.
    std::string last_toast() const { return t.ctx.toasts.list().empty() ? "" : t.ctx.toasts.list().back().text; }
};

TEST(StartPage, TemplatesGiveTheirLines) {
    const i18n::I18n i18n("en");
    const doc::Document letter = start::word_document(i18n, start::Template::Letter);
    // Fatal, since the first block is read by index below.
    ASSERT_EQ(letter.blocks.size(), 8u);
    const auto* first = std::get_if<doc::Paragraph>(&letter.blocks[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), i18n.t("office_templates.letter_sender"));
    // Alignments and run counts are gathered into lists, so one comparison covers the whole letter
    // and a failure prints every paragraph. std::get also demands that each block is a paragraph,
    // as it throws on any other kind.
    std::vector<doc::Align> aligns;
    std::vector<std::size_t> runs;
    for (const auto& block : letter.blocks) {
        aligns.push_back(std::get<doc::Paragraph>(block).format.align);
        runs.push_back(std::get<doc::Paragraph>(block).runs.size());
    }
    using A = doc::Align;
    EXPECT_EQ(aligns, (std::vector<A>{A::Right, A::Right, A::Left, A::Left, A::Left, A::Left, A::Left, A::Left}));
    // The zeros at positions 2 and 5 are paragraphs with no runs, the blank lines that divide the
    // letter into its parts.
    EXPECT_EQ(runs, (std::vector<std::size_t>{1, 1, 0, 1, 1, 0, 1, 1}));
    // The document came from a template and not from a file, yet it already carries DOCX as its
    // format.
    EXPECT_EQ(letter.origin, doc::DocFormat::Docx);

    const doc::Document report = start::word_document(i18n, start::Template::Report);
    ASSERT_EQ(report.blocks.size(), 9u);
    // Samples one paragraph of each style: block 0 is the title, block 1 a first-level heading and
    // block 4 a bullet at the outermost level, which is counted from 0.
    const auto& title = std::get<doc::Paragraph>(report.blocks[0]).format;
    const auto& heading = std::get<doc::Paragraph>(report.blocks[1]).format;
    const auto& bullet = std::get<doc::Paragraph>(report.blocks[4]).format;
    EXPECT_EQ(title.role, doc::Role::title());
    EXPECT_EQ(heading.role, doc::Role::heading(1));
    ASSERT_TRUE(bullet.list.has_value());
    EXPECT_EQ(bullet.list->kind, doc::ListKind::Bullet);
    EXPECT_EQ(bullet.list->level, 0);

    // Budget has no text of its own in a word document, so it must give the same as Blank: one
    // paragraph with no runs and default formatting.
    for (auto kind : {start::Template::Blank, start::Template::Budget}) {
        const doc::Document blank = start::word_document(i18n, kind);
        ASSERT_EQ(blank.blocks.size(), 1u);
        const auto& only = std::get<doc::Paragraph>(blank.blocks[0]);
        EXPECT_TRUE(only.runs.empty());
        EXPECT_EQ(only.format, doc::ParagraphFormat{});
    }
}

TEST(StartPage, RecentListsExistingOfficeFilesAtMostEightAndLooksAgainAfterTwoSeconds) {
    test_support::TempDir dir;
    std::vector<fs::path> recent;
    // Twelve office files of several kinds, newest first, with others between them.
    for (int i = 0; i < 12; ++i) {
        // The remainder of i by 3 picks the extension, giving doc0.xlsx, doc1.txt, doc2.csv,
        // doc3.xlsx and so on.
        const fs::path path = dir.path() / ("doc" + std::to_string(i) + (i % 3 == 0 ? ".xlsx" : i % 3 == 1 ? ".txt" : ".csv"));
        write_file(path, "a,b\n");
        recent.push_back(path);
        // Two entries that must be skipped go in after doc1: a PDF that exists but is not an
        // office file, and a .docx name that is never written. Both stand within the first eight
        // places, so a list cut to eight before filtering would come out short.
        if (i == 1) {
            write_file(dir.path() / "scan.pdf", "%PDF-1.4\n");
            recent.push_back(dir.path() / "scan.pdf");
            recent.push_back(dir.path() / "gone.docx");
        }
    }
    start::RecentOffice office;
    // The time is passed in, so the two-second limit is tested with made-up moments and without
    // sleeping.
    const auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    const auto& first = office.entries(recent, now);
    ASSERT_EQ(first.size(), 8u);
    // Four characters are enough for the first eight names, such as doc3 from doc3.xlsx. The check
    // covers both the order and the skipping of the two extra entries.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(first[i].filename().string().substr(0, 4 + (i >= 10)), "doc" + std::to_string(i)) << i;
    // The newest file is deleted but must still be listed 1.5 seconds later, because the cached
    // answer is returned without looking at the disk.
    fs::remove(recent[0]);
    EXPECT_EQ(office.entries(recent, now + std::chrono::milliseconds(1500)).front(), recent[0]) << "cached";
    // At exactly two seconds the files are checked again. doc0 drops out and doc8 moves up, so the
    // list runs from doc1 to doc8 and keeps its length of eight.
    const auto& later = office.entries(recent, now + std::chrono::seconds(2));
    EXPECT_EQ(later.front(), recent[1]);
    EXPECT_EQ(later.size(), 8u);

    // Uses a new RecentOffice, so the result cannot come from the cache above. One path fails on
    // its kind, the other on not existing, and an empty list is the answer.
    const std::vector<fs::path> none{dir.path() / "scan.pdf", dir.path() / "gone.docx"};
    EXPECT_TRUE(start::RecentOffice().entries(none, now).empty());
    // Neither deck.pptx nor old.XLS is on disk, so the kind is judged by the name alone and the
    // case of the extension does not matter.
    EXPECT_TRUE(start::is_office_file(dir.path() / "deck.pptx"));
    EXPECT_TRUE(start::is_office_file(dir.path() / "old.XLS"));
    EXPECT_FALSE(start::is_office_file(dir.path() / "scan.pdf"));
}

TEST(StartPage, CardsMakeAWordDocumentAWorkbookAndADeck) {
    Frames f;
    f.harness.settle(f.scene);
    ASSERT_NE(f.probe("start.word.letter"), nullptr) << "the start page without a document";
    // The letter is made through a real click on its card; the workbook and the deck below are
    // made by calling start directly.
    f.harness.click("start.word.letter", f.scene);
    ASSERT_TRUE(std::holds_alternative<RichBody>(f.screen.body()));
    EXPECT_EQ(rich_of(f.screen).document().blocks.size(), 8u);
    // A new document has no file behind it, so both the path and the save target are empty,
    // although it counts as opened natively.
    EXPECT_FALSE(f.screen.path().has_value());
    EXPECT_FALSE(f.screen.target().has_value());
    ASSERT_TRUE(f.screen.opened_as().has_value());
    EXPECT_TRUE(std::holds_alternative<OpenedNative>(*f.screen.opened_as()));

    // Each document is closed before the next is started, so the body found afterwards can only be
    // the new one.
    f.screen.close_document();
    f.screen.start(start::NewDocument{start::Family::Sheet, start::Template::Budget}, f.t.ctx, nullptr);
    auto* book = std::get_if<sheet::SheetEditor>(&f.screen.body());
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->workbook.has_value());
    // display returns the text shown in the cell, so the budget's figure is compared as a string,
    // with no digit grouping.
    EXPECT_EQ(book->workbook->sheets[0].display(core::workbook::CellRef{4, 3}), "100000");

    f.screen.close_document();
    // Letter is a text template, but the family decides what is made: a deck with a single slide.
    f.screen.start(start::NewDocument{start::Family::Slides, start::Template::Letter}, f.t.ctx, nullptr);
    auto* deck = std::get_if<widgets::slide_editor::SlideEditor>(&f.screen.body());
    ASSERT_NE(deck, nullptr);
    ASSERT_TRUE(deck->presentation.has_value());
    EXPECT_EQ(deck->presentation->slides.size(), 1u);
}

TEST(ScreenKeys, ShiftBeforePlainAndEachZoomOnce) {
    // The flags stand in the order save_as, save, zoom_in, zoom_out, escape, followed by the
    // actions in the order of their presses.
    struct Case {
        std::vector<ui::KeyPress> presses;
        bool save_as, save, zoom_in, zoom_out, escape;
        std::vector<ScreenAction> actions;
    };
    using ui::Key;
    using ui::Mods;
    const Mods ctrl = Mods::Ctrl, ctrl_shift = Mods::Ctrl | Mods::Shift;
    // Ctrl+Shift+S must set save_as alone, because a test for plain Ctrl+S that ignored Shift
    // would ask for both. Two zoom-in keys in one frame still make one request, while zooming in
    // and out in the same frame reports both.
    const Case cases[] = {
        {{{Key::S, ctrl_shift}}, true, false, false, false, false, {}},
        {{{Key::S, ctrl}}, false, true, false, false, false, {}},
        {{{Key::Equal, ctrl}, {Key::KeypadAdd, ctrl}}, false, false, true, false, false, {}},
        {{{Key::Equal, ctrl_shift}}, false, false, true, false, false, {}},  // Ctrl++ on the main keys
        {{{Key::KeypadAdd, ctrl}, {Key::Minus, ctrl}}, false, false, true, true, false, {}},
        {{{Key::Escape, Mods::None}, {Key::P, ctrl}, {Key::F, ctrl}}, false, false, false, false, true,
         {ScreenAction::Print, ScreenAction::Find}},
        {{{Key::Equal, Mods::None}, {Key::S, Mods::Alt}}, false, false, false, false, false, {}},
        // A held key's repeats ask for nothing: one press, one save.
        {{{Key::S, ctrl, false, true}, {Key::Equal, ctrl, false, true}, {Key::Escape, Mods::None, false, true},
          {Key::F, ctrl, false, true}},
         false, false, false, false, false, {}},
    };
    for (const auto& c : cases) {
        // Built anew for each case, so no press is left over from the case before.
        ui::KeyEvents keys;
        keys.begin_frame(c.presses, false);
        const KeyRequests got = read_keys(keys);
        EXPECT_EQ(got.save_as, c.save_as);
        EXPECT_EQ(got.save, c.save);
        EXPECT_EQ(got.zoom_in, c.zoom_in);
        EXPECT_EQ(got.zoom_out, c.zoom_out);
        EXPECT_EQ(got.escape, c.escape);
        EXPECT_EQ(got.actions, c.actions);
    }
}

TEST(ScreenKeys, ZoomKeysShowInTheStatusBarAndStopAtTheLimit) {
    Frames f;
    f.open_docx("Zoom me");
    ASSERT_NE(f.probe("editor.status.zoom"), nullptr);
    EXPECT_EQ(f.probe("editor.status.zoom")->label, "100%");
    // Three presses lead to 133%, which fits steps that multiply by 1.1 (1.331); adding ten points
    // a time would give 130%.
    for (int i = 0; i < 3; ++i)
        f.harness.key(ui::Key::Equal, ui::Mods::Ctrl, f.scene);
    // Draws once more so that the status bar's label is read after the last zoom has taken effect.
    f.harness.frame(f.scene);
    EXPECT_EQ(f.probe("editor.status.zoom")->label, "133%");
    // Twenty more presses go far beyond the limit, and the zoom must stop at exactly 3.0. It is
    // read from the editor, as a rounded label could hide a small overshoot.
    for (int i = 0; i < 20; ++i)
        f.harness.key(ui::Key::Equal, ui::Mods::Ctrl, f.scene);
    EXPECT_FLOAT_EQ(rich_of(f.screen).zoom(), 3.0f);
    // Clicking the zoom value returns to 100%.
    f.harness.click("editor.status.zoom", f.scene);
    EXPECT_FLOAT_EQ(rich_of(f.screen).zoom(), 1.0f);
    // Gives the context's watch up to thirty seconds to go idle before the context is destroyed at
    // the end of the test.
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

// Which of the editor's toolbar buttons each body shows, and which are enabled.
TEST(Toolbars, ButtonsFollowTheBody) {
    // Only the listed ids are checked, so a button missing from a row is left open and does not
    // count as absent.
    struct Expect {
        std::string_view id;
        int state;  // 0 absent, 1 disabled, 2 enabled
    };
    struct Case {
        std::string name;
        std::vector<Expect> expect;
    };
    // The names choose the set-up in the loop below, so a new row needs its own branch there or it
    // is tested with no document. Sheets and slides show none of the editor's own toolbar. The
    // table preview is offered for .csv but not for .txt, and a read-only text keeps wrap and find
    // while transliteration is disabled.
    const Case cases[] = {
        {"rich",
         {{"editor.home", 2}, {"editor.open", 2}, {"editor.save", 2}, {"editor.save_as", 2}, {"editor.export_pdf", 2},
          {"editor.print", 2}, {"editor.translate", 2}, {"editor.transliterate", 2}, {"editor.assist", 2},
          {"editor.wrap", 0}, {"editor.find", 2}, {"ribbon.tab_home", 2}, {"editor.status.page", 2},
          {"editor.status.zoom", 2}}},
        {"plain_read_only",
         {{"editor.home", 2}, {"editor.save", 2}, {"editor.export_pdf", 0}, {"editor.print", 0},
          {"editor.transliterate", 1}, {"editor.wrap", 2}, {"editor.monospace", 2}, {"editor.table_preview", 0},
          {"editor.zoom_value", 2}, {"editor.find", 2}, {"editor.status.read_only", 2}, {"ribbon.tab_home", 0}}},
        {"plain_csv", {{"editor.table_preview", 2}, {"editor.transliterate", 2}, {"editor.status.page", 0}}},
        {"sheet", {{"editor.home", 0}, {"editor.translate", 0}, {"editor.find", 0}, {"sheet.home", 2}}},
        {"slides", {{"editor.home", 0}, {"editor.translate", 0}}},
        {"empty", {{"editor.home", 0}, {"editor.translate", 0}, {"start.word.blank", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own screen and context, so no body or setting carries over.
        // SCOPED_TRACE adds the case's name to a failure.
        Frames f;
        if (c.name == "rich") {
            f.open_docx("A rich body");
        } else if (c.name == "plain_read_only") {
            // The inner block closes the stream, so the whole file is on disk before it is opened.
            const fs::path path = f.t.dir.path() / "big.txt";
            {
                std::ofstream out(path, std::ios::binary);
                // One byte over large_text_bytes is the smallest size beyond the limit, and it is
                // what makes this body read-only.
                out << std::string(large_text_bytes + 1, 'a');
            }
            f.open(path);
        } else if (c.name == "plain_csv") {
            const fs::path path = f.t.dir.path() / "table.csv";
            write_file(path, "a,b\n1,2\n");
            f.open(path);
        } else if (c.name == "sheet") {
            f.screen.start(start::NewDocument{start::Family::Sheet, start::Template::Blank}, f.t.ctx, nullptr);
            f.harness.settle(f.scene);
        } else if (c.name == "slides") {
            f.screen.start(start::NewDocument{start::Family::Slides, start::Template::Blank}, f.t.ctx, nullptr);
            f.harness.settle(f.scene);
        } else {
            f.harness.settle(f.scene);
        }
        for (const auto& e : c.expect) {
            const ui::Probe* p = f.probe(e.id);
            // A missing probe has to be told from a disabled one, so null is tested before enabled
            // is read.
            const int state = !p ? 0 : p->enabled ? 2 : 1;
            EXPECT_EQ(state, e.state) << e.id;
        }
        f.t.watch.wait_idle(std::chrono::seconds(30));
    }
}

TEST(Toolbars, ASaveDisablesTheSavesButNotPrintAndSaveIsSelectedWhileDirty) {
    Frames f;
    f.open_docx("Saving");
    EXPECT_FALSE(f.probe("editor.save")->selected);
    f.type("x");
    // Probes describe the last drawn frame, so the edit shows in them only after another one.
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.probe("editor.save")->selected);
    EXPECT_NE(f.probe("editor.status.edited"), nullptr);
    Gate gate;
    // The gate holds the save job, which lets the test look at the toolbar in the middle of a
    // save. It is taken off the screen as soon as the save has started, so later jobs run freely
    // while this one stays held.
    f.screen.job_gate = gate.hold();
    // The document already has a path, report.docx, so saving needs no file dialog.
    f.screen.save(f.t.ctx, no_dialogs());
    f.screen.job_gate = {};
    f.harness.frame(f.scene);
    for (std::string_view id : {"editor.save", "editor.save_as", "editor.export_pdf"})
        EXPECT_FALSE(f.probe(id)->enabled) << id;
    EXPECT_TRUE(f.probe("editor.print")->enabled);
    EXPECT_NE(f.probe("editor.busy"), nullptr);
    // Must come before settle, which waits for the job and would not end while the gate is closed.
    gate.open();
    settle(f.screen, f.t.ctx);
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.probe("editor.save")->enabled);
    // Save is selected only while there are unsaved edits, so this shows that the finished save
    // left the document unedited.
    EXPECT_FALSE(f.probe("editor.save")->selected);
    EXPECT_EQ(f.probe("editor.busy"), nullptr);
}

TEST(Ribbon, ActionsReachTheEditorAndTheDialogs) {
    Frames f;
    f.open_docx("Bold words here");
    auto& editor = rich_of(f.screen);
    // Selects characters 0 to 4, the word Bold. A command with a selection acts on that range
    // only.
    editor.set_caret(app::editor::story::Body{0}, {0, 4});
    auto& dialogs = f.harness.platform().dialogs();
    f.screen.apply_ribbon({rich::Command(rich::command::ToggleBold{})}, f.t.ctx, dialogs);
    const auto* paragraph = std::get_if<doc::Paragraph>(&editor.document().blocks.front());
    ASSERT_NE(paragraph, nullptr);
    // The paragraph was one run, so the first run must now end with the selection: its text is
    // Bold and the rest stays outside it.
    EXPECT_TRUE(paragraph->runs.front().style.bold);
    EXPECT_EQ(paragraph->runs.front().text, "Bold");
    // The formatting is a single undo step.
    editor.undo();
    EXPECT_FALSE(std::get<doc::Paragraph>(editor.document().blocks.front()).runs.front().style.bold);

    // An A4 portrait page with 72-point margins opens with 2.54 cm.
    f.screen.apply_ribbon({ribbon::action::PageSetup{}}, f.t.ctx, dialogs);
    ASSERT_TRUE(f.screen.dialog().has_value());
    // The dialog is an optional holding a variant. The star opens the optional, and the address is
    // needed because get_if takes a pointer and returns null for another kind.
    const auto* setup = std::get_if<app::editor::dialogs::PageSetupDialog>(&*f.screen.dialog());
    ASSERT_NE(setup, nullptr);
    EXPECT_FALSE(setup->landscape);
    // The word count replaces it, with the selection's figures.
    editor.set_caret(app::editor::story::Body{0}, {0, 4});
    f.screen.apply_ribbon({ribbon::action::WordCount{}}, f.t.ctx, dialogs);
    const auto* count = std::get_if<app::editor::dialogs::WordCount>(&*f.screen.dialog());
    ASSERT_NE(count, nullptr);
    // Bold words here has three words, and the selected one is counted separately.
    EXPECT_EQ(count->document.words, 3u);
    ASSERT_TRUE(count->selection.has_value());
    EXPECT_EQ(count->selection->words, 1u);
    EXPECT_GE(count->pages, 1u);
    // The status bar's statistics button opens the same dialog.
    f.screen.apply_ribbon({ribbon::action::ParagraphDialog{}}, f.t.ctx, dialogs);
    // The dialog is drawn before the check, which shows that it stays open over frames. Escape
    // then has a drawn dialog to act on.
    f.harness.settle(f.scene);
    ASSERT_TRUE(std::holds_alternative<app::editor::dialogs::ParagraphDialog>(*f.screen.dialog()));
    f.harness.key(ui::Key::Escape, ui::Mods::None, f.scene);
    f.harness.frame(f.scene);
    EXPECT_FALSE(f.screen.dialog().has_value()) << "Escape closes it";
    f.harness.click("editor.status.stats", f.scene);
    ASSERT_TRUE(f.screen.dialog().has_value());
    EXPECT_TRUE(std::holds_alternative<app::editor::dialogs::WordCount>(*f.screen.dialog()));

    // The link needs an editable document; Dictionaries replaces a queued navigation.
    f.screen.apply_ribbon({ribbon::action::Screen{ScreenAction::Link}}, f.t.ctx, dialogs);
    EXPECT_TRUE(std::holds_alternative<app::editor::dialogs::LinkDialog>(*f.screen.dialog()));
    // Queues a navigation first, so the test can tell replacing it from keeping the earlier one.
    f.t.ctx.navigate(route::Route::Home, {});
    f.screen.apply_ribbon({ribbon::action::Dictionaries{}}, f.t.ctx, dialogs);
    ASSERT_TRUE(f.t.ctx.pending_nav.has_value());
    EXPECT_EQ(f.t.ctx.pending_nav->route, route::Route::Models);
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

TEST(Ribbon, LanguageNamesFallBackToTheCode) {
    // The code is looked up in the list and its own name is returned. In the second line kaa is
    // not listed, so the code itself comes back and a label is not left empty.
    EXPECT_EQ(language_name({{"uz", "O‘zbekcha", true, true}, {"ru", "Русский", false, true}}, "ru"), "Русский");
    EXPECT_EQ(language_name({{"uz", "O‘zbekcha", true, true}}, "kaa"), "kaa");
}

// The picture is read on a job thread within a cap; too large is refused with a toast.
TEST(InsertImage, ALargeFileIsRefusedAndTheExtensionIsLowered) {
    Frames f;
    f.open_docx("Pictures");
    const fs::path big = f.t.dir.path() / "huge.png";
    {
        std::ofstream out(big, std::ios::binary);
        // Seeks to 60 MiB and writes one byte there, giving a file of 62,914,561 bytes without
        // having to write its content.
        out.seekp(static_cast<std::streamoff>(60) << 20);
        out.put('\0');
    }
    auto& dialogs = f.harness.platform().file_dialogs;
    // The fake dialog takes its result from this queue, so the answer must be in place before the
    // action asks for a file.
    dialogs.answers.push_back({big});
    f.screen.apply_ribbon({ribbon::action::InsertImage{}}, f.t.ctx, dialogs);
    EXPECT_TRUE(f.screen.inserting_image()) << "read on a job, not in the frame";
    f.wait_image();
    // Compared with the translated text of the key, so the test does not depend on the wording.
    EXPECT_EQ(f.last_toast(), f.t.ctx.t("editor.image_too_large"));
    // A refused picture must leave the document without an edit.
    EXPECT_FALSE(rich_of(f.screen).is_dirty());

    // A missing file is reported as an error.
    const std::size_t toasts = f.t.ctx.toasts.list().size();
    // The path is chosen in the dialog but does not exist, so the failure appears when the job
    // reads it.
    dialogs.answers.push_back({f.t.dir.path() / "missing.png"});
    f.screen.apply_ribbon({ribbon::action::InsertImage{}}, f.t.ctx, dialogs);
    f.wait_image();
    EXPECT_EQ(f.t.ctx.toasts.list().size(), toasts + 1);
    EXPECT_EQ(f.t.ctx.toasts.list().back().kind, context::ToastKind::Error);
    // A PNG named as a JPEG goes in, its extension lowered; the picture is told by its bytes.
    const fs::path png = f.t.dir.path() / "PHOTO.JPG";
    {
        static constexpr unsigned char pixel[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00,
            0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05,
            0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42,
            0x60, 0x82};
        std::ofstream out(png, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixel), sizeof pixel);
    }
    // The picture goes in at the caret, so it is set to a known place first.
    rich_of(f.screen).set_caret(app::editor::story::Body{0}, {0, 0});
    dialogs.answers.push_back({png});
    f.screen.apply_ribbon({ribbon::action::InsertImage{}}, f.t.ctx, dialogs);
    f.wait_image();
    // Still only the one toast added by the missing file, so the insertion raised no message. If
    // it did, the text is printed.
    EXPECT_EQ(f.t.ctx.toasts.list().size(), toasts + 1) << f.last_toast();
    EXPECT_EQ(rich_of(f.screen).document().images.size(), 1u);
    EXPECT_TRUE(rich_of(f.screen).is_dirty());
    // One dialog for each of the three attempts, including the two that failed.
    ASSERT_EQ(dialogs.shown.size(), 3u);
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

TEST(Translate, TheButtonTogglesThePanelOrSendsTheText) {
    Frames f;
    f.open_docx("Translate me");
    // A document saved on disk gets the panel inside the editor, and with no edits yet it has no
    // unsaved notice.
    f.harness.click("editor.translate", f.scene);
    EXPECT_NE(f.screen.translate_panel(), nullptr);
    EXPECT_EQ(f.probe("doc-translate.unsaved"), nullptr);
    // Unsaved edits: the panel says so (it translates the file on disk).
    f.type("x");
    f.harness.frame(f.scene);
    EXPECT_NE(f.probe("doc-translate.unsaved"), nullptr);
    f.harness.click("editor.translate", f.scene);
    EXPECT_EQ(f.screen.translate_panel(), nullptr) << "a second click closes it";

    // A second set of frames with its own context, so no navigation is pending before the plain
    // text is tried.
    Frames g;
    const fs::path notes = g.t.dir.path() / "notes.txt";
    write_file(notes, "Salom dunyo");
    g.open(notes);
    // A plain text opens no panel. Its text is sent along with a navigation to the translation
    // screen, and the intent must carry all of it.
    g.harness.click("editor.translate", g.scene);
    EXPECT_EQ(g.screen.translate_panel(), nullptr);
    ASSERT_TRUE(g.t.ctx.pending_nav.has_value());
    EXPECT_EQ(g.t.ctx.pending_nav->route, route::Route::TextTranslate);
    ASSERT_TRUE(g.t.ctx.pending_nav->intent.has_value());
    EXPECT_EQ(std::get<context::Intent::Text>(g.t.ctx.pending_nav->intent->value).text, "Salom dunyo");
    f.t.watch.wait_idle(std::chrono::seconds(30));
    g.t.watch.wait_idle(std::chrono::seconds(30));
}

// Each run keeps its formatting; one undo brings the Latin text back; an
// edit made while the job ran drops the result with a toast.
TEST(Transliteration, RunsKeepTheirFormatAndOneUndoRestores) {
    Frames f;
    doc::Paragraph paragraph;
    doc::RunStyle bold;
    bold.bold = true;
    doc::RunStyle italic;
    italic.italic = true;
    // Three neighbouring runs with different styles, so text written back into the wrong run or
    // merged runs would show. The file goes through a real save and open before the job sees it.
    paragraph.push_text("Salom ", bold);
    paragraph.push_text("do'stim ", italic);
    paragraph.push_text("shahar", {});
    const fs::path path = f.t.dir.path() / "latin.docx";
    doc::Document latin = doc::Document::from_paragraphs({paragraph});
    // Fatal, since everything after it depends on the file.
    ASSERT_TRUE(doc::save(latin, path, doc::DocFormat::Docx));
    f.open(path);
    // Names the script the text is in now: Latin as the source makes Cyrillic the result.
    const core::translate::Transliteration to_cyrillic{core::translate::ScriptLanguage::Uzbek,
                                                       core::translate::Script::Latin};
    // Held until the frame has shown it running: a loaded machine may finish it first.
    Gate running;
    f.screen.job_gate = running.hold();
    f.screen.transliterate(to_cyrillic, f.t.ctx);
    f.screen.job_gate = {};
    // This frame is drawn while the job is held, so the progress mark must be visible and the
    // button disabled against a second start.
    f.harness.frame(f.scene);
    EXPECT_NE(f.probe("editor.transliterating"), nullptr);
    EXPECT_FALSE(f.probe("editor.transliterate")->enabled);
    running.open();
    settle(f.screen, f.t.ctx);
    const auto& runs = std::get<doc::Paragraph>(rich_of(f.screen).document().blocks.front()).runs;
    // Fatal, because the runs are read by index below.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Салом ");
    EXPECT_TRUE(runs[0].style.bold);
    EXPECT_TRUE(runs[1].style.italic);
    // The result can differ in length: shahar has six letters and шаҳар five, as sh becomes one
    // letter. Formatting therefore has to follow the runs and not the old character positions.
    EXPECT_EQ(runs[2].text, "шаҳар");
    EXPECT_TRUE(rich_of(f.screen).is_dirty());
    // A single undo must restore all three runs, so the write-back has to be one step and not one
    // for each run.
    rich_of(f.screen).undo();
    EXPECT_EQ(rich_of(f.screen).plain_text(), "Salom do'stim shahar");

    // An edit while the job is held: the result is dropped with the toast.
    Gate gate;
    f.screen.job_gate = gate.hold();
    f.screen.transliterate(to_cyrillic, f.t.ctx);
    f.screen.job_gate = {};
    // Changes the document after the job has taken its text but before it may finish, which makes
    // the result outdated.
    f.type("Yana ");
    gate.open();
    settle(f.screen, f.t.ctx);
    // Both the new words and the old Latin text remain, so no part of the outdated result was
    // written.
    EXPECT_EQ(rich_of(f.screen).plain_text(), "Yana Salom do'stim shahar");
    EXPECT_EQ(f.last_toast(), f.t.ctx.t("editor.translit_stale"));
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

} // namespace
} // namespace app::screens::editor

namespace app::screens::editor {
namespace {

// With a dictionary loaded the status bar names its language; a click shows the Review tab.
TEST(StatusBar, TheSpellingLanguageButtonShowsTheReviewTab) {
    Frames f;
    f.open_docx("Salom dunyo");
    EXPECT_EQ(f.probe("editor.status.language"), nullptr) << "no dictionary loaded yet";
    // The smallest usable pair: the .aff file only names the encoding, and the .dic file starts
    // with its number of words, here 1.
    write_file(f.t.dir.path() / "pair.aff", "SET UTF-8\n");
    write_file(f.t.dir.path() / "pair.dic", "1\nsalom\n");
    auto& spell = f.t.ctx.spell;
    spell.import("uz", f.t.dir.path() / "pair.aff", f.t.dir.path() / "pair.dic");
    spell.set_language("uz");
    // Loading goes on in the background, so poll and load are called again until a dictionary is
    // current. The limit of 1000 rounds of 10 ms makes a failed load end after about ten seconds
    // at the check below.
    for (int i = 0; i < 1000 && !spell.current(); ++i) {
        (void)spell.poll();
        spell.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(spell.current(), nullptr);
    f.harness.settle(f.scene);
    ASSERT_NE(f.probe("editor.status.language"), nullptr);
    // Looks for the name within the label, which may hold more text around it.
    EXPECT_NE(f.probe("editor.status.language")->label.find(language_name(spell.languages(), "uz")), std::string::npos);
    // Confirms that another tab is showing first; otherwise the click would prove no change.
    EXPECT_EQ(f.screen.ribbon().tab, ribbon::RibbonTab::Home);
    f.harness.click("editor.status.language", f.scene);
    EXPECT_EQ(f.screen.ribbon().tab, ribbon::RibbonTab::Review);
    // Spelling turned off through the ribbon's action: no language button.
    f.screen.apply_ribbon({ribbon::action::ToggleSpelling{false}}, f.t.ctx, f.harness.platform().dialogs());
    f.harness.frame(f.scene);
    EXPECT_EQ(f.probe("editor.status.language"), nullptr);
    // The new choice is also marked as a changed setting, besides hiding the button.
    EXPECT_TRUE(spell.settings_changed);
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

} // namespace
} // namespace app::screens::editor

namespace app::screens::editor {
namespace {

// Ctrl+F opens the bar with its field focused; Escape closes it and keeps the
// query; Ctrl+H adds the replace row, which a later find keeps; Escape with a
// dialog open is the dialog's.
TEST(FindBar, KeysOpenAndCloseItAndTheQueryStays) {
    Frames f;
    f.open_docx("one two one");
    EXPECT_EQ(f.probe("editor-find-field"), nullptr);
    f.harness.key(ui::Key::F, ui::Mods::Ctrl, f.scene);
    // The key press opens the bar, and one more frame gives its field a probe and the focus.
    f.harness.frame(f.scene);
    ASSERT_NE(f.probe("editor-find-field"), nullptr);
    EXPECT_TRUE(f.probe("editor-find-field")->focused);
    EXPECT_TRUE(f.probe("editor.find")->selected);
    f.harness.type("one", f.scene);
    f.harness.frame(f.scene);
    EXPECT_EQ(f.probe("editor-find-field")->label, "one");
    EXPECT_EQ(rich_of(f.screen).plain_text(), "one two one") << "typing went to the field, not the document";
    // Only the bar closes. The query stays in it for the next time it is opened.
    f.harness.key(ui::Key::Escape, ui::Mods::None, f.scene);
    f.harness.frame(f.scene);
    EXPECT_FALSE(f.screen.find_bar().open);
    EXPECT_EQ(f.screen.find_bar().query, "one");
    f.harness.key(ui::Key::H, ui::Mods::Ctrl, f.scene);
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.screen.find_bar().show_replace);
    ASSERT_NE(f.probe("editor-replace-field"), nullptr);
    // Closes the bar with its replace row showing, then opens it by the find key, which must not
    // hide the row again.
    f.harness.key(ui::Key::Escape, ui::Mods::None, f.scene);
    f.harness.key(ui::Key::F, ui::Mods::Ctrl, f.scene);
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.screen.find_bar().show_replace) << "find after replace keeps the replace row";
    // A dialog takes Escape; the bar stays.
    f.screen.apply_ribbon({ribbon::action::WordCount{}}, f.t.ctx, f.harness.platform().dialogs());
    f.harness.frame(f.scene);
    // A single Escape may close only one thing. With both open the dialog takes it, and it needs a
    // second press to close the bar.
    f.harness.key(ui::Key::Escape, ui::Mods::None, f.scene);
    f.harness.frame(f.scene);
    EXPECT_FALSE(f.screen.dialog().has_value());
    EXPECT_TRUE(f.screen.find_bar().open);
    // The toolbar's button opens it too.
    f.harness.key(ui::Key::Escape, ui::Mods::None, f.scene);
    f.harness.frame(f.scene);
    // Fatal, so that the bar is known to be closed and the click is what opens it.
    ASSERT_FALSE(f.screen.find_bar().open);
    f.harness.click("editor.find", f.scene);
    EXPECT_TRUE(f.screen.find_bar().open);
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

} // namespace
} // namespace app::screens::editor

namespace app::screens::editor {
namespace {

// The status bar's view buttons: multiple pages twice is no fit again; web
// layout leaves the fit mode but shows multiple pages unselected; print
// layout then clears the fit mode only when multiple pages showed selected.
TEST(StatusBar, ViewButtonsKeepTheirSelectedStates) {
    Frames f;
    f.open_docx("Views");
    auto& editor = rich_of(f.screen);
    f.harness.click("editor.status.multi_page", f.scene);
    EXPECT_EQ(editor.zoom_fit(), rich::ZoomFit::MultiPage);
    // The buttons show their selected state as of the last drawn frame, so one is drawn between
    // changing the mode and reading the probes.
    f.harness.frame(f.scene);
    EXPECT_TRUE(f.probe("editor.status.multi_page")->selected);
    EXPECT_FALSE(f.probe("editor.status.print_layout")->selected);
    f.harness.click("editor.status.multi_page", f.scene);
    EXPECT_EQ(editor.zoom_fit(), rich::ZoomFit::None);
    // The second click turned the fit mode off, so it is turned on again before web layout is
    // tried.
    f.harness.click("editor.status.multi_page", f.scene);
    f.harness.click("editor.status.web", f.scene);
    EXPECT_TRUE(editor.web_layout());
    // The fit mode is kept while web layout is on, and only the button stops showing it as
    // selected.
    EXPECT_EQ(editor.zoom_fit(), rich::ZoomFit::MultiPage);
    f.harness.frame(f.scene);
    EXPECT_FALSE(f.probe("editor.status.multi_page")->selected);
    EXPECT_TRUE(f.probe("editor.status.web")->selected);
    // The first click leaves web layout and keeps the fit mode. With web layout gone, multiple
    // pages shows selected again, so the same click a second time clears the mode.
    f.harness.click("editor.status.print_layout", f.scene);
    EXPECT_FALSE(editor.web_layout());
    EXPECT_EQ(editor.zoom_fit(), rich::ZoomFit::MultiPage) << "multiple pages did not show selected";
    f.harness.click("editor.status.print_layout", f.scene);
    EXPECT_EQ(editor.zoom_fit(), rich::ZoomFit::None);
    f.t.watch.wait_idle(std::chrono::seconds(30));
}

// An untitled document's PDF is proposed as Untitled.pdf with no starting folder.
TEST(FileControls, AnUntitledExportProposesUntitledPdf) {
    Frames f;
    f.harness.settle(f.scene);
    f.harness.click("start.word.blank", f.scene);
    f.harness.settle(f.scene);
    auto& dialogs = f.harness.platform().file_dialogs;
    // No answer is queued for the fake dialog, so it counts as dismissed while the request it
    // received is still recorded.
    f.harness.click("editor.export_pdf", f.scene);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    // The name is built from the translated word for an untitled document, so it follows the
    // interface language.
    EXPECT_EQ(dialogs.shown[0].proposed_name, f.t.ctx.t("office_editor.untitled") + ".pdf");
    EXPECT_TRUE(dialogs.shown[0].start_folder.empty());
    ASSERT_EQ(dialogs.shown[0].filters.size(), 1u);
    // A dismissed dialog must not leave an export job running.
    EXPECT_FALSE(f.screen.busy()) << "dismissed: nothing happens";
}

} // namespace
} // namespace app::screens::editor

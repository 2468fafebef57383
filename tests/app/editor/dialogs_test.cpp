// The editor's dialogs: what Apply sends for what the user touched, the
// link's address, the word count's rows, then the forms and the modal frame
// in headless frames, and the Layout and Table tabs over a real editor.
#include <cmath>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/dialogs/dialogs.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::dialogs {
namespace {

namespace command = rich::command;

// Portrait A4 in points: 595.27563 by 841.8898 is 21 by 29.7 cm, and a 72 pt margin is 2.54 cm.
// Several tests compare these floats with EXPECT_EQ, so changing a digit here breaks them.
doc::PageSetup a4() {
    doc::PageSetup setup;
    setup.width = 595.27563f, setup.height = 841.8898f;
    setup.margin_top = setup.margin_right = setup.margin_bottom = setup.margin_left = 72;
    setup.header_distance = setup.footer_distance = 35.4f;
    return setup;
}

// Keeps the margins and header distances of a4(), so a case differs from it in paper size alone.
doc::PageSetup sized(float width, float height) {
    doc::PageSetup setup = a4();
    setup.width = width, setup.height = height;
    return setup;
}

// Gives the command when the list holds exactly one and it is a T. A wrong count and a wrong type
// both give nullopt, so the test stops at its ASSERT_TRUE instead of std::get throwing.
template <class T>
std::optional<T> only(const std::vector<Command>& commands) {
    if (commands.size() != 1 || !std::holds_alternative<T>(commands.front()))
        return std::nullopt;
    return std::get<T>(commands.front());
}

// The dialog's fields are plain members, so a change that is undone leaves no trace and must give
// an empty list. The near A4 case guards against snapping: 596 by 842 is recognised as A4, but
// opening and applying must not rewrite it to the exact size.
TEST(PageSetupDialog, UntouchedOrTurnedBackGivesNoCommand) {
    const struct {
        const char* name;
        doc::PageSetup page;
        std::function<void(PageSetupDialog&)> edit;
    } cases[] = {
        {"default A4", a4(), [](PageSetupDialog&) {}},
        {"near A4", sized(596, 842), [](PageSetupDialog&) {}},
        {"landscape and back", a4(), [](PageSetupDialog& d) { d.landscape = true, d.landscape = false; }},
        {"custom landscape and back", sized(500, 700), [](PageSetupDialog& d) { d.landscape = true, d.landscape = false; }},
        {"check box on and off", a4(), [](PageSetupDialog& d) { d.different_first = true, d.different_first = false; }},
    };
    for (const auto& c : cases) {
        PageSetupDialog dialog = PageSetupDialog::create(c.page, false);
        c.edit(dialog);
        EXPECT_TRUE(dialog.commands().empty()) << c.name;
    }
}

// 596 by 842 is off A4 by about 0.7 and 0.1 pt, so it matches; 600 by 845 is off by about 4.7 and
// 3.1 pt, so the paper stays empty. A square page counts as portrait.
TEST(PageSetupDialog, OpensWithThePaperWithinTwoPoints) {
    EXPECT_EQ(PageSetupDialog::create(sized(596, 842), false).paper, doc::PaperSize::A4);
    EXPECT_EQ(PageSetupDialog::create(sized(600, 845), false).paper, std::nullopt);
    EXPECT_TRUE(PageSetupDialog::create(sized(842, 595), false).landscape);
    EXPECT_FALSE(PageSetupDialog::create(sized(500, 500), false).landscape);
}

TEST(PageSetupDialog, SendsTheTargetPage) {
    // A size that matches no paper has nothing to look up, so turning it swaps its own sides: 500
    // by 700 becomes 700 by 500.
    PageSetupDialog custom = PageSetupDialog::create(sized(500, 700), false);
    custom.landscape = true;
    const auto turned = only<command::SectionSetup>(custom.commands());
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->setup.width, 700);
    EXPECT_EQ(turned->setup.height, 500);
    EXPECT_EQ(turned->setup.margin_top, 72);

    // Three edits must merge into one command. Letter is 612 by 792 pt and landscape swaps the
    // sides; margins[0] is the top margin in centimetres, so 3 becomes 3 * 28.346457 = 85.03937
    // pt.
    PageSetupDialog letter = PageSetupDialog::create(a4(), false);
    letter.paper = doc::PaperSize::Letter;
    letter.landscape = true;
    letter.margins[0] = 3;
    const auto page = only<command::SectionSetup>(letter.commands());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->setup.width, 792);
    EXPECT_EQ(page->setup.height, 612);
    EXPECT_FLOAT_EQ(page->setup.margin_top, 85.03937f);
    // Margins that were not edited keep their stored points. Sending 72 pt by way of the 2.54 cm
    // on show could change the last bits.
    EXPECT_EQ(page->setup.margin_left, 72);
    EXPECT_EQ(page->setup.footer_distance, 35.4f);  // untouched, bit for bit

    // Once a real change is sent, the chosen paper gives its exact size: the result is 841.8898 by
    // 595.27563, not the page's own 842 by 596.
    PageSetupDialog near = PageSetupDialog::create(sized(596, 842), false);
    near.paper = doc::PaperSize::A4;
    near.landscape = true;
    const auto a4_wide = only<command::SectionSetup>(near.commands());
    ASSERT_TRUE(a4_wide);
    EXPECT_EQ(a4_wide->setup.width, 841.8898f);
    EXPECT_EQ(a4_wide->setup.height, 595.27563f);
}

// The check box travels in a command of its own. If a SectionSetup came along with it, only()
// would return nullopt and the test would fail.
TEST(PageSetupDialog, OnlyTheCheckBoxGivesOnlyDifferentFirstPage) {
    PageSetupDialog dialog = PageSetupDialog::create(a4(), false);
    dialog.different_first = true;
    const auto first = only<command::DifferentFirstPage>(dialog.commands());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->on);
}

TEST(PageSetupDialog, MarginsBeyondTheFieldSurviveAnotherChange) {
    doc::PageSetup wide = a4();
    // 12 cm is past the field's limit of 10, so the shown value and the stored one differ from the
    // start. Showing 10 must not count as an edit, or changing the top margin would also cut the
    // left one to 10 cm.
    wide.margin_left = cm_to_pt(12);
    PageSetupDialog dialog = PageSetupDialog::create(wide, false);
    EXPECT_EQ(dialog.margins[3], 10);  // shown clamped
    dialog.margins[0] = 2;
    const auto page = only<command::SectionSetup>(dialog.commands());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->setup.margin_left, cm_to_pt(12));
    EXPECT_FLOAT_EQ(page->setup.margin_top, cm_to_pt(2));
    // Moving the clamped field itself sends what it shows.
    dialog.margins[3] = 9.5f;
    // 9.5 differs from the 10 on show, so the stored 12 cm gives way to about 269.29 pt.
    EXPECT_FLOAT_EQ(std::get<command::SectionSetup>(dialog.commands().front()).setup.margin_left, cm_to_pt(9.5f));
}

// All three are in points. The sign of the first-line value picks the mode: above zero indents the
// first line, below zero makes it hang.
doc::ParagraphFormat format_of(float left, float right, float first) {
    doc::ParagraphFormat format;
    format.indent_left = left, format.indent_right = right, format.first_line_indent = first;
    return format;
}

// The dialog shows centimetres and an amount without sign, so -14.173228 pt opens as Hanging by
// 0.5. Values a field can't show are replaced on screen only: NaN opens as None, and a left indent
// of 20 cm shows as 15.
TEST(ParagraphDialog, OpensFromTheFormat) {
    const struct {
        doc::ParagraphFormat format;
        FirstLine mode;
        float amount, left, spacing;
    } cases[] = {
        {format_of(0, 0, 0), FirstLine::None, 0, 0, 1.15f},
        {format_of(28.346457f, 0, 28.346457f), FirstLine::Indent, 1, 1, 1.15f},
        {format_of(0, 0, -14.173228f), FirstLine::Hanging, 0.5f, 0, 1.15f},
        {format_of(-28.35f, 0, std::nanf("")), FirstLine::None, 0, 0, 1.15f},  // a negative indent shows 0
        {format_of(cm_to_pt(20), 0, 0), FirstLine::None, 0, 15, 1.15f},
    };
    for (const auto& c : cases) {
        const ParagraphDialog dialog = ParagraphDialog::create(c.format);
        EXPECT_EQ(dialog.first_line_mode, c.mode) << c.format.first_line_indent;
        EXPECT_FLOAT_EQ(dialog.first_line, c.amount);
        EXPECT_FLOAT_EQ(dialog.indent_left, c.left);
        EXPECT_FLOAT_EQ(dialog.line_spacing, c.spacing);
        // Holds for the clamped and NaN rows too. NaN is unequal even to itself, so comparing the
        // raw first-line values would report a change here.
        EXPECT_TRUE(dialog.commands().empty());
    }
}

TEST(ParagraphDialog, SendsOnlyWhatChanged) {
    // Both values lie outside what the other cases use: a negative left indent, which shows as 0,
    // and 200 pt before the paragraph. Edits to other fields must not send or alter them.
    doc::ParagraphFormat odd = format_of(-28.35f, 0, 0);
    odd.space_before = 200;
    // 1 cm left, 10 pt right and a 1 cm first line. The 10 pt is no round number of centimetres,
    // so it shows whether an untouched indent passes through exactly.
    const doc::ParagraphFormat indented = format_of(28.346457f, 10, 28.346457f);
    // Indents carries left, right and first line together, so changing one sends all three, the
    // others with their stored points. Switching the mode keeps the amount: Indent by 1 cm becomes
    // Hanging by 1 cm, 28.346457 to -28.346457. That is also why going to None and back gives no
    // command.
    const struct {
        const char* name;
        doc::ParagraphFormat format;
        std::function<void(ParagraphDialog&)> edit;
        std::vector<Command> want;
    } cases[] = {
        {"space after only", {}, [](ParagraphDialog& d) { d.space_after = 12; }, {command::SpaceAfter{12.0f}}},
        {"line spacing 1.5", {}, [](ParagraphDialog& d) { d.line_spacing = 1.5f; }, {command::LineSpacing{1.5f}}},
        {"hanging 1 cm", indented, [](ParagraphDialog& d) { d.first_line_mode = FirstLine::Hanging; },
         {command::Indents{28.346457f, 10, -28.346457f}}},
        {"none", indented, [](ParagraphDialog& d) { d.first_line_mode = FirstLine::None; },
         {command::Indents{28.346457f, 10, 0}}},
        {"indent, none, indent", indented,
         [](ParagraphDialog& d) { d.first_line_mode = FirstLine::None, d.first_line_mode = FirstLine::Indent; }, {}},
        {"negative indent and 200 pt kept", odd, [](ParagraphDialog& d) { d.space_after = 6; },
         {command::SpaceAfter{6.0f}}},
        {"negative indent kept by the right indent", odd, [](ParagraphDialog& d) { d.indent_right = 1; },
         {command::Indents{-28.35f, cm_to_pt(1), 0}}},
    };
    for (const auto& c : cases) {
        ParagraphDialog dialog = ParagraphDialog::create(c.format);
        c.edit(dialog);
        EXPECT_EQ(dialog.commands(), c.want) << c.name;
    }
}

// Mode and amount are set apart but sent as one signed value, -28.346457 pt. The left indent stays
// 0; the dialog does not move it to make room for the hanging line.
TEST(ParagraphDialog, HangingFromNothingByOneCentimetre) {
    ParagraphDialog dialog = ParagraphDialog::create({});
    dialog.first_line_mode = FirstLine::Hanging;
    dialog.first_line = 1;
    const auto indents = only<command::Indents>(dialog.commands());
    ASSERT_TRUE(indents);
    EXPECT_EQ(indents->first_line, -cm_to_pt(1));
    EXPECT_EQ(indents->left, 0);
}

TEST(WordCount, RowsForTheSelectionOrTheDocument) {
    const i18n::I18n en("en");
    // The fields are the optional selection, the whole document's counts and its pages. Without a
    // selection there are five rows, Pages first, and numbers have no thousands separator.
    WordCount whole{std::nullopt, {12345, 70000, 60000, 300}, 41};
    const auto rows = whole.rows(en);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Pages", "41"}));
    EXPECT_EQ(rows[1].second, "12345");
    EXPECT_EQ(rows[4].first, "Paragraphs");
    // With a selection its own counts replace the document's, and the Pages row drops out, leaving
    // four rows that begin with Words.
    WordCount part{doc::edit::TextStats{4, 20, 17, 1}, {12345, 70000, 60000, 300}, 41};
    const auto selected = part.rows(en);
    ASSERT_EQ(selected.size(), 4u);
    EXPECT_EQ(selected[0], (std::pair<std::string, std::string>{"Words", "4"}));
    // A default WordCount still reports one page, not zero.
    EXPECT_EQ(WordCount{}.rows(en)[0].second, "1");
}

TEST(Link, AddressesGetTheirScheme) {
    const struct {
        std::string_view typed, want;
    } cases[] = {
        {"kun.uz", "https://kun.uz"},
        {"a@b.uz", "mailto:a@b.uz"},
        {"a@b.uz/x", "https://a@b.uz/x"},
        {"  ftp://x.uz \t", "ftp://x.uz"},
        {"mailto:x@y.uz", "mailto:x@y.uz"},
        {"MAILTO:x@y.uz", "mailto:MAILTO:x@y.uz"},
        {"\u00A0kun.uz\u3000", "https://kun.uz"},
        {"   ", ""},
        {"", ""},
        {"o\u2019zbek.uz", "https://o\u2019zbek.uz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_url(c.typed), c.want) << c.typed;
}

TEST(Link, SendsTheTextOnlyWhenItChanged) {
    rich::CaretInfo caret;
    caret.selected_text = "word";
    LinkDialog dialog = LinkDialog::create(caret);
    // The text is already filled in from the selection, but without an address there is no
    // command.
    EXPECT_FALSE(dialog.command());
    dialog.url = "kun.uz";
    // An empty text in InsertLink means the text was left as it was; "word" itself is not sent.
    EXPECT_EQ(dialog.command(), Command(command::InsertLink{"", "https://kun.uz"}));
    dialog.text = "Kun";
    EXPECT_EQ(dialog.command(), Command(command::InsertLink{"Kun", "https://kun.uz"}));
    LinkDialog empty = LinkDialog::create({});
    empty.url = " ";
    EXPECT_FALSE(empty.command());
    EXPECT_FALSE(empty.editing);
}

// One dialog in the modal frame, frame after frame.
class DialogFrames : public ::testing::Test {
protected:
    // Also clears the last outcome, so a test can open a second dialog and check it afresh.
    void open(Dialog next) {
        dialog = std::move(next);
        outcome.reset();
        harness.settle(scene);
        // A window that sizes itself settles its place over a few frames.
        for (int i = 0; i < 3; ++i)
            harness.frame(scene);
    }
    // The extra frame draws the dialog as the click left it, so that find() sees lists and fields
    // the click brought up.
    void click(std::string_view id) {
        harness.click(id, scene);
        harness.frame(scene);
    }
    // Null when nothing with that id was drawn, which tests use to check that a list or field is
    // absent.
    const ui::Probe* find(std::string_view id) const { return harness.probes().find(id); }

    i18n::I18n i18n{"en"};
    // Empty before open() and again once the dialog has ended.
    std::optional<Dialog> dialog;
    std::optional<Outcome> outcome;  // the first that is not Keep
    testing::UiHarness harness{ImVec2(1000, 800)};
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        if (!dialog)
            return;
        Outcome got = show(*dialog, ui, "editor.dialog", i18n);
        if (got.kind != Outcome::Keep) {
            // With the dialog gone, later frames return early, so this outcome can't be
            // overwritten before the next open().
            outcome = std::move(got);
            dialog.reset();
        }
    };
};

// Escape must reach one layer at a time. The first press closes the paper list and leaves the
// dialog up with no outcome; only the second closes the dialog.
TEST_F(DialogFrames, EscapeKeepsTheDialogWhileThePaperListIsOpen) {
    open(PageSetupDialog::create(a4(), false));
    click("dialog.paper");
    ASSERT_TRUE(find("dialog.paper.Letter"));
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    harness.frame(scene);
    EXPECT_FALSE(outcome);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(find("dialog.paper.Letter")) << "Escape closes the list first";
    harness.key(ui::Key::Escape, ui::Mods::None, scene);
    harness.frame(scene);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Close);
}

TEST_F(DialogFrames, AnOutsideClickClosesLikeCancel) {
    open(ParagraphDialog::create({}));
    // A point in the corner of the 1000 by 800 screen, outside the dialog.
    harness.click_at(ImVec2(5, 5), scene);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Close);
}

TEST_F(DialogFrames, WordCountIsNarrowerAndOnlyCloses) {
    open(WordCount{std::nullopt, {3, 10, 8, 1}, 1});
    const ui::Probe* close = find("dialog.close");
    ASSERT_TRUE(close);
    // Copied as a number before the click, because the dialog is no longer drawn after it.
    const float narrow = find("editor.dialog")->rect.width();
    click("dialog.close");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Close);
    open(LinkDialog::create({}));
    EXPECT_GT(find("editor.dialog")->rect.width(), narrow + 100);
}

TEST_F(DialogFrames, ApplyOnAnUntouchedPageSendsNothingAndPresetsShow) {
    // The dialog is given only the page, so the selected preset has to be found from the margins.
    // The index in dialog.preset.2 is the same as in margin_presets().
    doc::PageSetup moderate = margin_presets()[2].apply(a4());
    open(PageSetupDialog::create(moderate, false));
    EXPECT_TRUE(find("dialog.preset.2")->selected);
    EXPECT_EQ(find("dialog.paper")->label, "A4");
    click("dialog.apply");
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Apply);
    // Apply without edits still ends as Apply, not Close, but with an empty list.
    EXPECT_TRUE(outcome->commands.empty());
}

TEST_F(DialogFrames, TypedMarginStopsAtTenAndHangingShowsBy) {
    open(PageSetupDialog::create(a4(), false));
    // Writes past the widget straight into the open dialog; drawing the next frame brings the
    // value back to 10, in the field and in the label.
    std::get<PageSetupDialog>(*dialog).margins[0] = 12;
    harness.frame(scene);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(std::get<PageSetupDialog>(*dialog).margins[0], 10);
    EXPECT_EQ(find("dialog.margin_top")->label, "10");
    open(ParagraphDialog::create({}));
    // A new paragraph opens with no first-line indent, so there is no amount to ask for. Choosing
    // the hanging option brings the field up.
    EXPECT_FALSE(find("dialog.first_line_by"));
    click("dialog.first_line.2");
    EXPECT_TRUE(find("dialog.first_line_by"));
    EXPECT_TRUE(find("dialog.first_line.2")->selected);
}

TEST_F(DialogFrames, LinkInsertIsDisabledWhileTheAddressIsBlank) {
    open(LinkDialog::create({}));
    EXPECT_FALSE(find("dialog.insert")->enabled);
    // Typed without clicking a field first, so the address field must have the keyboard as soon as
    // the dialog opens.
    harness.type("kun.uz", scene);
    harness.frame(scene);
    EXPECT_TRUE(find("dialog.insert")->enabled);
    click("dialog.insert");
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->commands.size(), 1u);
    EXPECT_EQ(outcome->commands[0], Command(command::InsertLink{"", "https://kun.uz"}));
}

} // namespace
} // namespace app::editor::dialogs

namespace app::editor::ribbon {
namespace {

class TabFrames : public ::testing::Test {
protected:
    // Each call starts over with a new one-paragraph document. Actions are cleared after settling,
    // so only what later clicks cause is counted.
    void open(RibbonTab tab, bool editable = true) {
        editor.emplace(doc::Document::from_paragraphs({doc::Paragraph::plain("Birinchi")}), 1);
        editor->set_editable(editable);
        ribbon.tab = tab;
        harness.settle(scene);
        actions.clear();
    }
    void click(std::string_view id) {
        harness.click(id, scene);
        harness.frame(scene);
    }
    const ui::Probe* find(std::string_view id) const { return harness.probes().find(id); }

    i18n::I18n i18n{"en"};
    std::optional<rich::RichEditor> editor;
    Ribbon ribbon;
    std::vector<RibbonAction> actions;
    testing::UiHarness harness{ImVec2(1400, 600)};
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 400));
        // NoSavedSettings keeps ImGui from storing or restoring this window's place, so runs don't
        // affect each other.
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        auto got = ribbon.body(ui, i18n, *editor, {});
        // Appends frame by frame instead of replacing, so an action sent twice shows up as two
        // entries.
        actions.insert(actions.end(), got.begin(), got.end());
        ImGui::End();
    };
};

TEST_F(TabFrames, LayoutOpensDialogsAndTogglesTheFirstPageOnce) {
    open(RibbonTab::Layout);
    click("ribbon.page_setup");
    click("ribbon.paragraph_settings");
    EXPECT_EQ(actions, (std::vector<RibbonAction>{action::PageSetup{}, action::ParagraphDialog{}}));
    actions.clear();
    click("ribbon.different_first");
    // One more frame without input: a button that kept sending would add a second command and fail
    // the comparison.
    harness.frame(scene);
    EXPECT_EQ(actions, std::vector<RibbonAction>{Command(rich::command::DifferentFirstPage{true})});
    actions.clear();
    click("ribbon.header_footer");
    EXPECT_EQ(actions, std::vector<RibbonAction>{Command(rich::command::EditHeaderFooter{})});
}

TEST_F(TabFrames, TableButtonsSendTheirOperation) {
    // The operation is the plain number the command carries, so the order here pins the mapping: 0
    // to 3 insert, 4 to 6 delete, 7 merges and 8 splits. The delete commands need two clicks, the
    // first to open the menu.
    const struct {
        std::vector<std::string_view> clicks;
        std::uint8_t operation;
    } cases[] = {
        {{"ribbon.row_above"}, 0},     {{"ribbon.row_below"}, 1},
        {{"ribbon.column_left"}, 2},   {{"ribbon.column_right"}, 3},
        {{"ribbon.delete", "ribbon.delete_row"}, 4},
        {{"ribbon.delete", "ribbon.delete_column"}, 5},
        {{"ribbon.delete", "ribbon.delete_table"}, 6},
        {{"ribbon.merge_cells"}, 7},   {{"ribbon.split_cell"}, 8},
    };
    for (const auto& c : cases) {
        // Opened anew for each row, so that no actions or menu clicks from the row before count
        // towards this one. The first click on Delete must send nothing itself, since exactly one
        // action is expected.
        open(RibbonTab::Table);
        for (auto id : c.clicks)
            click(id);
        EXPECT_EQ(actions, std::vector<RibbonAction>{Command(rich::command::Table{c.operation})}) << c.clicks.back();
    }
}

TEST_F(TabFrames, ReadOnlyGreysLayoutAndTable) {
    for (RibbonTab tab : {RibbonTab::Layout, RibbonTab::Table}) {
        open(tab, false);
        // The ids come from both tabs; those the open tab doesn't draw give null and are skipped.
        for (auto id : {"ribbon.margins", "ribbon.page_setup", "ribbon.different_first", "ribbon.row_above",
                        "ribbon.delete"})
            if (const ui::Probe* probe = find(id)) {
                EXPECT_FALSE(probe->enabled) << id;
                // Greyed looks are not enough: the click itself must neither send an action nor
                // open the delete menu, which the checks below confirm.
                click(id);
            }
        EXPECT_FALSE(find("ribbon.delete_row"));
        EXPECT_TRUE(actions.empty());
    }
}

} // namespace
} // namespace app::editor::ribbon

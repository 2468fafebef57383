// The ribbon in headless frames over a real editor: the wide and compact
// forms, the group flow, the tab strip, and what the controls push for the
// state they show.
#include <gtest/gtest.h>
#include <imgui.h>

#include "app/editor/dialogs/margin_preset.hpp"
#include "app/editor/ribbon/numbers.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/editor/ribbon/ribbon.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor::ribbon {
namespace {

namespace command = rich::command;
namespace change = doc::edit::change;

// The format is set after the text is pushed and replaces the paragraph's whole format, so callers
// pass role and list together in one value.
doc::Paragraph styled(std::string_view text, doc::RunStyle style, doc::ParagraphFormat format = {}) {
    doc::Paragraph p;
    p.push_text(text, style);
    p.format = format;
    return p;
}

doc::ParagraphFormat listed(doc::ListKind kind) {
    doc::ParagraphFormat format;
    format.list = doc::ListItem{kind};
    return format;
}

// Draws the whole ribbon over a real editor and collects what it asks for. Nothing here carries
// the collected actions out, so a clicked command leaves the document, and the state the ribbon
// shows, as they were; each test compares what was pushed, not its effect on the text.
class RibbonFrames : public ::testing::Test {
protected:
    // Replaces the editor but keeps the ribbon and the spelling view, which is why tests choose a
    // tab or fill in the spelling state before calling this. The actions are cleared after the
    // frames have settled, so a test that counts them sees those of its own clicks.
    void open(std::vector<doc::Paragraph> paragraphs, float ribbon_width = 1240) {
        width = ribbon_width;
        editor.emplace(doc::Document::from_paragraphs(std::move(paragraphs)), 1);
        editor->set_caret(story::Body{0}, {0, 5});
        harness.settle(scene);
        actions.clear();
    }
    // A missing id is recorded as a failure and an empty probe is returned, so the test runs on.
    // That probe is static because the function returns a reference.
    const ui::Probe& probe(std::string_view id) const {
        const ui::Probe* found = harness.probes().find(id);
        EXPECT_TRUE(found) << id;
        static const ui::Probe none;
        return found ? *found : none;
    }
    void click(std::string_view id) {
        harness.click(id, scene);
        harness.frame(scene);  // a popup opened by the click shows from the next frame
    }
    // Searches backwards past actions that are not commands. Earlier commands stay in the list, so
    // after a click that pushes nothing this still returns the previous one; clear the actions
    // where that difference matters.
    std::optional<Command> last_command() const {
        for (auto it = actions.rbegin(); it != actions.rend(); ++it)
            if (const auto* c = std::get_if<Command>(&*it))
                return *c;
        return std::nullopt;
    }

    i18n::I18n i18n{"en"};
    // Empty until a test fills it, because every test needs its own document. The scene
    // dereferences it, so no frame may run before that.
    std::optional<rich::RichEditor> editor;
    Ribbon ribbon;
    SpellView spell;
    std::vector<RibbonAction> actions;
    // Read by the scene on every frame, so a test can change it between frames and keep the same
    // editor and ribbon.
    float width = 1240;
    testing::UiHarness harness{ImVec2(1400, 820)};
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, 600));
        // With no padding the ribbon gets the window's full width, so a width of 1180 here is 1180
        // for the ribbon too. Begin reads the padding, and popping it straight after leaves the
        // ribbon's own popups with the normal style.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::PopStyleVar();
        ribbon.tabs(ui, i18n, editor->caret().in_table);
        auto got = ribbon.body(ui, i18n, *editor, spell);
        // Appended rather than assigned: a click takes several frames, and the last of them would
        // otherwise overwrite the action with an empty list.
        actions.insert(actions.end(), got.begin(), got.end());
        ImGui::End();
    };
};

// The form is chosen anew from the width of the frame. At 1180 the table button is a tall one, 62
// high and between 50 and 104 wide; one unit less and the same button is 40 wide.
TEST_F(RibbonFrames, WideFromExactly1180AndCompactBelow) {
    ribbon.tab = RibbonTab::Insert;
    open({doc::Paragraph::plain("Hello world")}, 1180);
    EXPECT_FALSE(ribbon.compact);
    EXPECT_GE(probe("ribbon.table").rect.width(), 50);
    EXPECT_LE(probe("ribbon.table").rect.width(), 104);
    EXPECT_FLOAT_EQ(probe("ribbon.table").rect.height(), 62);
    width = 1179;
    harness.settle(scene);
    EXPECT_TRUE(ribbon.compact);
    EXPECT_FLOAT_EQ(probe("ribbon.table").rect.width(), 40);
    ribbon.tab = RibbonTab::Home;
    harness.settle(scene);
    EXPECT_FLOAT_EQ(probe("ribbon.font_family").rect.width(), 112);
    // In the compact form a single button stands for the style tiles, so the tiles have no probes
    // until its menu is opened.
    EXPECT_TRUE(harness.probes().find("ribbon.styles"));
    EXPECT_FALSE(harness.probes().find("ribbon.style_normal"));
}

// Wrapping needs the group widths, which are measured by drawing. The first frame therefore puts
// all groups on one row, and the second moves the paragraph group down.
TEST_F(RibbonFrames, GroupsWrapOnlyOnceTheirWidthsAreKnown) {
    // The editor is filled directly because open() settles the scene, which would run past the
    // unmeasured first frame this test looks at.
    editor.emplace(doc::Document::from_paragraphs({doc::Paragraph::plain("Hello")}), 1);
    width = 450;
    harness.frame(scene);
    float top = probe("ribbon.group_clipboard").rect.y0;
    for (const char* id : {"ribbon.group_font", "ribbon.group_paragraph", "ribbon.group_styles"})
        EXPECT_FLOAT_EQ(probe(id).rect.y0, top) << id;
    harness.frame(scene);
    top = probe("ribbon.group_clipboard").rect.y0;
    EXPECT_GT(probe("ribbon.group_paragraph").rect.y0, top);
    // The row's first group starts at the left edge, and a group wider than
    // the row (the font group) still gets a row of its own, never an empty one.
    EXPECT_FLOAT_EQ(probe("ribbon.group_paragraph").rect.x0, 0);
    EXPECT_GT(probe("ribbon.group_font").rect.width(), 0);
}

// The table tab is set while the caret stands in a body paragraph, the state left behind when the
// caret moves out of a table. The ribbon corrects its own tab field, so the change is visible to
// its owner and not just in the drawing.
TEST_F(RibbonFrames, LeavingATableShowsHomeWithoutTheTableTab) {
    ribbon.tab = RibbonTab::Table;
    open({doc::Paragraph::plain("Hello")});
    EXPECT_EQ(ribbon.tab, RibbonTab::Home);
    EXPECT_TRUE(probe("ribbon.tab_home").selected);
    EXPECT_FALSE(harness.probes().find("ribbon.tab_table"));
}

// The bullet command is not applied, so the caret is still in a bulleted item for the next two
// clicks: numbering switches the kind, and decreasing the indent changes the list level.
TEST_F(RibbonFrames, ListButtonsTakeTheListOffOrSwitchIt) {
    open({styled("Item", {}, listed(doc::ListKind::Bullet))});
    EXPECT_TRUE(probe("ribbon.bullets").selected);
    click("ribbon.bullets");
    EXPECT_EQ(last_command(), Command(command::SetList{std::nullopt}));
    click("ribbon.numbering");
    EXPECT_EQ(last_command(), Command(command::SetList{doc::ListKind::Numbered}));
    click("ribbon.decrease_indent");
    EXPECT_EQ(last_command(), Command(command::ShiftLevel{-1}));
    // Outside a list the same button sends a different command, an indent step in place of a level
    // shift.
    open({doc::Paragraph::plain("Plain")});
    click("ribbon.decrease_indent");
    EXPECT_EQ(last_command(), Command(command::IndentStep{-1}));
}

// The button is shown as selected but does not turn its command into a clearing one: it sends the
// value 1 whether or not the text is already raised.
TEST_F(RibbonFrames, SuperscriptOnSuperscriptSendsVerticalOneAgain) {
    doc::RunStyle raised;
    raised.vertical = 1;
    open({styled("Hello", raised)});
    EXPECT_TRUE(probe("ribbon.superscript").selected);
    EXPECT_FALSE(probe("ribbon.subscript").selected);
    click("ribbon.superscript");
    EXPECT_EQ(last_command(), Command(command::Style{change::Vertical{1}}));
}

// The commands carry a direction and no size, so the buttons never have to work out the resulting
// number themselves.
TEST_F(RibbonFrames, GrowAndShrinkStepFromTheShownSize) {
    open({doc::Paragraph::plain("Hello")});
    click("ribbon.grow_font");
    EXPECT_EQ(last_command(), Command(command::FontStep{true}));
    click("ribbon.shrink_font");
    EXPECT_EQ(last_command(), Command(command::FontStep{false}));
}

// Typed text lives in size_text while the field is being edited and becomes a command on Enter.
// Leaving the field any other way drops it.
TEST_F(RibbonFrames, TypedSizeAppliesOnEnterOnly) {
    doc::ParagraphFormat heading;
    heading.role = {doc::Role::Kind::Heading, 1};
    open({styled("Title", {}, heading)});
    EXPECT_EQ(probe("ribbon.font_size").label, "20");  // the heading's own size, as Grow steps from
    click("ribbon.font_size");
    // Selects the shown 20 first, so that the typed text replaces it instead of being added to it.
    harness.key(ui::Key::A, ui::Mods::Ctrl, scene);
    harness.type("10,5", scene);
    EXPECT_EQ(ribbon.size_text, "10,5");
    harness.key(ui::Key::Enter, ui::Mods::None, scene);
    // The comma is read as a decimal point, so "10,5" arrives as 10.5.
    EXPECT_EQ(last_command(), Command(command::Style{change::Size{10.5f}}));
    EXPECT_FALSE(ribbon.size_text);
    // The size command from the first half would otherwise hide whether clicking away pushed
    // something.
    actions.clear();
    click("ribbon.font_size");
    harness.type("abc", scene);
    click("ribbon.group_clipboard");
    EXPECT_TRUE(actions.empty());
    // The label is back to the paragraph's own size; it never became 10.5 because the earlier
    // command was not applied to the document.
    EXPECT_EQ(probe("ribbon.font_size").label, "20");
}

// The main button applies a remembered colour, the arrow beside it opens the palette. Before any
// pick the remembered colours are C00000 for text and FFFF00 for the highlight.
TEST_F(RibbonFrames, TextColourAppliesTheLastPickedColour) {
    open({doc::Paragraph::plain("Hello")});
    click("ribbon.text_color");
    EXPECT_EQ(last_command(), Command(command::Style{change::Color{doc::Rgb{0xC0, 0, 0}}}));
    click("ribbon.highlight");
    EXPECT_EQ(last_command(), Command(command::Style{change::Highlight{doc::Rgb{0xFF, 0xFF, 0}}}));
    click("ribbon.text_color_menu");
    // Swatch ids are the colour in six upper-case hex digits, so Rgb{0, 0x70, 0xC0} is 0070C0. A
    // pick both sends the colour and becomes the new remembered one.
    click("ribbon.swatch.0070C0");
    EXPECT_EQ(last_command(), Command(command::Style{change::Color{doc::Rgb{0, 0x70, 0xC0}}}));
    EXPECT_EQ(ribbon.text_color, (doc::Rgb{0, 0x70, 0xC0}));
    EXPECT_FALSE(harness.probes().find("ribbon.swatch.0070C0"));  // the pick closed the menu
    click("ribbon.text_color");
    EXPECT_EQ(last_command(), Command(command::Style{change::Color{doc::Rgb{0, 0x70, 0xC0}}}));
    click("ribbon.text_color_menu");
    click("ribbon.text_color_none");
    EXPECT_EQ(last_command(), Command(command::Style{change::Color{std::nullopt}}));
    // Removing the colour sends an empty value but leaves the remembered colour alone, so the main
    // button keeps applying 0070C0.
    EXPECT_EQ(ribbon.text_color, (doc::Rgb{0, 0x70, 0xC0}));
}

// The mark follows the colour of the text at the caret, not the button's remembered colour: C00000
// is what the button would apply here, and it stays unmarked.
TEST_F(RibbonFrames, TheCaretsColourIsMarkedInThePalette) {
    doc::RunStyle red;
    red.color = doc::Rgb{0xFF, 0, 0};
    open({styled("Hello", red)});
    click("ribbon.text_color_menu");
    EXPECT_TRUE(probe("ribbon.swatch.FF0000").selected);
    EXPECT_EQ(probe("ribbon.swatch.FF0000").label, "#FF0000");
    EXPECT_FALSE(probe("ribbon.swatch.C00000").selected);
}

// The list is passed by pointer because a null list and an empty one mean different things: null
// is a list still loading, empty is a finished one without families.
TEST_F(RibbonFrames, AMissingFamilyIsSlantedWithItsTooltip) {
    const std::vector<std::string> installed{"Noto Sans", "Noto Serif"};
    const doc::Symbol missing("Nowhere Sans");
    const FamilyLook look = family_look(i18n, missing, &installed);
    EXPECT_EQ(look.caption, "Nowhere Sans");
    EXPECT_TRUE(look.missing);
    EXPECT_EQ(look.tooltip, "Nowhere Sans is not installed on this computer; a similar font is shown");
    // While the list is loading no family can be called missing, so the tooltip falls back to the
    // plain one and the caption is not slanted for a moment at start.
    const FamilyLook loading = family_look(i18n, missing, nullptr);
    EXPECT_FALSE(loading.missing);
    EXPECT_EQ(loading.tooltip, "Font");
    EXPECT_FALSE(family_look(i18n, doc::Symbol("Noto Serif"), &installed).missing);
    // A loaded but empty list does make every named family missing.
    const std::vector<std::string> none;
    EXPECT_TRUE(family_look(i18n, missing, &none).missing);
    EXPECT_EQ(family_look(i18n, std::nullopt, &installed).caption, "Default font");
}

// Both tiles stand for the heading role, so the role alone cannot choose between them; the level
// has to match as well.
TEST_F(RibbonFrames, StyleTilesSelectByRoleAndHeadingLevel) {
    doc::ParagraphFormat heading;
    heading.role = {doc::Role::Kind::Heading, 2};
    open({styled("Title", {}, heading)});
    EXPECT_TRUE(probe("ribbon.style_heading2").selected);
    EXPECT_FALSE(probe("ribbon.style_heading1").selected);
    click("ribbon.style_heading1");
    EXPECT_EQ(last_command(), Command(command::SetRole{{doc::Role::Kind::Heading, 1}}));
}

// The editor is made read-only after opening, so the scene must settle again before the probes
// show it. The format painter stays enabled, as does the zoom on the View tab.
TEST_F(RibbonFrames, AReadOnlyDocumentGreysFontParagraphAndStyles) {
    open({doc::Paragraph::plain("Hello")});
    editor->set_editable(false);
    harness.settle(scene);
    for (const char* id : {"ribbon.bold", "ribbon.font_family", "ribbon.font_size", "ribbon.bullets",
                           "ribbon.align_left", "ribbon.style_normal", "ribbon.clear_formatting"})
        EXPECT_FALSE(probe(id).enabled) << id;
    EXPECT_TRUE(probe("ribbon.format_painter").enabled);
    ribbon.tab = RibbonTab::View;
    harness.settle(scene);
    EXPECT_TRUE(probe("ribbon.zoom_100").enabled);
}

TEST_F(RibbonFrames, PageWidthTwiceReturnsToNoFitAndZoomStepsClamp) {
    ribbon.tab = RibbonTab::View;
    open({doc::Paragraph::plain("Hello")});
    // Web layout is switched on first to show that choosing a page fit turns it off again.
    editor->set_web_layout(true);
    click("ribbon.zoom_fit_width");
    EXPECT_EQ(editor->zoom_fit(), rich::ZoomFit::PageWidth);
    EXPECT_FALSE(editor->web_layout());
    click("ribbon.zoom_fit_width");
    EXPECT_EQ(editor->zoom_fit(), rich::ZoomFit::None);
    // A step from 2.8 is cut off at the upper bound of 3. A fixed step of 0.1 would end at 2.9 and
    // fail the check.
    editor->set_zoom(2.8f);
    click("ribbon.zoom_in");
    EXPECT_FLOAT_EQ(editor->zoom(), 3.0f);
    EXPECT_FALSE(probe("ribbon.zoom_100").selected);
    click("ribbon.zoom_100");
    EXPECT_TRUE(probe("ribbon.zoom_100").selected);
    click("ribbon.view_web");
    EXPECT_TRUE(editor->web_layout());
    EXPECT_TRUE(actions.empty());  // view settings are set, not asked for
}

TEST_F(RibbonFrames, ReviewShowsTheDownloadAndAsksForTheRest) {
    ribbon.tab = RibbonTab::Review;
    spell.languages = {{"uz", "O\u02BBzbekcha", true, true}, {"ru", "Русский", false, true}};
    spell.current = "uz";
    spell.status = spell::SpellStatus::downloading(0.426f);
    open({doc::Paragraph::plain("Hello")});
    EXPECT_EQ(probe("ribbon.spell_status").label, "Downloading 43%");
    EXPECT_EQ(probe("ribbon.spell_language").label, "O\u02BBzbekcha");
    EXPECT_FALSE(probe("ribbon.comments_count").enabled);
    click("ribbon.check_spelling");
    click("ribbon.find_replace");
    click("ribbon.word_count");
    // Three clicks must give exactly three actions in the order of the clicks; a control that
    // pushed on more than one frame would raise the count.
    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(actions[0], RibbonAction(action::ToggleSpelling{true}));
    EXPECT_EQ(actions[1], RibbonAction(action::Screen{ScreenAction::Replace}));
    EXPECT_EQ(actions[2], RibbonAction(action::WordCount{}));
}

// The grid turns a pointer position into a table size, and the picker turns an entry into text and
// a recent symbol.
TEST_F(RibbonFrames, InsertTakesATableFromTheGridAndSymbolsFromThePicker) {
    ribbon.tab = RibbonTab::Insert;
    open({doc::Paragraph::plain("Hello")});
    click("ribbon.table");
    // Copied, not held by reference, because the position is needed again after further frames
    // have been drawn.
    const ui::ProbeRect grid = probe("ribbon.table_grid").rect;
    // The horizontal offset takes the columns and the vertical one the rows, while the caption and
    // the command name rows first: 4 across and 3 down is 3 × 4. Hovering alone must already
    // update the caption.
    harness.move_mouse(ImVec2(grid.x0 + grid_offset(4), grid.y0 + grid_offset(3)), scene);
    EXPECT_EQ(probe("ribbon.table_caption").label, "3 \u00D7 4 table");
    harness.click_at(ImVec2(grid.x0 + grid_offset(4), grid.y0 + grid_offset(3)), scene);
    EXPECT_EQ(last_command(), Command(command::InsertTable{3, 4}));
    // click_at goes to the harness directly, so the extra frame that the fixture's click adds is
    // drawn here by hand.
    harness.frame(scene);
    EXPECT_FALSE(harness.probes().find("ribbon.table_grid"));
    click("ribbon.special_characters");
    // The id is the group's key without its "editor." prefix, then the index within the group from
    // zero; 29 is the last of the 30 letters.
    click("ribbon.symbol.symbols_letters.29");
    EXPECT_EQ(last_command(), Command(command::InsertText{"\u2116"}));
    EXPECT_EQ(ribbon.recent_symbols, std::vector<std::string>{"\u2116"});
    // The picker stays open and now shows the recent row.
    harness.frame(scene);
    EXPECT_EQ(probe("ribbon.symbol.symbols_recent.0").label, "\u2116");
}

// At a width of 1000 the tiles sit in a menu. Opening it must push nothing, which the count of one
// action checks, and the quote role carries level 0 because levels belong to headings.
TEST_F(RibbonFrames, CompactStylesOpenAMenuThatOneTileCloses) {
    open({doc::Paragraph::plain("Hello")}, 1000);
    click("ribbon.styles");
    ASSERT_TRUE(harness.probes().find("ribbon.style_quote"));
    click("ribbon.style_quote");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0], RibbonAction(Command(command::SetRole{{doc::Role::Kind::Quote, 0}})));
    EXPECT_FALSE(harness.probes().find("ribbon.style_quote"));
}

TEST_F(RibbonFrames, InsertGroupsFollowTheCaretsStory) {
    ribbon.tab = RibbonTab::Insert;
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Hello")});
    // The table goes to the front so that it is block 0, the block the cell caret below refers to.
    document.blocks.insert(document.blocks.begin(), doc::Table::grid(2, 2));
    editor.emplace(std::move(document), 1);
    editor->set_caret(story::Cell{0, 0, 0}, {0, 0});
    harness.settle(scene);
    EXPECT_TRUE(harness.probes().find("ribbon.tab_table"));
    // Inside a cell the controls that insert whole blocks are off, while footnotes and page
    // numbers remain. Inside a note the footnote button goes off too, and special characters stay
    // on.
    for (const char* id : {"ribbon.table", "ribbon.image", "ribbon.page_break", "ribbon.horizontal_line"})
        EXPECT_FALSE(probe(id).enabled) << id;
    EXPECT_TRUE(probe("ribbon.footnote").enabled);
    EXPECT_TRUE(probe("ribbon.page_number").enabled);
    editor->set_caret(story::Note{0}, {0, 0});
    harness.settle(scene);
    EXPECT_FALSE(probe("ribbon.footnote").enabled);
    EXPECT_FALSE(probe("ribbon.table").enabled);
    EXPECT_TRUE(probe("ribbon.special_characters").enabled);
}

// The table tab is left out because the caret is not in a table. The actions of the first frames
// are cleared by open(), so Home is drawn again in the loop.
TEST_F(RibbonFrames, AFrameWithoutClicksAsksForNothing) {
    open({doc::Paragraph::plain("Hello")});
    for (const RibbonTab tab : {RibbonTab::Home, RibbonTab::Insert, RibbonTab::Review, RibbonTab::View}) {
        ribbon.tab = tab;
        harness.settle(scene);
    }
    EXPECT_TRUE(actions.empty());
}

// A command without a binding gets the bare caption, with no empty parentheses after it.
TEST(BarTip, NamesTheBindingInParentheses) {
    const i18n::I18n en("en");
    EXPECT_EQ(Bar::tip(en, "editor.bold", shortcuts::shortcut_for(rich::command::ToggleBold{})), "Bold (Ctrl+B)");
    EXPECT_EQ(Bar::tip(en, "editor.line_spacing", std::nullopt), "Line spacing");
}

} // namespace
} // namespace app::editor::ribbon

namespace app::editor::ribbon {
namespace {

namespace command = rich::command;

// One menu button drawn alone with a Bar, as the Layout tab and the Home tab's paragraph row draw them.
class MenuFrames : public ::testing::Test {
protected:
    using Draw = std::function<void(ui::Ui&, Bar&)>;
    // The draw function is set before any frame runs, since calling an empty std::function throws.
    // Tests pass lambdas that capture their locals by reference, so those locals must live as long
    // as frames are drawn with them.
    void show(Draw next) {
        draw = std::move(next);
        harness.settle(scene);
        actions.clear();
    }
    void click(std::string_view id) {
        harness.click(id, scene);
        harness.frame(scene);
    }
    // Returns null for a control the last frame did not draw, without failing the test; that is
    // how the tests see that a menu has closed.
    const ui::Probe* find(std::string_view id) const { return harness.probes().find(id); }
    // Looks at the very last action alone, unlike a search through the list: if that action is
    // anything but a section setup, the result is empty.
    std::optional<doc::PageSetup> last_setup() const {
        if (actions.empty())
            return std::nullopt;
        const auto* c = std::get_if<Command>(&actions.back());
        const auto* setup = c ? std::get_if<command::SectionSetup>(c) : nullptr;
        return setup ? std::optional(setup->setup) : std::nullopt;
    }

    i18n::I18n i18n{"en"};
    Draw draw;
    std::vector<RibbonAction> actions;
    testing::UiHarness harness;
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1240, 820));
        ImGui::Begin("scene", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        // A new Bar for each frame starts with no actions, so adding its list after the drawing
        // never adds an action twice.
        Bar bar{{}, i18n, false};
        draw(ui, bar);
        actions.insert(actions.end(), bar.actions.begin(), bar.actions.end());
        ImGui::End();
    };
};

// The left margin and header distance get unusual values so that a menu which rebuilt the setup,
// instead of changing a copy, would show up in the checks.
doc::PageSetup page_of(float width, float height) {
    doc::PageSetup setup;
    setup.width = width, setup.height = height;
    setup.margin_left = 50, setup.header_distance = 20;
    return setup;
}

// Paper is matched with the sides either way round: 792 by 612 is Letter lying down. Choosing A4
// then gives 841.89 by 595.28, still lying down, although the label always names the upright size.
TEST_F(MenuFrames, PaperKeepsTheOrientationAndTheMargins) {
    const doc::PageSetup letter = page_of(792, 612);
    show([&](ui::Ui& ui, Bar& bar) { paper_menu(ui, bar, letter); });
    click("ribbon.paper_size");
    EXPECT_TRUE(find("ribbon.paper.1")->selected);
    EXPECT_EQ(find("ribbon.paper.0")->label, "A4   21 \u00D7 29.7 cm");
    click("ribbon.paper.0");
    const auto setup = last_setup();
    ASSERT_TRUE(setup);
    EXPECT_FLOAT_EQ(setup->width, 841.8898f);
    EXPECT_FLOAT_EQ(setup->height, 595.27563f);
    EXPECT_EQ(setup->margin_left, 50);
    EXPECT_FALSE(find("ribbon.paper.0"));  // a choice closes the menu
    // Close to A4 but about 5 points too wide and 3 too high, which is too far off to be marked as
    // that paper.
    const doc::PageSetup odd = page_of(600, 845);
    show([&](ui::Ui& ui, Bar& bar) { paper_menu(ui, bar, odd); });
    click("ribbon.paper_size");
    for (const char* id : {"ribbon.paper.0", "ribbon.paper.1", "ribbon.paper.2", "ribbon.paper.3"})
        EXPECT_FALSE(find(id)->selected) << id;
}

TEST_F(MenuFrames, MarginPresetsKeepDistancesAndEndWithCustomMargins) {
    doc::PageSetup official = page_of(595.27563f, 841.8898f);
    // Applying the preset replaces the margins from page_of, including the left one, so the page
    // matches entry 4 exactly.
    official = dialogs::margin_presets()[4].apply(official);
    show([&](ui::Ui& ui, Bar& bar) { margins_menu(ui, bar, official); });
    click("ribbon.margins");
    EXPECT_TRUE(find("ribbon.margins.4")->selected);
    EXPECT_FALSE(find("ribbon.margins.0")->selected);
    click("ribbon.margins.1");
    const auto setup = last_setup();
    ASSERT_TRUE(setup);
    // The preset's 1.27 cm is 36 points; the header distance and the paper width come through from
    // the old setup.
    EXPECT_FLOAT_EQ(setup->margin_top, 36);
    EXPECT_EQ(setup->header_distance, 20);
    EXPECT_FLOAT_EQ(setup->width, 595.27563f);
    click("ribbon.margins");
    click("ribbon.custom_margins");
    // The last entry asks for the dialog with an action of its own instead of sending a setup.
    EXPECT_EQ(actions.back(), RibbonAction(action::PageSetup{}));
}

// Equal sides count as portrait. Turning swaps the sides, so a square page gives an equal setup,
// which is still sent.
TEST_F(MenuFrames, ASquarePageIsPortraitAndTurnsIntoItself) {
    const doc::PageSetup square = page_of(500, 500);
    show([&](ui::Ui& ui, Bar& bar) { orientation_menu(ui, bar, square); });
    click("ribbon.orientation");
    EXPECT_TRUE(find("ribbon.portrait")->selected);
    click("ribbon.landscape");
    EXPECT_EQ(last_setup(), square);
    const doc::PageSetup a4 = page_of(595, 842);
    show([&](ui::Ui& ui, Bar& bar) { orientation_menu(ui, bar, a4); });
    click("ribbon.orientation");
    click("ribbon.landscape");
    EXPECT_EQ(last_setup()->width, 842);
    EXPECT_EQ(last_setup()->margin_left, 50);  // margins stay where they were
}

TEST_F(MenuFrames, SpacingMarksTheNearestFactorAndOffersTheOtherSpace) {
    doc::ParagraphFormat format;
    format.line_spacing = 1.155f;
    format.space_before = 6;
    // spacing_menu draws just the entries, so the test supplies the button and the popup around
    // them. end_menu is called only when begin_menu returned true.
    show([&](ui::Ui& ui, Bar& bar) {
        const bool open = small(ui, "ribbon.line_spacing", "x", "", false);
        if (parts::begin_menu(ui, "spacing", open)) {
            spacing_menu(ui, bar, format);
            parts::end_menu();
        }
    });
    click("ribbon.line_spacing");
    EXPECT_TRUE(find("ribbon.spacing_1.15")->selected);
    EXPECT_EQ(find("ribbon.space_before")->label, "Remove space before paragraph");
    EXPECT_EQ(find("ribbon.space_after")->label, "Add space after paragraph");
    click("ribbon.space_before");
    EXPECT_EQ(actions.back(), RibbonAction(Command(command::SpaceBefore{0.0f})));
    // The lambda holds the format by reference, so the next frame draws the new value without
    // another show().
    format.line_spacing = 1.17f;
    click("ribbon.line_spacing");
    for (const char* id : {"ribbon.spacing_1", "ribbon.spacing_1.15", "ribbon.spacing_1.5"})
        EXPECT_FALSE(find(id)->selected) << id;
    click("ribbon.spacing_2");
    EXPECT_EQ(actions.back(), RibbonAction(Command(command::LineSpacing{2.0f})));
}

} // namespace
} // namespace app::editor::ribbon

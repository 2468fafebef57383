// The sheet editor's window frames without a window: the grid painted into
// ImGui's draw lists, the pointer, keys and clipboard through ImGui's input.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/sheet_editor/canvas.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "tests/app/support/test_ctx.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::sheet_editor {
namespace {

using core::workbook::CellValue;
using core::workbook::style::CellAlign;
using core::workbook::style::CellFormat;
using core::workbook::style::Rgb;
using grid::CellText;
using grid::Rect;
using ui::Key;
using ui::Mods;
using testing::drawn_in;

// For references written out in the tests: one that does not parse would dereference an empty
// optional.
CellRef at(std::string_view a1) { return *CellRef::parse(a1); }

TEST(SheetPaint, CellTextsAlignFitAndRunOn) {
    grid::Colors light = grid::Colors::of(theme::visuals(false));
    grid::Colors dark = grid::Colors::of(theme::visuals(true));
    // Every character 8 px wide, lines 13 px high.
    const grid::Measure measure{[](std::string_view text, bool) { return 8.0f * float(text.size()); }, 13};
    const Rect clip{{0, 0}, {1000, 1000}};
    const Rect cell{{100, 48}, {164, 72}};
    // Lays out one cell with defaults for what a case does not vary. The rectangle repeats the
    // value of cell because a default argument cannot use a local variable. runs_to is the x up to
    // which text may spill over empty neighbours; 164 is the cell's own right edge, so no spill.
    const auto layout = [&](CellFormat format, CellValue::Kind kind, std::string text, Rect r = {{100, 48}, {164, 72}},
                            float runs_to = 164, const grid::Colors* colors = nullptr) {
        return grid::cell_text({&format, kind, std::move(text), r, runs_to, clip}, colors ? *colors : light, measure);
    };
    const CellFormat plain;

    // A number wider than 64 − 8 px: as many signs as fit in 56 px, right-aligned.
    CellText wide = layout(plain, CellValue::Kind::Number, "1234567890");
    EXPECT_EQ(wide.text, "#######");
    EXPECT_FLOAT_EQ(wide.at.x, 164 - 4 - 56);
    // A cell 6 px wide has no room left after the 4 px of padding on each side, yet one sign is
    // still drawn, so the number does not vanish without a trace.
    EXPECT_EQ(layout(plain, CellValue::Kind::Number, "12345", {{100, 48}, {106, 72}}).text, "#");
    EXPECT_EQ(layout(plain, CellValue::Kind::Number, "42").text, "42");

    CellFormat red_font;
    red_font.font_color = Rgb{0, 0, 255};
    const CellText error = layout(red_font, CellValue::Kind::Error, "#DIV/0!");
    // The error colour takes precedence over the font colour of the cell. Seven characters measure
    // 56 px, so centring on the cell's middle at 132 starts the text at 132 − 28 = 104.
    EXPECT_EQ(error.colour, grid::error_text);
    EXPECT_FLOAT_EQ(error.at.x, 132 - 28);

    // Left text runs on to the last empty neighbour and is cut 1 px before the next filled cell.
    const CellText long_text = layout(plain, CellValue::Kind::Text, "a long heading", cell, 292);
    EXPECT_FLOAT_EQ(long_text.at.x, 104);
    // The clip lies 1 px inside the area on all sides, which keeps the gridlines free: 100 to 292
    // becomes 101 to 291.
    EXPECT_EQ(long_text.clip, (Rect{{101, 49}, {291, 71}}));
    CellFormat centred;
    centred.align = CellAlign::Center;
    // Centred text does not spill even though runs_to allows it; its clip ends at the cell's own
    // edge, 164 − 1.
    EXPECT_EQ(layout(centred, CellValue::Kind::Text, "a long heading", cell, 292).clip, (Rect{{101, 49}, {163, 71}}));

    // Text in the bottom 24 px of a tall row.
    EXPECT_FLOAT_EQ(layout(plain, CellValue::Kind::Text, "x", {{100, 48}, {164, 108}}).at.y, 108 - (24 + 13) / 2.0f);

    struct Colour {
        std::optional<Rgb> font, fill;
        const grid::Colors* theme;
        ui::Premultiplied want;
    };
    const ui::Premultiplied black{0, 0, 0, 255}, white{255, 255, 255, 255};
    // A black font without a fill gives way to the theme's text colour, as it could not be read on
    // a dark background; on a white fill it stays black. With a fill but no font colour the text
    // is white or black, whichever stands out: white on dark blue, black on yellow.
    for (const Colour& c : {Colour{Rgb{0, 0, 0}, std::nullopt, &dark, dark.text},
                            Colour{Rgb{0, 0, 0}, Rgb{255, 255, 255}, &dark, black},
                            Colour{std::nullopt, Rgb{0, 0, 128}, &light, white},
                            Colour{std::nullopt, Rgb{255, 255, 0}, &light, black},
                            Colour{std::nullopt, std::nullopt, &light, light.text}}) {
        CellFormat f;
        f.font_color = c.font;
        f.fill = c.fill;
        EXPECT_EQ(layout(f, CellValue::Kind::Text, "t", cell, 164, c.theme).colour, c.want);
    }
    // A value the engine did not compute takes the mark's colour over the cell's own; an error stays red.
    EXPECT_EQ(grid::cell_text({&red_font, CellValue::Kind::Number, "5", cell, 164, clip, true}, light, measure).colour,
              grid::stale_mark);
    EXPECT_EQ(grid::cell_text({&red_font, CellValue::Kind::Error, "#NAME?", cell, 164, clip, true}, light, measure).colour,
              grid::error_text);
}

// Drives a whole SheetEditor frame by frame. Tests act through simulated input or set the editor's
// state directly, draw a frame, and then read the workbook, the editor or the probes, which record
// the rectangle, label and selected state of what was drawn.
class SheetWindow : public ::testing::Test {
protected:
    SheetWindow() : harness(ImVec2(1000, 700)) {
        editor = SheetEditor::from_template(Template::Blank, test.ctx);
        // The window fills the harness's display exactly and has no title bar. The lambda captures
        // this, so the scene must not outlive the fixture.
        scene = [this](ui::Ui& ui) {
            ImGui::SetNextWindowPos({0, 0});
            ImGui::SetNextWindowSize({1000, 700});
            ImGui::Begin("sheet", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
            editor.show(ui, test.ctx);
            ImGui::End();
        };
        // Frames are drawn before the test body starts, because some tests look up probes as their
        // first step.
        harness.settle(scene);
    }
    // Writes to the workbook directly, without going through an edit in the window. The revision
    // has to be raised by hand so that whatever the editor keeps per revision is made anew. No
    // frame is drawn here: a test that reads probes draws one first.
    void set(std::string_view a1, std::string_view text) {
        ASSERT_TRUE(editor.workbook->set_input(0, at(a1), text));
        ++editor.revision;
    }
    // Gives what was entered, such as a formula, while shown() below gives the displayed result. A
    // cell that does not exist and one that is empty both read as an empty string.
    std::string input(std::string_view a1, std::size_t sheet = 0) const {
        const auto* cell = editor.workbook->sheets.at(sheet).cell(at(a1));
        return cell ? cell->input() : std::string();
    }
    std::string shown(std::string_view a1) const { return editor.workbook->sheets[0].display(at(a1)); }
    // A missing id fails the test but does not stop it. The static empty probe gives the reference
    // something to refer to in that case.
    const ui::Probe& probe(std::string_view id) {
        const ui::Probe* p = harness.probes().find(id);
        EXPECT_NE(p, nullptr) << id;
        static const ui::Probe none;
        return p ? *p : none;
    }
    ImVec2 centre(std::string_view id) {
        const auto& r = probe(id).rect;
        return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    }
    // Enough frames that the next click is not read as the second of a double-click.
    void idle() {
        for (int i = 0; i < 30; ++i)
            harness.frame(scene);
    }
    // The idle frames keep two clicks in a row apart. Tests that want a double-click call
    // harness.click twice instead.
    void click(std::string_view id) {
        harness.click(id, scene);
        idle();
    }
    void key(Key k, Mods mods = Mods::None) { harness.key(k, mods, scene); }
    // Press, movement and release fall in separate frames, as ImGui compares the mouse state from
    // one frame to the next. The pointer moves in three equal steps, for instance 10, 20 and 30
    // for a distance of 30, so a resize is seen several times before the release commits it.
    void drag(ImVec2 from, ImVec2 to) {
        ImGuiIO& io = ImGui::GetIO();
        harness.move_mouse(from, scene);
        io.MouseDown[0] = true;
        harness.frame(scene);
        for (int step = 1; step <= 3; ++step)
            harness.move_mouse({from.x + (to.x - from.x) * float(step) / 3, from.y + (to.y - from.y) * float(step) / 3},
                               scene);
        io.MouseDown[0] = false;
        harness.frame(scene);
        idle();
    }
    CellRange selected() const { return editor.selection.range(); }

    // Members are destroyed in reverse order, so the scene and the editor go before the harness
    // and the context they were used with.
    testing::TestCtx test;
    testing::UiHarness harness;
    SheetEditor editor;
    testing::UiHarness::Scene scene;
};

TEST_F(SheetWindow, TypedFormulasCommitWithEnterAndEditsOpenAndCancel) {
    for (int row = 1; row <= 10; ++row)
        set("A" + std::to_string(row), std::to_string(row));
    click("sheet.cell.B2");
    EXPECT_EQ(selected(), *CellRange::parse("B2"));
    // Typing stops in the middle of the formula to show that the text so far is held in editing,
    // while the workbook keeps the old, empty cell until Enter.
    harness.type("=SUM(", scene);
    EXPECT_EQ(editor.editing, "=SUM(");
    EXPECT_EQ(input("B2"), "");
    harness.type("A1:A10)", scene);
    key(Key::Enter);
    // The rows set above hold 1 to 10, whose sum is 55.
    EXPECT_EQ(shown("B2"), "55");
    EXPECT_EQ(selected(), *CellRange::parse("B3"));
    EXPECT_FALSE(editor.editing);

    // A double-click shows the formula in the cell; Escape leaves it as it was.
    harness.click("sheet.cell.B2", scene);
    // No idle frames between these two clicks, so they count as a double-click.
    harness.click("sheet.cell.B2", scene);
    EXPECT_EQ(editor.editing, "=SUM(A1:A10)");
    EXPECT_EQ(probe("sheet.cell_edit").label, "=SUM(A1:A10)");
    harness.type("+1", scene);
    key(Key::Escape);
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(input("B2"), "=SUM(A1:A10)");
    idle();

    // Ctrl+Z inside an open edit does nothing; after Enter it undoes the edit.
    key(Key::F2);
    ASSERT_TRUE(editor.editing);
    key(Key::Z, Mods::Ctrl);
    EXPECT_EQ(input("B2"), "=SUM(A1:A10)");
    EXPECT_TRUE(editor.editing);
    key(Key::Escape);
    idle();
    key(Key::Delete);
    EXPECT_EQ(input("B2"), "");
    key(Key::Z, Mods::Ctrl);
    EXPECT_EQ(input("B2"), "=SUM(A1:A10)");
    key(Key::Y, Mods::Ctrl);
    EXPECT_EQ(input("B2"), "");
    key(Key::Z, Mods::Ctrl);
    // Ctrl+Shift+Z is a second way to redo, next to Ctrl+Y. The undo just before it gives it
    // something to redo.
    key(Key::Z, Mods::Ctrl | Mods::Shift);
    EXPECT_EQ(input("B2"), "");

    // Enter with no edit moves on; Shift+Enter back up.
    editor.selection = {at("C2"), at("C2")};
    harness.frame(scene);
    key(Key::Enter);
    EXPECT_EQ(selected(), *CellRange::parse("C3"));
    key(Key::Enter, Mods::Shift);
    EXPECT_EQ(selected(), *CellRange::parse("C2"));
    // Arrows with Shift extend from the anchor; a plain one collapses.
    for (int i = 0; i < 3; ++i)
        key(Key::Down, Mods::Shift);
    EXPECT_EQ(selected(), *CellRange::parse("C2:C5"));
    key(Key::Right);
    // The plain arrow starts from the anchor C2 and not from the far end C5, which would have led
    // to D5.
    EXPECT_EQ(selected(), *CellRange::parse("D2"));
}

TEST_F(SheetWindow, DraggingAColumnEdgeResizesAsOneUndoStep) {
    const auto& header = probe("sheet.column.C").rect;
    const float edge = header.x1;
    const float y = (header.y0 + header.y1) / 2;
    // The press lands 1 px inside C's right edge and the release 40 px left of C's start. The
    // width would be negative, so it stops at the minimum of 1 character, and column B, which the
    // pointer crossed, keeps its size.
    drag({edge - 1, y}, {header.x0 - 40, y});
    const auto& sheet = editor.workbook->sheets[0];
    ASSERT_TRUE(sheet.column_width(2));
    EXPECT_FLOAT_EQ(*sheet.column_width(2), 1);
    EXPECT_FALSE(sheet.column_width(1));
    key(Key::Z, Mods::Ctrl);
    // Undo may leave the column without a width of its own, in which case the sheet's default
    // counts.
    EXPECT_FLOAT_EQ(editor.workbook->sheets[0].column_width(2).value_or(editor.workbook->sheets[0].default_column_width),
                    8.43f);

    // Whole columns B:D selected: the release sizes all three.
    click("sheet.column.B");
    harness.frame(scene);
    // Shift is held for this click alone, which extends the selection from B to D. It is released
    // before the idle frames so that the drag below is a plain one.
    ImGui::GetIO().KeyShift = true;
    harness.click("sheet.column.D", scene);
    ImGui::GetIO().KeyShift = false;
    idle();
    // Whole columns are selected as the rows of the grid laid out, 0 to 199 on this small sheet.
    EXPECT_EQ(selected(), (CellRange{{0, 1}, {199, 3}}));
    const auto& c = probe("sheet.column.C").rect;
    // From 1 px inside the edge to 69 px past it is a movement of 70 px, at 7 px a character 10
    // characters more.
    drag({c.x1 - 1, y}, {c.x1 + 69, y});
    for (std::uint32_t column : {1u, 2u, 3u})
        EXPECT_NEAR(editor.workbook->sheets[0].column_width(column).value_or(0), 8.43 + 10, 0.2) << column;
}

TEST_F(SheetWindow, ClipboardCopiesCellsAndPastesOtherProgramsTextAsTyped) {
    set("A1", "1");
    set("B2", "=A1+1");
    set("C2", "3");
    set("B3", "4");
    set("C3", "5");
    editor.selection = {at("B2"), at("C3")};
    harness.frame(scene);
    key(Key::C, Mods::Ctrl);
    // The clipboard text carries displayed values, 2 for =A1+1, with tabs between columns and a
    // newline after each row.
    EXPECT_EQ(harness.platform().clipboard_text, "2\t3\n4\t5\n");
    editor.selection = {at("D5"), at("D5")};
    harness.frame(scene);
    key(Key::V, Mods::Ctrl);
    // Pasted within the editor, the cell comes with its formula and not the text 2. From B2 to D5
    // is two columns and three rows, so A1 becomes C4.
    EXPECT_EQ(input("D5"), "=C4+1");
    EXPECT_EQ(selected(), *CellRange::parse("D5:E6"));

    // Text from elsewhere is typed input, formulas too. A function that would reach
    // outside the workbook does not exist: the paste is refused whole and shown.
    editor.selection = {at("A10"), at("A10")};
    // The first text begins with =2*3, which is valid by itself. That A10 stays empty shows that
    // one refused cell holds back the rest of the paste.
    for (const char* outside : {"=2*3\t=WEBSERVICE(\"http://127.0.0.1/\")\r\n", "=DDE(\"cmd\";\"x\")\n",
                                "=HYPERLINK(\"http://127.0.0.1/\")\n"}) {
        harness.platform().clipboard_text = outside;
        harness.frame(scene);
        key(Key::V, Mods::Ctrl);
        EXPECT_EQ(input("A10"), "") << outside;
    }
    // One message for each of the three refused pastes.
    EXPECT_EQ(test.ctx.toasts.list().size(), 3u);
    harness.platform().clipboard_text = "=2*3\t=1/0\r\nTRUE\t'quoted\r\n";
    harness.frame(scene);
    key(Key::V, Mods::Ctrl);
    EXPECT_EQ(shown("A10"), "6");
    // A formula that computes to an error is accepted and stored with its error value, unlike one
    // that names an unknown function.
    EXPECT_EQ(editor.workbook->sheets[0].cell(at("B10"))->value.kind(), CellValue::Kind::Error);
    EXPECT_EQ(input("A11"), "TRUE");
    EXPECT_EQ(selected(), *CellRange::parse("A10:B11"));
    // The record of the earlier Ctrl+C is gone once text from elsewhere has been pasted, so a
    // later paste cannot bring those cells back.
    EXPECT_FALSE(editor.clip);

    // A cut moves once: the source empties and the record goes.
    editor.selection = {at("B2"), at("C3")};
    harness.frame(scene);
    key(Key::X, Mods::Ctrl);
    editor.selection = {at("G5"), at("G5")};
    harness.frame(scene);
    key(Key::V, Mods::Ctrl);
    // A cut formula shifts like a copied one: B2 to G5 is five columns and three rows, and A1
    // becomes F4.
    EXPECT_EQ(input("G5"), "=F4+1");
    EXPECT_EQ(input("H6"), "5");
    for (auto a1 : {"B2", "C2", "B3", "C3"})
        EXPECT_EQ(input(a1), "") << a1;
    EXPECT_FALSE(editor.clip);
}

TEST_F(SheetWindow, NameBoxJumpsAndTabsRenameAddAndSwitch) {
    set("B3", "x");
    click("sheet.name_box");
    // Selects the reference already in the field, so that the typed text replaces it instead of
    // being added to it.
    key(Key::A, Mods::Ctrl);
    // Spaces, lower case and dollar signs are all accepted; the label checked below shows the
    // plain form, B3.
    harness.type(" $b$3 ", scene);
    key(Key::Enter);
    idle();
    EXPECT_EQ(selected(), *CellRange::parse("B3"));
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(probe("sheet.name_box").label, "B3");

    click("sheet.name_box");
    key(Key::A, Mods::Ctrl);
    harness.type("nowhere", scene);
    key(Key::Enter);
    idle();
    // Text that is no reference leaves the selection where it was.
    EXPECT_EQ(selected(), *CellRange::parse("B3"));

    // A double-click opens the name field; Escape keeps the old name.
    const std::string first = editor.workbook->sheets[0].name;
    harness.click("sheet.tab.0", scene);
    harness.click("sheet.tab.0", scene);
    harness.frame(scene);
    // Stops the test here if the field did not open, as the typing that follows would otherwise go
    // somewhere else.
    ASSERT_NE(harness.probes().find("sheet.tab_rename"), nullptr);
    key(Key::A, Mods::Ctrl);
    harness.type("Renamed", scene);
    key(Key::Escape);
    idle();
    EXPECT_EQ(editor.workbook->sheets[0].name, first);
    EXPECT_FALSE(editor.renaming);
    // Enter applies.
    harness.click("sheet.tab.0", scene);
    harness.click("sheet.tab.0", scene);
    harness.frame(scene);
    key(Key::A, Mods::Ctrl);
    harness.type("Costs", scene);
    key(Key::Enter);
    idle();
    EXPECT_EQ(editor.workbook->sheets[0].name, "Costs");
    // The selection stood at B3 before the tab was clicked and renamed; it is now back at A1.
    EXPECT_EQ(selected(), *CellRange::parse("A1"));

    click("sheet.add_sheet");
    ASSERT_EQ(editor.workbook->sheets.size(), 2u);
    EXPECT_EQ(editor.workbook->sheets[1].name, "Sheet2");
    EXPECT_EQ(editor.active, 1u);
    click("sheet.tab.0");
    EXPECT_EQ(editor.active, 0u);
}

TEST_F(SheetWindow, AJumpOrAClickRevealsItsCellAndTypingGoesThere) {
    // Far past the laid-out grid of an empty sheet.
    click("sheet.name_box");
    key(Key::A, Mods::Ctrl);
    harness.type("AZ900", scene);
    key(Key::Enter);
    idle();
    EXPECT_EQ(selected(), *CellRange::parse("AZ900"));
    // Cells scrolled out of view have no probe, so finding this one shows that the grid has grown
    // past its 200 by 26 minimum and has scrolled there.
    ASSERT_NE(harness.probes().find("sheet.cell.AZ900"), nullptr);
    // The digits land in AZ900 without a click on the grid, so after Enter the name box must have
    // given the keyboard back.
    harness.type("424242", scene);
    key(Key::Enter);
    idle();
    EXPECT_EQ(input("AZ900"), "424242");
    EXPECT_FALSE(editor.editing);

    // A cell cut by the grid's right edge: the click selects it and shows it whole.
    editor.selection = {at("A1"), at("A1")};
    // Asks for the grid to scroll to the selection, here back from AZ900 to the top left, before
    // cells near the right edge are looked up.
    editor.reveal = true;
    idle();
    const auto grid_rect = probe("sheet.grid").rect;
    std::string cut;
    // Looks along the third row for the first cell that ends within 20 px of the grid's right edge
    // or beyond it. The column depends on the size of the window, so it is searched for and not
    // written down.
    for (std::uint32_t c = 0; c < 40 && cut.empty(); ++c) {
        const std::string a1 = CellRef{2, c}.a1();
        const ui::Probe* p = harness.probes().find("sheet.cell." + a1);
        if (p && p->rect.x1 >= grid_rect.x1 - 20)
            cut = a1;
    }
    ASSERT_FALSE(cut.empty());
    click("sheet.cell." + cut);
    EXPECT_EQ(selected(), *CellRange::parse(cut));
    harness.type("77", scene);
    key(Key::Enter);
    idle();
    EXPECT_EQ(input(cut), "77");
}

TEST_F(SheetWindow, AQuickClickBringsACutCellWholeIntoView) {
    const auto grid_rect = probe("sheet.grid").rect;
    std::string cut;
    for (std::uint32_t c = 0; c < 40 && cut.empty(); ++c) {
        const ui::Probe* p = harness.probes().find("sheet.cell." + CellRef{2, c}.a1());
        if (p && p->rect.x1 >= grid_rect.x1 - 20)
            cut = CellRef{2, c}.a1();
    }
    ASSERT_FALSE(cut.empty());
    // The probe's rectangle covers the part of the cell that is in view, so a cut cell measures
    // narrower than a whole one.
    const auto width = [&](const std::string& a1) {
        const auto& r = probe("sheet.cell." + a1).rect;
        return r.x1 - r.x0;
    };
    // Every column of the blank sheet is as wide as A.
    const float whole = width("A3");
    // Makes sure the cell really is cut before the click; otherwise the check at the end would
    // pass without any scrolling.
    ASSERT_LT(width(cut), whole - 1);
    // The window draws a frame after the release only when one is asked
    // for, and one more that input leaves it to settle.
    harness.click("sheet.cell." + cut, scene);
    // The fixture's own click would draw 30 idle frames and so hide a repaint that was not asked
    // for. Here one frame follows the release, and further ones only while the last frame raised
    // the counter; the limit of 10 ends the loop if the requests do not stop.
    int asked = harness.platform().repaints;
    harness.frame(scene);
    for (int n = 0; n < 10 && harness.platform().repaints > asked; ++n) {
        asked = harness.platform().repaints;
        harness.frame(scene);
    }
    EXPECT_EQ(selected(), *CellRange::parse(cut));
    EXPECT_NEAR(width(cut), whole, 0.5F) << cut << " is still cut";
}

TEST_F(SheetWindow, EnterShowsTheCommittedValueInItsOwnFrame) {
    click("sheet.cell.B2");
    harness.type("42", scene);
    harness.frame(scene);
    ASSERT_TRUE(editor.editing);
    ImGuiIO& io = ImGui::GetIO();
    // The key is set by hand so that exactly one frame passes between the press and the checks. In
    // that frame B2 must already show the new value and B3 the selection.
    io.KeysDown[static_cast<int>(Key::Enter)] = true;
    harness.frame(scene);
    EXPECT_EQ(probe("sheet.cell.B2").label, "42");
    EXPECT_TRUE(probe("sheet.cell.B3").selected);
    // The key is let go before the idle frames, so it is not held down through them; the selection
    // is then still B3, one step on.
    io.KeysDown[static_cast<int>(Key::Enter)] = false;
    idle();
    EXPECT_EQ(input("B2"), "42");
    EXPECT_FALSE(editor.editing);
    EXPECT_EQ(selected(), *CellRange::parse("B3"));
}

TEST_F(SheetWindow, AMergedRangePaintsAsOneCell) {
    set("A1", "Merged title");
    set("A2", "a");
    editor.workbook->sheets[0].merged.push_back(*CellRange::parse("A1:C1"));
    // The alignment is set on A1 alone, which decides how the text is placed over the whole merged
    // range.
    ASSERT_TRUE(editor.workbook->apply_format(0, *CellRange::parse("A1"),
                                              core::workbook::style::FormatChange{core::workbook::style::FormatChange::Align{CellAlign::Center}}));
    ++editor.revision;
    // Moves the selection away so that its outline and tint do not mix with the colours looked for
    // around A1.
    editor.selection = {at("E5"), at("E5")};
    idle();
    const auto colors = grid::Colors::of(harness.ui().visuals());
    const auto a1 = probe("sheet.cell.A1").rect, b1 = probe("sheet.cell.B1").rect, a2 = probe("sheet.cell.A2").rect;
    // The text is centred on B1, the middle of the range; the range is
    // filled over its inner gridlines from A1's corner, and row 2 is not.
    EXPECT_TRUE(drawn_in(harness.draw_data(), {b1.x0 + 2, b1.y0 + 2, b1.x1 - 2, b1.y1 - 2}, packed(colors.text)));
    // Three columns are about 192 px wide, so the centred title starts well past the first 20 px
    // of A1. Text there would mean it was centred in A1 alone.
    EXPECT_FALSE(drawn_in(harness.draw_data(), {a1.x0 + 2, a1.y0 + 2, a1.x0 + 20, a1.y1 - 2}, packed(colors.text)));
    const ImU32 background = packed(colors.background);
    EXPECT_TRUE(drawn_in(harness.draw_data(), {a1.x0, a1.y0, a1.x0 + 2, a1.y0 + 2}, background));
    EXPECT_FALSE(drawn_in(harness.draw_data(), {a2.x0, a2.y1 - 2, a2.x0 + 2, a2.y1}, background));
}

TEST_F(SheetWindow, FormatBarShowsTheAnchorsFormatAndSizesInOneStep) {
    set("B2", "1.5");
    editor.selection = {at("B2"), at("B2")};
    harness.frame(scene);
    EXPECT_EQ(probe("sheet.number_format").label, test.ctx.t("sheet_editor.format_general"));
    click("sheet.bold");
    EXPECT_TRUE(editor.workbook->format_at(0, at("B2")).bold);
    EXPECT_TRUE(probe("sheet.bold").selected);
    // The shortcut toggles the same format as the button and so takes the bold off again.
    key(Key::B, Mods::Ctrl);
    EXPECT_FALSE(editor.workbook->format_at(0, at("B2")).bold);

    click("sheet.fill_color");
    // The swatch's id ends in its colour as hexadecimal RRGGBB, FF0000 for Rgb{255, 0, 0}. The
    // first click on the button opens the choice, the second picks from it.
    click("sheet.fill_color.swatch.FF0000");
    EXPECT_EQ(editor.workbook->format_at(0, at("B2")).fill, (Rgb{255, 0, 0}));
    click("sheet.fill_color");
    EXPECT_TRUE(probe("sheet.fill_color.swatch.FF0000").selected);
    EXPECT_FALSE(probe("sheet.fill_color.none").selected);
    click("sheet.fill_color.none");
    EXPECT_FALSE(editor.workbook->format_at(0, at("B2")).fill);

    // A code that is none of the presets.
    auto& styles = editor.workbook->styles;
    CellFormat custom;
    custom.number_format = "0.000";
    styles.formats.push_back(custom);
    // A cell refers to its format by the index in styles.formats, so the format just appended is
    // size − 1.
    editor.workbook->sheets[0].cells[at("B2")].style = std::uint32_t(styles.formats.size() - 1);
    harness.frame(scene);
    EXPECT_EQ(probe("sheet.number_format").label, test.ctx.t("sheet_editor.format_custom"));

    const std::size_t steps = editor.history.undo_steps().size();
    const ImVec2 field = centre("sheet.column-width");
    drag(field, {field.x + 30, field.y});
    // The field changes by a tenth of a character for each pixel, so 30 px add 3 characters to
    // column B.
    EXPECT_NEAR(editor.workbook->sheets[0].column_width(1).value_or(0), 8.43 + 3, 0.05);
    // The drag passes through several widths over its frames but leaves one undo step. The second
    // drag below adds a step of its own and is not merged with the first.
    EXPECT_EQ(editor.history.undo_steps().size(), steps + 1);
    drag(field, {field.x + 30, field.y});
    EXPECT_EQ(editor.history.undo_steps().size(), steps + 2);
}

TEST_F(SheetWindow, TheFormulaFieldTakesTheEditOverAndEnterMovesOn) {
    set("C2", "=1+1");
    editor.selection = {at("C2"), at("C2")};
    harness.frame(scene);
    EXPECT_EQ(probe("sheet.formula_bar").label, "=1+1");
    // An edit open in the cell is committed when the formula field takes the keyboard.
    harness.type("5", scene);
    ASSERT_TRUE(editor.in_cell);
    click("sheet.formula_bar");
    // The click on the formula field commits the 5 typed in the cell, replacing =1+1, before the
    // field starts an edit of its own.
    EXPECT_EQ(input("C2"), "5");
    EXPECT_FALSE(editor.editing);
    harness.type("*3", scene);
    // What is typed in the field is added after the committed 5, and in_cell now tells that the
    // edit is in the bar and not in the cell.
    EXPECT_EQ(editor.editing, "5*3");
    EXPECT_FALSE(editor.in_cell);
    key(Key::Enter);
    // Without a leading equals sign the entry is text, so it shows as 5*3 and not as 15.
    EXPECT_EQ(shown("C2"), "5*3");
    EXPECT_EQ(selected(), *CellRange::parse("C3"));
    EXPECT_FALSE(editor.editing);
}

TEST_F(SheetWindow, AChangeAfterTheBarsWereDrawnAsksForAnotherFrame) {
    // The insert button is below the toolbar: the toolbar's Save showed the old state.
    set("A1", "x");
    // Cleared by hand so that the insert below is what turns the modified state on, and with it
    // the mark on Save.
    editor.workbook->modified = false;
    harness.frame(scene);
    const int before = harness.platform().repaints;
    // Clicked without idle frames, so the repaint counter is read right after the insert. The new
    // row goes in above the selection at A1 and pushes the x down to A2.
    harness.click("sheet.insert_rows", scene);
    EXPECT_EQ(input("A2"), "x");
    EXPECT_GT(harness.platform().repaints, before);
    harness.frame(scene);
    EXPECT_TRUE(probe("sheet.save").selected);
    // Frames that change nothing ask for none.
    const int settled = harness.platform().repaints;
    harness.frame(scene);
    harness.frame(scene);
    EXPECT_EQ(harness.platform().repaints, settled);
}

TEST_F(SheetWindow, PaintsTintOutlineCutAndPinnedHeaders) {
    set("C3", "7");
    editor.selection = {at("B2"), at("D4")};
    harness.frame(scene);
    const auto colors = grid::Colors::of(harness.ui().visuals());
    const ImU32 tint = packed(theme::scaled(colors.accent, 0.12f));
    // Leaves out 3 px on each side, so the tint of neighbouring cells along the shared border is
    // not taken for the cell's own.
    const auto inner = [](ui::ProbeRect r) { return ui::ProbeRect{r.x0 + 3, r.y0 + 3, r.x1 - 3, r.y1 - 3}; };
    EXPECT_TRUE(drawn_in(harness.draw_data(), probe("sheet.cell.D4").rect, tint));
    // The anchor B2 stays without tint although it belongs to the selection, which sets it apart
    // from the rest of the range.
    EXPECT_FALSE(drawn_in(harness.draw_data(), inner(probe("sheet.cell.B2").rect), tint));
    EXPECT_TRUE(probe("sheet.cell.D4").selected);

    // The cut is outlined in dashes; the selection elsewhere.
    key(Key::X, Mods::Ctrl);
    // With the selection at H20, accent colour at the corner of B2 can come only from the outline
    // of the cut.
    editor.selection = {at("H20"), at("H20")};
    harness.frame(scene);
    const auto b2 = probe("sheet.cell.B2").rect;
    const ImU32 accent = packed(colors.accent);
    EXPECT_TRUE(drawn_in(harness.draw_data(), {b2.x0, b2.y0, b2.x0 + 4, b2.y0 + 4}, accent));
    // Copying another cell replaces the cut, so the dashes around B2 must be gone in the frame
    // this key draws.
    key(Key::C, Mods::Ctrl);
    EXPECT_FALSE(drawn_in(harness.draw_data(), {b2.x0, b2.y0, b2.x0 + 4, b2.y0 + 4}, accent));

    // Far down the sheet the headers stay at the grid's top and left.
    const auto grid_rect = probe("sheet.grid").rect;
    editor.selection = {at("M150"), at("M150")};
    editor.reveal = true;
    // Several frames, so that the scroll asked for by reveal has taken effect before the positions
    // are read.
    for (int i = 0; i < 3; ++i)
        harness.frame(scene);
    EXPECT_EQ(harness.probes().find("sheet.cell.B2"), nullptr);
    const ui::Probe& row = probe("sheet.row.150");
    // Scrolled far down, the column letters still start at the grid's top edge and the row numbers
    // at its left one, to within half a pixel.
    EXPECT_NEAR(probe("sheet.column.M").rect.y0, grid_rect.y0, 0.5);
    EXPECT_NEAR(row.rect.x0, grid_rect.x0, 0.5);
    EXPECT_TRUE(drawn_in(harness.draw_data(), probe("sheet.column.M").rect, packed(colors.header_fill)));
    EXPECT_TRUE(probe("sheet.cell.M150").selected);
}

} // namespace
} // namespace app::widgets::sheet_editor

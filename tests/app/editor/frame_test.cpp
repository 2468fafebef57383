// The editor frame: the ruler's handles, the fit modes, notes, comments and
// fields as the pages show them, and the context menu of a story.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include <imgui.h>

#include "app/editor/layout/layout.hpp"
#include "app/editor/ruler/ruler.hpp"
#include "app/editor/story/line_sources.hpp"
#include "app/editor/story/paged_view.hpp"
#include "app/editor/view/frame.hpp"
#include "app/editor/view/view.hpp"
#include "app/i18n/i18n.hpp"
#include "core/spell/speller.hpp"
#include "tests/app/support/ui_harness.hpp"

namespace app::editor {
namespace {

namespace doc = core::document;
namespace typeset = core::typeset;
using story::StoryId;

// Points in a centimetre: 72 / 2.54.
constexpr float cm = 28.346457f;

// Built on the first call and shared by the layout tests, which only read it.
const core::fonts::FontCatalog& catalog() {
    static const auto c = core::fonts::FontCatalog::builtin_only();
    return c;
}

// The remaining fields of the grid keep their defaults. The zoom enters the tests' pixel sums
// through grid.k().
page::PageGrid grid_of(doc::PageSetup setup, float zoom = 1) {
    page::PageGrid grid;
    grid.setup = setup;
    grid.zoom = zoom;
    return grid;
}

// ---- Ruler ----

TEST(Ruler, ReleasesGiveTheHandlesChanges) {
    // The default setup matters here: the margin cases below expect its 72 pt margins and 35.4 pt
    // header and footer distances to come back untouched.
    doc::PageSetup a4;
    const ruler::Indents indents{36, 18, 12};
    struct Case {
        const char* name;
        ruler::Handle handle;
        float zoom;
        float moved_cm;
        ruler::RulerChange want;
    };
    // About 64.35 pt. To stay at 48 pt the first line then has to become 48 - 64.35, about -16.35,
    // which is a hanging indent.
    const float left_after = 36 + cm;
    // Distances are in centimetres of page, positive to the right. Right-hand handles therefore
    // move by -1 to grow their value. In the case that stops at 0, five centimetres are far more
    // than the 36 pt available, and the first line takes the whole 48 pt.
    const Case cases[] = {
        {"first line", ruler::Handle::FirstLine, 1, 1, ruler::change::Indents{36, 18, 12 + cm}},
        // The left indent moves and the first line stays where it was on the page.
        {"left indent keeps the first line", ruler::Handle::LeftIndent, 1, 1,
         ruler::change::Indents{left_after, 18, 36 + 12 - left_after}},
        {"left indent stops at 0", ruler::Handle::LeftIndent, 1, -5, ruler::change::Indents{0, 18, 48}},
        {"right indent", ruler::Handle::RightIndent, 1, -1, ruler::change::Indents{36, 18 + cm, 12}},
        {"at zoom 2 the same centimetre", ruler::Handle::FirstLine, 2, 1, ruler::change::Indents{36, 18, 12 + cm}},
        {"left margin", ruler::Handle::LeftMargin, 1, 1,
         ruler::change::Margins{72, 72, 72, 72 + cm, 35.4f, 35.4f}},
        {"right margin", ruler::Handle::RightMargin, 1, -1,
         ruler::change::Margins{72, 72 + cm, 72, 72, 35.4f, 35.4f}},
        // Let go where it was picked up: nothing, so no undo step.
        {"unmoved", ruler::Handle::LeftMargin, 1, 0, ruler::change::Unchanged{}},
    };
    // The drag is given in pixels: centimetres times points per centimetre times grid.k(). At zoom
    // 2 the pointer goes twice as far, yet the change in points must be the same.
    for (const auto& c : cases) {
        const auto grid = grid_of(a4, c.zoom);
        const float from = ruler::handle_x(grid, 100, indents, c.handle);
        const auto got = ruler::release_change(grid, indents, c.handle, from, from + c.moved_cm * cm * grid.k());
        // The kinds are compared first, so the std::get calls below cannot throw. For Unchanged,
        // which neither branch handles, this is the whole check.
        ASSERT_EQ(got.index(), c.want.index()) << c.name;
        if (const auto* i = std::get_if<ruler::change::Indents>(&got)) {
            const auto& w = std::get<ruler::change::Indents>(c.want);
            EXPECT_NEAR(i->left, w.left, 1e-3) << c.name;
            EXPECT_NEAR(i->right, w.right, 1e-3) << c.name;
            EXPECT_NEAR(i->first_line, w.first_line, 1e-3) << c.name;
        } else if (const auto* m = std::get_if<ruler::change::Margins>(&got)) {
            const auto& w = std::get<ruler::change::Margins>(c.want);
            EXPECT_NEAR(m->left, w.left, 1e-3) << c.name;
            EXPECT_NEAR(m->right, w.right, 1e-3) << c.name;
            // Dragging a side margin must hand back the vertical values as they were, since the
            // change carries all of the margins together.
            EXPECT_EQ(m->top, w.top) << c.name;
            EXPECT_EQ(m->header_distance, w.header_distance) << c.name;
        }
    }
    // The left indent's first line stands where it stood.
    const auto grid = grid_of(a4);
    const float from = ruler::handle_x(grid, 100, indents, ruler::Handle::LeftIndent);
    const auto moved = std::get<ruler::change::Indents>(
        ruler::release_change(grid, indents, ruler::Handle::LeftIndent, from, from + cm * grid.k()));
    // The new left indent and the new first line still add up to 48 pt, so the first-line handle
    // has the same x before and after.
    EXPECT_NEAR(ruler::handle_x(grid, 100, {moved.left, moved.right, moved.first_line}, ruler::Handle::FirstLine),
                ruler::handle_x(grid, 100, indents, ruler::Handle::FirstLine), 1e-3);
}

TEST(Ruler, AMarginDragIsCappedByThePage) {
    doc::PageSetup narrow;
    // The left margin starts at 4 pt, so a drag of 50 pt either way runs past both limits.
    narrow.width = 100, narrow.margin_left = 4, narrow.margin_right = 20;
    const auto grid = grid_of(narrow);
    const float from = ruler::handle_x(grid, 0, {}, ruler::Handle::LeftMargin);
    // A 100 pt page with a 20 pt right margin takes a left margin of at most 8 pt.
    auto got = std::get<ruler::change::Margins>(
        ruler::release_change(grid, {}, ruler::Handle::LeftMargin, from, from + 50 * grid.k()));
    // 72 pt are kept for the text: 100 - 20 - 72 = 8, where the drag alone would give 54.
    EXPECT_FLOAT_EQ(got.left, 8);
    got = std::get<ruler::change::Margins>(
        ruler::release_change(grid, {}, ruler::Handle::LeftMargin, from, from - 50 * grid.k()));
    // 4 - 50 would be negative, so the margin stops at the page's edge.
    EXPECT_FLOAT_EQ(got.left, 0);
    // Narrower than 72 pt plus the other margin: no room, the margin goes to 0.
    narrow.width = 80;
    // The pointer moves to the right here and the margin still ends at 0, because 80 - 20 - 72 is
    // -12 and the lower limit wins.
    got = std::get<ruler::change::Margins>(
        ruler::release_change(grid_of(narrow), {}, ruler::Handle::LeftMargin, from, from + 5));
    EXPECT_FLOAT_EQ(got.left, 0);
}

// ---- View geometry ----

TEST(ViewGeometry, FitModesSetColumnsAndZoom) {
    // pw is the width of an A4 page in pixels at zoom 1, from which the expected fit zooms are
    // worked out.
    const float a4 = 595.27563f, pw = a4 * page::px_per_point;
    struct Case {
        const char* name;
        float width, zoom;
        rich::ZoomFit fit;
        bool web;
        std::size_t columns;
        float want_zoom;
    };
    // The expected values take 48 px off the window for one page and 72 px for two, then divide by
    // the width of the pages. At 500 px two pages would need a zoom under the 0.5 limit, so the
    // zoom stops there and only one column is left. In web layout the fit mode has no say and the
    // user's zoom of 1.2 stays.
    const Case cases[] = {
        {"manual", 3000, 1.3f, rich::ZoomFit::None, false, 1, 1.3f},
        {"page width", 1000, 1, rich::ZoomFit::PageWidth, false, 1, (1000 - 48) / pw},
        {"page width never beyond 3", 20000, 1, rich::ZoomFit::PageWidth, false, 1, 3.0f},
        {"page width never below 0.5", 100, 1, rich::ZoomFit::PageWidth, false, 1, 0.5f},
        // Two pages fit at the user's zoom: it stays.
        {"multiple pages keep the zoom", 2000, 1, rich::ZoomFit::MultiPage, false, 2, 1},
        // A narrow window lowers the zoom so that two pages fit side by side.
        {"multiple pages in a narrow window", 1000, 1, rich::ZoomFit::MultiPage, false, 2, (1000 - 72) / (2 * pw)},
        {"never below 0.5", 500, 1, rich::ZoomFit::MultiPage, false, 1, 0.5f},
        // The lowered zoom fills the width exactly with two pages, whatever the rounding.
        {"two pages exactly", 980, 1, rich::ZoomFit::MultiPage, false, 2, (980 - 72) / (2 * pw)},
        {"two pages exactly, wider", 1031, 1, rich::ZoomFit::MultiPage, false, 2, (1031 - 72) / (2 * pw)},
        {"web layout", 1000, 1.2f, rich::ZoomFit::PageWidth, true, 1, 1.2f},
    };
    for (const auto& c : cases) {
        // The page width is passed in points and the window width in pixels.
        const auto got = view::view_geometry(c.width, a4, c.zoom, c.fit, c.web);
        EXPECT_EQ(got.columns, c.columns) << c.name;
        EXPECT_NEAR(got.zoom, c.want_zoom, 1e-5) << c.name;
    }
}

// ---- Notes, fields and comments on the pages ----

doc::Document with_notes() {
    // Note indices count from 0. The text refers to index 2 first and index 0 afterwards, and
    // index 1 is never referred to, so the order of reference differs from the order of the list.
    doc::Paragraph text = doc::Paragraph::plain("Refers to the third note");
    text.runs.push_back(doc::Run::note_atom(2));
    text.runs.push_back(doc::Run::plain(" and then to the first"));
    text.runs.push_back(doc::Run::note_atom(0));
    doc::Document document = doc::Document::from_paragraphs({std::move(text)});
    // The list is in its own order, first to third, which is what the numbers must follow.
    for (const char* note : {"First note", "Second note", "Third note"})
        document.notes.push_back({{doc::Paragraph::plain(note)}, std::nullopt});
    return document;
}

// The placed texts of a story on a page, top to bottom.
std::vector<const typeset::PlacedText*> texts_of(const typeset::Page& page, typeset::Source::Story story) {
    // Marks of other kinds, such as rules, and texts of other stories are left out. The pointers
    // lead into the page, so the layout must outlive the result.
    std::vector<const typeset::PlacedText*> out;
    for (const auto& mark : page.marks)
        if (const auto* text = std::get_if<typeset::PlacedText>(&mark); text && text->source.story == story)
            out.push_back(text);
    // A stable sort keeps texts on the same baseline in the order in which the page holds them, so
    // a line cut into several runs still reads correctly when joined.
    std::ranges::stable_sort(out, {}, &typeset::PlacedText::baseline);
    return out;
}

// The number comes from a note's place in the list, while the place on the page comes from the
// order of the references. Here that gives 3 above 1.
TEST(PagedNotes, AreNumberedByTheNoteListInTheOrderOfTheirReferences) {
    const auto laid = layout::lay_out_document(with_notes(), catalog()).value();
    ASSERT_EQ(laid.count(), 1u);
    const auto notes = texts_of(laid[0], typeset::Source::Story::Note);
    ASSERT_FALSE(notes.empty());
    // The first note line shown is the third note's, numbered 3; then note 1.
    std::vector<std::string> numbers;
    // The note texts themselves begin with a letter, so a leading 1 or 3 can only be a note's
    // number. The first character is enough, whether or not the number is placed together with the
    // text behind it.
    for (const auto* text : notes)
        if (text->text.starts_with("1") || text->text.starts_with("3"))
            numbers.push_back(text->text.substr(0, 1));
    EXPECT_EQ(numbers, (std::vector<std::string>{"3", "1"}));
    // The references in the text carry the same numbers.
    std::string body;
    // Joining the body's texts puts each reference number straight behind the word before its
    // atom, hence "note3" and "first1" below.
    for (const auto& mark : laid[0].marks)
        if (const auto* text = std::get_if<typeset::PlacedText>(&mark))
            if (text->source.story == typeset::Source::Story::Body)
                body += text->text;
    EXPECT_NE(body.find("note3"), std::string::npos) << body;
    EXPECT_NE(body.find("first1"), std::string::npos) << body;
}

// Where the notes' separator stands on page 0; none without notes.
std::optional<float> separator_y(const doc::Document& document) {
    // The first horizontal rule on the page is taken for the separator. The documents passed in
    // hold only plain paragraphs and notes, with no table whose borders could come first.
    const auto laid = layout::lay_out_document(document, catalog()).value();
    for (const auto& mark : laid[0].marks)
        if (const auto* rule = std::get_if<typeset::Rule>(&mark); rule && rule->y1 == rule->y2)
            return rule->y1;
    return std::nullopt;
}

// The height of the separator shows how much room the notes take. If an empty paragraph had no
// height, its separator would stand at another y than the one above a one-line note.
TEST(PagedNotes, ANoteOfOneEmptyParagraphTakesALinesRoom) {
    // Both documents differ only in the note's paragraph, so any difference in y comes from the
    // note.
    auto note_of = [](doc::Paragraph paragraph) {
        doc::Paragraph text = doc::Paragraph::plain("Text");
        text.runs.push_back(doc::Run::note_atom(0));
        doc::Document document = doc::Document::from_paragraphs({std::move(text)});
        document.notes.push_back({{std::move(paragraph)}, std::nullopt});
        return document;
    };
    const auto empty = separator_y(note_of(doc::Paragraph{}));
    const auto one_line = separator_y(note_of(doc::Paragraph::plain("x")));
    // Checked before the values are read, because dereferencing an empty optional is undefined.
    ASSERT_TRUE(empty && one_line);
    EXPECT_FLOAT_EQ(*empty, *one_line);
    // Without a note there is no rule at all, which shows that the y values above belong to the
    // notes.
    EXPECT_FALSE(separator_y(doc::Document::from_paragraphs({doc::Paragraph::plain("Text")})));
}

// `count` pages of one line each.
doc::Document pages_of(int count) {
    // A break goes in front of each page but the first, so no empty page follows the last. The
    // text of page n, counted from 0, is block 2n: the second page's is block 2.
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Page text")});
    for (int page = 1; page < count; ++page) {
        document.blocks.emplace_back(doc::PageBreak{});
        document.blocks.emplace_back(doc::Paragraph::plain("Page text"));
    }
    return document;
}

// Ten pages make the total two digits long, and the page looked at is neither the first nor the
// last.
TEST(PagedFields, TheFooterReadsItsPageOfTheCount) {
    doc::Document document = pages_of(10);
    doc::Paragraph footer;
    // The two numbers are field atoms between plain runs, so their text is known only once the
    // pages are counted.
    footer.runs = {doc::Run::plain("Page "), doc::Run::field_atom(doc::Field::Page), doc::Run::plain(" of "),
                   doc::Run::field_atom(doc::Field::NumPages)};
    document.section.bands.footer = {footer};
    const auto laid = layout::lay_out_document(document, catalog()).value();
    ASSERT_EQ(laid.count(), 10u);
    // The line is placed in several texts, and their pieces are joined before comparing.
    std::string shown;
    for (const auto* text : texts_of(laid[2], typeset::Source::Story::Footer))
        shown += text->text;
    EXPECT_EQ(shown, "Page 3 of 10");
    // The view's substitution is the typesetter's.
    const auto copies = view::substitute_fields({footer}, 3, 10);
    EXPECT_EQ(copies[0].text(), "Page 3 of 10");
    // The document's own footer still holds its field, so the substitution worked on a copy.
    // Otherwise the number of one page would be fixed for all pages.
    EXPECT_TRUE(document.section.bands.footer[0].runs[1].field);
    // A run without a size of its own gets the size the typesetter uses for notes, so the view and
    // the layout agree.
    EXPECT_EQ(view::note_paragraphs({doc::Paragraph::plain("n")})[0].runs[0].style.size, typeset::note_size);
}

// The time part is cut off, a date without one passes whole, and an empty date stays empty.
TEST(PagedComments, DatesShowTheirDayOnly) {
    EXPECT_EQ(view::date_only("2024-05-01T10:00:00Z"), "2024-05-01");
    EXPECT_EQ(view::date_only("2024-05-01"), "2024-05-01");
    EXPECT_EQ(view::date_only(""), "");
}

TEST(PagedComments, RevealFindsTheAnchorInBodyCellsAndNotes) {
    // Block 0 is this paragraph, block 1 the table and block 2 the paragraph added last. The
    // stories expected below are named by these numbers.
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("No comment here")});
    auto table = doc::Table::grid(1, 2);
    doc::Paragraph in_cell = doc::Paragraph::plain("cell ");
    doc::Run marked = doc::Run::plain("marked");
    // The same run is used twice. push_back stores a copy, so changing the index to 0 further down
    // leaves the cell's anchor at 1.
    marked.comment = 1;
    in_cell.runs.push_back(marked);
    table.rows[0].cells[1].paragraphs = {in_cell};
    document.blocks.push_back(std::move(table));
    doc::Paragraph body = doc::Paragraph::plain("ab");
    marked.comment = 0;
    body.runs.push_back(marked);
    document.blocks.push_back(body);
    // A run's anchor is an index into this list. No run carries index 2, so the third comment has
    // no place in the text.
    document.comments = {{"0", "A", std::nullopt, "first"}, {"1", "B", std::nullopt, "second"},
                         {"2", "C", std::nullopt, "nowhere"}};
    rich::RichEditor editor(std::move(document), 7);
    editor.reveal_comment(0);
    ASSERT_TRUE(editor.reveal_request());
    // The request names the story by its block and the position within it: 2 is just behind "ab".
    EXPECT_EQ(editor.reveal_request()->story, StoryId(story::Body{2}));
    EXPECT_EQ(editor.reveal_request()->position, 2u);
    // A comment anchored in a table cell is reachable from its card.
    editor.take_reveal_request();
    editor.reveal_comment(1);
    ASSERT_TRUE(editor.reveal_request());
    // The cell is named by block 1, row 0 and column 1. Position 5 is behind "cell ".
    EXPECT_EQ(editor.reveal_request()->story, StoryId(story::Cell{1, 0, 1}));
    EXPECT_EQ(editor.reveal_request()->position, 5u);
    // The request has to be taken before the next call. Left in place, it would still be there for
    // the last check, which expects none.
    editor.take_reveal_request();
    editor.reveal_comment(2);
    EXPECT_FALSE(editor.reveal_request());
}

// ---- The frame over real pages ----

struct Framed {
    explicit Framed(doc::Document document) : editor(std::move(document), 3) {}

    // One ImGui window at the origin holds the pages, without decoration that would take room. Its
    // width is the display's unless a test sets one.
    void frame(ui::Ui& ui) {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width > 0 ? width : io.DisplaySize.x, io.DisplaySize.y));
        ImGui::Begin("frame", nullptr, ImGuiWindowFlags_NoDecoration);
        paged.show(ui, editor, i18n);
        ImGui::End();
    }
    // Frames until the first layout is in.
    void open(testing::UiHarness& harness) {
        // The lambda holds only this, so tests make their own equal one for the frames after
        // opening.
        auto scene = [this](ui::Ui& ui) { frame(ui); };
        // The layout is not there after the first frame, so frames alternate with short sleeps to
        // give it time. The limit of 500 rounds of 10 ms is about five seconds of sleep, after
        // which the test fails instead of hanging.
        for (int i = 0; i < 500 && !paged.ready(); ++i) {
            harness.frame(scene);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // ASSERT_TRUE needs a method that returns void. A failure leaves open, not the test that
        // called it.
        ASSERT_TRUE(paged.ready());
        harness.settle(scene);
    }
    // The middle of the first placed line whose source `keep` accepts, on screen.
    template <typename Keep>
    ImVec2 line_at(Keep&& keep, float along = 0.5f) const {
        // Lines are measured in points from the page's corner. Multiplying by the page's k and
        // adding its corner on screen gives pixels. `along` runs from 0 at the line's left end to
        // 1 at its right. Only pages now shown are searched, so a line scrolled out of view is not
        // found.
        for (const auto& shown : paged.shown())
            for (const auto& line : paged.layout()[shown.index].lines)
                if (keep(line.source))
                    return ImVec2(shown.x + (line.left + (line.right - line.left) * along) * shown.k,
                                  shown.y + (line.top + line.bottom) / 2 * shown.k);
        // The failure is recorded and the caller goes on with the point (0, 0).
        ADD_FAILURE() << "no such line";
        return {};
    }

    rich::RichEditor editor;
    story::PagedStories paged;
    i18n::I18n i18n{"en"};
    float width = 0; // of the window; 0: the display's
};

// ImGui finds clicks by comparing the button's state between frames, so hovering, pressing and
// releasing each need a frame of their own. The last frame gives the menu time to be drawn before
// a test looks for its entries.
void right_click(testing::UiHarness& harness, ImVec2 at, const testing::UiHarness::Scene& scene) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    harness.frame(scene);
    io.MouseDown[1] = true;
    harness.frame(scene);
    io.MouseDown[1] = false;
    harness.frame(scene);
    harness.frame(scene);
}

// The pointer goes halfway and then to the end with the button held, so that the drag is seen as
// movement over several frames. With `from` equal to `to` this is a press and release in place.
void drag(testing::UiHarness& harness, ImVec2 from, ImVec2 to, const testing::UiHarness::Scene& scene) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    harness.frame(scene);
    io.MouseDown[0] = true;
    harness.frame(scene);
    io.MousePos = ImVec2((from.x + to.x) / 2, from.y);
    harness.frame(scene);
    io.MousePos = to;
    harness.frame(scene);
    io.MouseDown[0] = false;
    harness.frame(scene);
    harness.frame(scene);
}

ImVec2 centre(const ui::Probe& probe) {
    return ImVec2((probe.rect.x0 + probe.rect.x1) / 2, (probe.rect.y0 + probe.rect.y1) / 2);
}

// Widgets leave a probe under their id when drawn, so a missing probe means the widget is not on
// screen.
bool shown(const testing::UiHarness& harness, std::string_view id) { return harness.probes().find(id) != nullptr; }

TEST(EditorFrame, TheRightMarginFollowsADragAndAnUnmovedDragChangesNothing) {
    Framed framed(doc::Document::from_paragraphs({doc::Paragraph::plain("Some text")}));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    // Handle 4 is the right margin's, as the change of margin_right below shows.
    const auto* handle = harness.probes().find("ruler.handle.4");
    ASSERT_TRUE(handle);
    // In the ruler's upper half: the right indent's triangle takes the lower half.
    const ImVec2 at(centre(*handle).x, handle->rect.y0 + 4);
    // Picked up and let go in place: no undo step, not dirty.
    drag(harness, at, at, scene);
    // Letting go in place must not reach the history, or each stray click on the ruler would cost
    // an undo step and mark the document as changed.
    EXPECT_EQ(framed.editor.history().undo_depth(), 0u);
    EXPECT_FALSE(framed.editor.is_dirty());
    EXPECT_FLOAT_EQ(framed.editor.document().section.page.margin_right, 72);
    for (int i = 0; i < 30; ++i)  // past the double-click time
        harness.frame(scene);
    // One centimetre to the left widens the right margin by it.
    const float k = page::px_per_point * framed.editor.zoom();
    // The right margin is measured from the page's right edge, so moving left makes it wider: 72 +
    // 28.35, about 100.35 pt. k turns the centimetre into pixels at the editor's zoom.
    drag(harness, at, ImVec2(at.x - cm * k, at.y), scene);
    EXPECT_NEAR(framed.editor.document().section.page.margin_right, 72 + cm, 1);  // the pointer stands on whole pixels
    // The drag lasted several frames, yet it counts as one step, because the change is made on
    // release.
    EXPECT_EQ(framed.editor.history().undo_depth(), 1u);
    EXPECT_TRUE(framed.editor.is_dirty());
}

TEST(EditorFrame, AClickOnOneOfSeveralPagesPutsTheCaretThereAndKeepsThemSideBySide) {
    // Four short pages: enough for two columns with more than one row.
    Framed framed(pages_of(4));
    framed.editor.set_zoom_fit(rich::ZoomFit::MultiPage);
    testing::UiHarness harness(ImVec2(1000, 800));
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    // Too narrow for two A4 pages at zoom 1: lowered so that two fit.
    EXPECT_EQ(framed.paged.columns(), 2u);
    // Kept for the comparison after the click. The limits are those of the fit mode: lowered from
    // 1, but not under 0.5.
    const float zoom = framed.editor.zoom();
    EXPECT_LT(zoom, 1.0f);
    EXPECT_GE(zoom, 0.5f);
    EXPECT_FALSE(shown(harness, "ruler.handle.0"));  // no ruler over two columns
    // Pages are listed in the order shown, so index 1 is the one to the right of the first.
    const auto second = framed.paged.shown().at(1);
    const auto& line = framed.paged.layout()[second.index].lines.front();
    // The click lands 20 pt into the line, so the caret must end up behind at least one character,
    // which the selection check below relies on.
    harness.click_at(ImVec2(second.x + (line.left + 20) * second.k, second.y + (line.top + line.bottom) / 2 * second.k),
                     scene);
    harness.frame(scene);
    // Placing the caret must not fall back to a single page or change the zoom, or the page would
    // jump away under the pointer.
    EXPECT_EQ(framed.editor.zoom_fit(), rich::ZoomFit::MultiPage);
    EXPECT_FLOAT_EQ(framed.editor.zoom(), zoom);
    EXPECT_EQ(framed.paged.columns(), 2u);
    // The second page's paragraph (after the first page's and its break) holds the caret.
    ASSERT_TRUE(framed.editor.caret_story());
    EXPECT_EQ(*framed.editor.caret_story(), story::StoryId(story::Body{2}));
    EXPECT_GT(framed.editor.selection().start, 0u);
    ASSERT_FALSE(framed.paged.visible().empty());
    // The first page is still in view, so the click did not scroll the pages either.
    EXPECT_EQ(framed.paged.visible().front(), 0u);
}

// Block 0 is "Before", block 1 the 2 by 2 table and block 2 "After a wrold". The misspelled word
// is the last one and a bold run of its own, so tests can aim at it near the line's end and see
// whether a replacement keeps the style.
doc::Document table_document() {
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Before")});
    auto table = doc::Table::grid(2, 2);
    const char* texts[2][2] = {{"good words", "b1"}, {"a2", "b2"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 2; ++c)
            table.rows[r].cells[c].paragraphs = {doc::Paragraph::plain(texts[r][c])};
    document.blocks.push_back(std::move(table));
    doc::Paragraph after = doc::Paragraph::plain("After a ");
    doc::RunStyle bold;
    bold.bold = true;
    after.runs.push_back(doc::Run::plain("wrold", bold));
    document.blocks.push_back(std::move(after));
    return document;
}

// A small dictionary in the Hunspell form, whose first line is the number of words. "wrold" is not
// in it, while "world" is and becomes the suggestion. Each call makes a new speller, so a word
// ignored in one is unknown again in the next.
std::shared_ptr<const core::spell::Speller> speller() {
    // The bytes are only a view of the text. String literals live as long as the program, so
    // nothing is left dangling.
    auto bytes = [](std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); };
    auto made = core::spell::Speller::from_bytes("en", core::spell::Apostrophes::Plain, bytes("SET UTF-8\n"),
                                                 bytes("6\ngood\nwords\nBefore\nAfter\na\nworld\n"));
    return std::make_shared<const core::spell::Speller>(std::move(made.value()));
}

TEST(EditorFrame, ACorrectWordInACellWithASelectionOffersCopyAndTheTableCommands) {
    Framed framed(table_document());
    framed.editor.set_speller(speller());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    const auto in_cell = [](const typeset::Source& s) { return s.row == 0 && s.cell == 0; };
    // A double click selects "good" in the first cell.
    const ImVec2 word = framed.line_at(in_cell, 0.1f);
    // Two clicks at one point with no idle frames between them count as a double click. The second
    // selects the whole word.
    harness.click_at(word, scene);
    harness.click_at(word, scene);
    ASSERT_EQ(framed.editor.caret_story(), StoryId(story::Cell{1, 0, 0}));
    ASSERT_FALSE(framed.editor.selection().empty());
    // The right click falls on the selected word and must leave the selection as it is, since Copy
    // below takes its text from there.
    right_click(harness, word, scene);
    ASSERT_TRUE(framed.editor.context());
    EXPECT_FALSE(framed.editor.context()->misspelled);
    EXPECT_EQ(framed.editor.context()->word, "good");
    EXPECT_TRUE(shown(harness, "editor.context.copy"));
    // The caret stands in a cell, so all the table commands are offered, including those for
    // merging and splitting.
    for (const char* key : {"row_above", "row_below", "column_left", "column_right", "delete_row", "delete_column",
                            "merge_cells", "split_cell", "delete_table"})
        EXPECT_TRUE(shown(harness, std::string("editor.context.") + key)) << key;
    // These two depend on the word: one needs a misspelling, the other a link, and "good" has
    // neither.
    EXPECT_FALSE(shown(harness, "editor.context.ignore_word"));
    EXPECT_FALSE(shown(harness, "editor.context.open_link"));
    // Copy puts the selected text on the system clipboard; Insert below adds a row.
    harness.click("editor.context.copy", scene);
    EXPECT_EQ(harness.platform().clipboard_text, "good");
    harness.frame(scene);
    EXPECT_FALSE(shown(harness, "editor.context.row_below"));  // the menu closed
    // The menu closed after Copy, so it has to be opened again for the second command.
    right_click(harness, word, scene);
    harness.click(std::string("editor.context.row_below"), scene);
    // The table of two rows has three after the insertion.
    EXPECT_EQ(std::get<doc::Table>(framed.editor.document().blocks[1]).rows.size(), 3u);
}

TEST(EditorFrame, IgnoreAndSuggestionsActOnTheMisspelledWord) {
    Framed framed(table_document());
    framed.editor.set_speller(speller());
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    const auto after = [](const typeset::Source& s) { return s.story == typeset::Source::Story::Body && s.block == 2; };
    // At 0.9 of the line's width the point lies in "wrold", the last of the three words.
    const ImVec2 word = framed.line_at(after, 0.9f);
    right_click(harness, word, scene);
    ASSERT_TRUE(framed.editor.context());
    EXPECT_TRUE(framed.editor.context()->misspelled);
    ASSERT_TRUE(shown(harness, "editor.context.suggestion.0"));
    EXPECT_EQ(harness.probes().find("editor.context.suggestion.0")->label, "world");
    EXPECT_FALSE(shown(harness, "editor.context.row_above"));  // not in a table
    const ImU32 mark = IM_COL32(224, 47, 47, 255);
    // A box around the pointer, wider to the left because the word mostly lies on that side. It is
    // kept for both checks, so they look at the same place for the red of the zig-zag.
    const ui::ProbeRect line{word.x - 60, word.y - 20, word.x + 20, word.y + 20};
    EXPECT_TRUE(testing::drawn_in(harness.draw_data(), line, mark));
    // Ignore: the zig-zag is gone in the next frame.
    harness.click("editor.context.ignore_word", scene);
    // The click changes the speller's state, and one more frame draws the text without the mark.
    harness.frame(scene);
    EXPECT_FALSE(testing::drawn_in(harness.draw_data(), line, mark));
    // A suggestion replaces the word, one step to undo.
    framed.editor.set_speller(speller());
    harness.frame(scene);
    right_click(harness, word, scene);
    harness.click("editor.context.suggestion.0", scene);
    // Only the word changes. The text in front of it stays as it was.
    EXPECT_EQ(framed.editor.story_text(story::Body{2}), "After a world");
    // The word was bold, so is its replacement.
    const auto& replaced = std::get<doc::Paragraph>(framed.editor.document().blocks[2]);
    EXPECT_TRUE(replaced.runs.back().style.bold);
    EXPECT_EQ(replaced.runs.back().text, "world");
    // A single undo brings the old word back, so taking out the wrong word and putting in the
    // right one is one step.
    framed.editor.undo();
    EXPECT_EQ(framed.editor.story_text(story::Body{2}), "After a wrold");
}

// The menu still opens on a document that cannot be edited, but nothing chosen from it may alter
// the text.
TEST(EditorFrame, AReadOnlyDocumentOffersNoTableCommandsAndKeepsItsWords) {
    Framed framed(table_document());
    framed.editor.set_speller(speller());
    framed.editor.set_editable(false);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    // The point near the line's left end lies in "good", in the first cell.
    const ImVec2 cell = framed.line_at([](const typeset::Source& s) { return s.row == 0 && s.cell == 0; }, 0.1f);
    harness.click_at(cell, scene);
    right_click(harness, cell, scene);
    ASSERT_TRUE(framed.editor.context());
    EXPECT_FALSE(shown(harness, "editor.context.row_above"));
    harness.click_at(cell, scene);  // closes the menu
    const auto after = [](const typeset::Source& s) { return s.story == typeset::Source::Story::Body && s.block == 2; };
    const ImVec2 word = framed.line_at(after, 0.9f);
    right_click(harness, word, scene);
    // The suggestion can still be clicked here, and the two checks after it show that the click
    // changes neither the text nor the number of edits.
    harness.click("editor.context.suggestion.0", scene);
    EXPECT_EQ(framed.editor.story_text(story::Body{2}), "After a wrold");
    EXPECT_EQ(framed.editor.edit_count(), 0u);
    // Ignore still works.
    right_click(harness, word, scene);
    harness.click("editor.context.ignore_word", scene);
    // Ignoring is kept in the speller and not in the document, which is why it works without the
    // right to edit. The speller now accepts the word.
    EXPECT_TRUE(framed.editor.speller()->check("wrold"));
}

TEST(EditorFrame, OpenLinkHandsOnlyWebAndMailAddressesToTheSystem) {
    struct Case {
        const char* address;
        const char* opened;  // null: never handed on
    };
    // The scheme alone does not decide. The last two begin like a web and a mail address, but one
    // has no host and the other no "@", and they are refused like the local file, the network
    // path, the script and the bookmark.
    const Case cases[] = {
        {"https://a.uz/x", "https://a.uz/x"},
        {"http://example.org", "http://example.org"},
        {"mailto:bir@a.uz", "mailto:bir@a.uz"},
        {"file:///etc/passwd", nullptr},
        {"\\\\host\\s\\x.exe", nullptr},
        {"javascript:x", nullptr},
        {"ms-settings:", nullptr},
        {"#bm1", nullptr},
        {"https:///x", nullptr},
        {"mailto:../../x", nullptr},
    };
    for (const auto& c : cases) {
        doc::Paragraph paragraph = doc::Paragraph::plain("See ");
        doc::RunStyle linked;
        linked.link = doc::Symbol(c.address);
        paragraph.runs.push_back(doc::Run::plain("here", linked));
        // A new frame and harness for each address, so the list of opened addresses starts empty.
        Framed framed(doc::Document::from_paragraphs({paragraph}));
        testing::UiHarness harness;
        auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
        framed.open(harness);
        // The line reads "See here", and 0.85 of its width falls in the linked word.
        const ImVec2 word = framed.line_at([](const typeset::Source&) { return true; }, 0.85f);
        harness.click_at(word, scene);
        right_click(harness, word, scene);
        ASSERT_TRUE(shown(harness, "editor.context.open_link")) << c.address;
        // A refused address still has its menu entry, only greyed out.
        EXPECT_EQ(harness.probes().find("editor.context.open_link")->enabled, c.opened != nullptr) << c.address;
        // The entry is clicked in the refused cases as well, to show that a disabled one hands
        // nothing on.
        harness.click("editor.context.open_link", scene);
        const auto& opened = harness.platform().file_opener.opened;
        // The opener in the harness records what it was given, with "url " in front of the
        // address.
        if (c.opened)
            EXPECT_EQ(opened, (std::vector<std::string>{std::string("url ") + c.opened})) << c.address;
        else
            EXPECT_TRUE(opened.empty()) << c.address;
    }
}

TEST(EditorFrame, TheCommentsPanelShowsCardsAndRevealsTheAnchor) {
    std::vector<doc::Paragraph> paragraphs;
    // So many paragraphs take more than one page, so the anchor in the last of them is out of view
    // when the document opens.
    for (int i = 0; i < 120; ++i)
        paragraphs.push_back(doc::Paragraph::plain("Filler paragraph " + std::to_string(i)));
    doc::Run marked = doc::Run::plain("anchored");
    // The anchor is the index of the comment in the document's list, not the id stored with it.
    marked.comment = 0;
    paragraphs.back().runs.push_back(marked);
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    document.comments = {{"0", "Muallif", std::string("2024-05-01T10:00:00Z"), "Tekshiring"}};
    Framed framed(std::move(document));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    const auto* card = harness.probes().find("editor.comment.0");
    ASSERT_TRUE(card);
    EXPECT_EQ(card->label, "Muallif");
    EXPECT_NEAR(card->rect.x1, 1240, 30);  // at the right side
    // The starting point for the check below: the view is at the first page until the card is
    // clicked.
    EXPECT_EQ(framed.paged.visible().front(), 0u);
    harness.click("editor.comment.0", scene);
    harness.frame(scene);
    // The anchor's page is in view now.
    const std::size_t last = framed.paged.layout().count() - 1;
    // The anchor is in the document's last paragraph, so the page to look for is the last one.
    EXPECT_TRUE(std::ranges::find(framed.paged.visible(), last) != framed.paged.visible().end());
    // Without comments shown, no panel.
    framed.editor.set_show_comments(false);
    harness.frame(scene);
    EXPECT_FALSE(shown(harness, "editor.comment.0"));
}

// A comment as a DOCX holds it: its range's start and end marks around the
// words, then its reference, none of which takes room on the line.
TEST(EditorFrame, ACommentsCardSelectsItsWordsAndItsMarkStandsAfterThem) {
    // The run's text is the one placeholder character for an atom, and its meaning is in the
    // stored XML. Only the reference gets a comment index; the two range marks are tied to it by
    // the id 7 in their XML.
    auto mark = [](std::string xml, std::optional<std::size_t> comment = std::nullopt) {
        doc::Run run = doc::Run::plain(std::string(doc::atom_text));
        run.native = doc::Native{std::move(xml), "", doc::DocFormat::Docx};
        run.comment = comment;
        return run;
    };
    doc::Paragraph paragraph = doc::Paragraph::plain("Before ");
    paragraph.runs.push_back(mark("<w:commentRangeStart w:id=\"7\"/>"));
    paragraph.runs.push_back(doc::Run::plain("anchored words"));
    paragraph.runs.push_back(mark("<w:commentRangeEnd w:id=\"7\"/>"));
    paragraph.runs.push_back(mark("<w:r><w:commentReference w:id=\"7\"/></w:r>", 0));
    paragraph.runs.push_back(doc::Run::plain(" after"));
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("First"), paragraph});
    document.comments = {{"7", "Muallif", std::nullopt, "Tekshiring"}};
    Framed framed(std::move(document));
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    harness.click("editor.comment.0", scene);
    harness.frame(scene);
    // From the range's start mark to the reference: "First\n" is 6, "Before " 7 more.
    EXPECT_EQ(framed.editor.caret_story(), story::StoryId(story::Body{0}));
    // Neighbouring paragraphs form one story with one count of positions, so the second paragraph
    // begins at 6. The length is the start mark 1, "anchored words" 14, the end mark 1 and the
    // reference 1, which makes 13 to 30.
    EXPECT_EQ(framed.editor.selection(), (doc::edit::Range{13, 13 + 1 + 14 + 1 + 1}));
    std::string selected = framed.editor.caret().selected_text;
    // The atoms' characters lie outside ASCII and are multi-byte in UTF-8, each byte 0x80 or
    // above. Dropping those bytes leaves the plain words.
    std::erase_if(selected, [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_EQ(selected, "anchored words");
    // The reference's mark: where the text after it begins, which is a glyph run of its own.
    const auto marks = story::comment_marks(framed.paged.layout(), framed.editor.document(), 0);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].comment, 0u);
    // Found by its text, because the number of marks in front of it on the page is not fixed by
    // the test.
    const typeset::PlacedText* after = nullptr;
    for (const auto& m : framed.paged.layout()[0].marks)
        if (const auto* text = std::get_if<typeset::PlacedText>(&m); text && text->text.starts_with(" after"))
            after = text;
    ASSERT_TRUE(after);
    // The atoms take no width, so the mark and the text behind the reference share the same x.
    EXPECT_NEAR(marks[0].x, after->x, 0.01f);
}

// ---- Undo on the pages ----

// Ctrl+Z puts the widget's caret where the undone typing was, not at its old
// offset, which after a shorter text stands a paragraph lower.
TEST(EditorFrame, CtrlZPutsTheCaretWhereTheUndoneTypingWas) {
    struct Case {
        const char* name;
        std::vector<ui::Key> keys; // before the typing
        std::string typed;
        std::size_t caret;          // after the undo
        std::string first, second;  // the first two paragraphs then
    };
    // In the first case the typing goes behind "first", and undoing it returns the caret to 5. In
    // the second, Enter opens an empty paragraph and only "more" is undone: the break stays, and
    // the caret stands behind it at 5 + 1 = 6.
    const Case cases[] = {
        {"typing at the end of a paragraph", {}, "abcdefgh", 5, "first", "second"},
        {"typing after Enter", {ui::Key::Enter}, "more", 6, "first", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Framed framed(doc::Document::from_paragraphs(
            {doc::Paragraph::plain("first"), doc::Paragraph::plain("second"), doc::Paragraph::plain("third")}));
        testing::UiHarness harness;
        auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
        framed.open(harness);
        // A click at 0.99 of the line's width puts the caret behind its last letter. The check for
        // 5 makes sure of that before anything is typed.
        harness.click_at(framed.line_at([](const typeset::Source& s) { return s.block == 0; }, 0.99f), scene);
        ASSERT_EQ(framed.paged.body().state().caret, 5u);
        for (ui::Key key : c.keys)
            harness.key(key, ui::Mods::None, scene);
        // The letters typed in one go are taken back by a single Ctrl+Z.
        harness.type(c.typed, scene);
        harness.key(ui::Key::Z, ui::Mods::Ctrl, scene);
        // The widget has its own caret, so a further frame runs before its state is read.
        harness.frame(scene);
        const auto& blocks = framed.editor.document().blocks;
        EXPECT_EQ(std::get<doc::Paragraph>(blocks[0]).text(), c.first);
        EXPECT_EQ(std::get<doc::Paragraph>(blocks[1]).text(), c.second);
        EXPECT_EQ(framed.paged.body().state().caret, c.caret);
        // Anchor and caret are equal, so the undo leaves no text selected that the next key would
        // replace.
        EXPECT_EQ(framed.paged.body().state().anchor, c.caret);
        EXPECT_TRUE(framed.paged.body().focused());
    }
}

// ---- Web layout ----

// "Top", a page break, "Middle", two page breaks, a long paragraph, "Bottom".
doc::Document broken_document() {
    // The blocks are numbered 0 to 6: Top, a break, Middle, two breaks, the long paragraph,
    // Bottom. The tests below find them by these numbers.
    doc::Document document = doc::Document::from_paragraphs({doc::Paragraph::plain("Top")});
    document.blocks.emplace_back(doc::PageBreak{});
    document.blocks.emplace_back(doc::Paragraph::plain("Middle"));
    document.blocks.emplace_back(doc::PageBreak{});
    document.blocks.emplace_back(doc::PageBreak{});
    std::string words;
    // Long enough to wrap at each window width used, so the number of lines shows how wide the
    // text is.
    for (int i = 0; i < 60; ++i)
        words += "wrapping words ";
    document.blocks.emplace_back(doc::Paragraph::plain(words));
    document.blocks.emplace_back(doc::Paragraph::plain("Bottom"));
    return document;
}

// The index of the wrapping paragraph in broken_document. It has to follow if blocks are added
// there.
constexpr std::size_t long_block = 5;

// The top and bottom of block `block`'s lines on screen, and how many there are.
struct Lines {
    // With a count of 0 the top and bottom mean nothing, so tests check the count first.
    float top = 0, bottom = 0;
    std::size_t count = 0;
};
Lines lines_of(const story::PagedStories& paged, std::size_t block) {
    // Only the pages on screen are searched, and the points of the layout are turned into screen
    // pixels with the page's own corner and scale.
    Lines out;
    for (const auto& shown : paged.shown())
        for (const auto& line : paged.layout()[shown.index].lines)
            if (line.source.story == typeset::Source::Story::Body && line.source.block == block) {
                const float top = shown.y + line.top * shown.k, bottom = shown.y + line.bottom * shown.k;
                // The first line sets the value outright. Taking the minimum with the initial 0
                // would leave the top at 0 whenever the lines stand below it.
                out.top = out.count ? std::min(out.top, top) : top;
                out.bottom = out.count ? std::max(out.bottom, bottom) : bottom;
                ++out.count;
            }
    return out;
}

TEST(WebLayout, OneSheetAsWideAsTheWindowWithDashedBandsWherePagesBreak) {
    struct Case {
        float width, zoom;
    };
    // Three widths at zoom 1 show the wrapping. The two other zooms show which lengths grow with
    // the zoom and which do not.
    const Case cases[] = {{1200, 1}, {900, 1}, {700, 1}, {1200, 1.5f}, {900, 0.75f}};
    std::optional<float> inset;
    std::map<float, std::size_t> long_lines; // at zoom 1, by window width
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " px at zoom " << c.zoom);
        Framed framed(broken_document());
        // The harness's display is wider than each of these, so it is the window's width that the
        // sheet has to follow.
        framed.width = c.width;
        framed.editor.set_zoom(c.zoom);
        framed.editor.set_web_layout(true);
        testing::UiHarness harness(ImVec2(1240, 820));
        framed.open(harness);
        // One endless sheet: the page breaks made no pages.
        ASSERT_EQ(framed.paged.page_count(), 1u);
        ASSERT_EQ(framed.paged.shown().size(), 1u);
        EXPECT_EQ(framed.paged.visible(), std::vector<std::size_t>{0});
        const auto& shown = framed.paged.shown().front();
        const typeset::Page& sheet = framed.paged.layout()[0];
        const float k = page::px_per_point * c.zoom;
        EXPECT_FLOAT_EQ(shown.k, k);
        // As wide as the window less the same inset at every width and zoom; 48 px a side at zoom 1 around the text.
        const float width = sheet.width * k;
        // The first case sets the inset and the others are held against it, so the test needs no
        // fixed number for it.
        if (!inset)
            inset = c.width - width;
        EXPECT_NEAR(c.width - width, *inset, 0.5f);
        // The padding grows with the zoom, unlike the inset: 48 px at zoom 1 is 72 px at 1.5 and
        // 36 px at 0.75.
        EXPECT_NEAR(sheet.content_left * k, 48 * c.zoom, 0.01f);
        EXPECT_NEAR((sheet.width - sheet.content_left - sheet.content_width) * k, 48 * c.zoom, 0.01f);
        for (const auto& line : sheet.lines)
            EXPECT_LE(line.right, sheet.content_left + sheet.content_width + 0.01f);
        // A dashed band 24 px tall at zoom 1 where each page break stands, across the text's width.
        const auto& bands = framed.paged.break_bands();
        // One band for each of the three page breaks, in document order, as the checks of their
        // positions below assume.
        ASSERT_EQ(bands.size(), 3u);
        for (const auto& band : bands) {
            // 24 px at zoom 1, so 36 px at 1.5 and 18 px at 0.75.
            EXPECT_NEAR(band.height(), 24 * c.zoom, 0.01f);
            EXPECT_NEAR(band.min.x, shown.x + 48 * c.zoom, 0.01f);
            // The sheet's width less the padding of 48 px on both sides, which is the width of the
            // text.
            EXPECT_NEAR(band.width(), width - 96 * c.zoom, 0.01f);
        }
        const Lines top = lines_of(framed.paged, 0), middle = lines_of(framed.paged, 2),
                    wrapped = lines_of(framed.paged, long_block), bottom = lines_of(framed.paged, 6);
        // Guards the comparisons below: a block without lines on screen would be compared by its
        // zeros.
        ASSERT_TRUE(top.count && middle.count && wrapped.count && bottom.count);
        // Each band must lie between the lines of the blocks around it and cover neither.
        EXPECT_GE(bands[0].min.y, top.bottom - 0.01f);
        EXPECT_LE(bands[0].max.y, middle.top + 0.01f);
        EXPECT_GE(bands[1].min.y, middle.bottom - 0.01f);
        EXPECT_NEAR(bands[2].min.y, bands[1].max.y, 0.01f); // two breaks: two bands in a row
        EXPECT_LE(bands[2].max.y, wrapped.top + 0.01f);
        EXPECT_GT(bottom.top, wrapped.bottom - 0.01f);
        // The sheet ends 48 px at zoom 1 below the text.
        EXPECT_GE(shown.y + sheet.height * k, bottom.bottom + 48 * c.zoom - 0.01f);
        // Only the cases at zoom 1 are kept, because the zoom also changes how many words fit on a
        // line.
        if (c.zoom == 1)
            long_lines[c.width] = wrapped.count;
    }
    // The text wraps at the sheet's width.
    EXPECT_LT(long_lines[1200], long_lines[900]);
    // The narrower the window, the more lines the same words need.
    EXPECT_LT(long_lines[900], long_lines[700]);
}

TEST(WebLayout, PrintLayoutBringsThePagesBackAndTypingKeepsOneSheet) {
    Framed framed(broken_document());
    framed.editor.set_web_layout(true);
    testing::UiHarness harness;
    auto scene = [&](ui::Ui& ui) { framed.frame(ui); };
    framed.open(harness);
    // Three breaks and still one page, the state that typing must not change.
    ASSERT_EQ(framed.paged.page_count(), 1u);
    // A click at the end of "Middle" and a word typed there.
    harness.click_at(framed.line_at([](const typeset::Source& s) { return s.block == 2; }, 0.99f), scene);
    harness.type("X", scene);
    harness.frame(scene);
    // The new letter stands in the document itself, so typing on the single sheet edits the same
    // blocks as on pages.
    EXPECT_EQ(std::get<doc::Paragraph>(framed.editor.document().blocks[2]).text(), "MiddleX");
    EXPECT_EQ(framed.paged.page_count(), 1u);
    EXPECT_EQ(framed.paged.break_bands().size(), 3u);
    // Print layout: four pages, the third empty, and no bands.
    framed.editor.set_web_layout(false);
    harness.frame(scene);
    // Each of the three breaks starts a page again, and the two in a row leave an empty one
    // between them.
    EXPECT_EQ(framed.paged.page_count(), 4u);
    EXPECT_TRUE(framed.paged.break_bands().empty());
    // Editing the header, then web layout: it shows no header, so the caret goes back to the
    // body, where it stood.
    framed.editor.apply(rich::command::EditHeaderFooter{});
    // Makes sure that the header is being edited, so that its end after the switch means
    // something.
    ASSERT_TRUE(framed.editor.bands_page());
    framed.editor.set_web_layout(true);
    harness.frame(scene);
    EXPECT_EQ(framed.paged.page_count(), 1u);
    EXPECT_EQ(framed.paged.break_bands().size(), 3u);
    // Web layout must end the editing of the header, or the keys would go to a text that is not on
    // screen.
    EXPECT_FALSE(framed.editor.bands_page());
    EXPECT_EQ(framed.editor.caret_story(), story::StoryId(story::Body{2}));
    harness.type("Y", scene);
    harness.frame(scene);
    // The letter lands right behind the X typed earlier, so the caret came back to its old
    // position and not only to the right paragraph.
    EXPECT_EQ(std::get<doc::Paragraph>(framed.editor.document().blocks[2]).text(), "MiddleXY");
    // The header holds no text, whether or not a paragraph was made for it, so the Y did not go
    // there.
    EXPECT_TRUE(framed.editor.document().section.bands.header.empty() ||
                framed.editor.document().section.bands.header.front().text().empty());
}

} // namespace
} // namespace app::editor

// The keeper's digest of a block: any change an edit can make to a block
// changes it, or a save would write the block's old text for the edited one.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "core/document/kept.hpp"

namespace core::document {
namespace {

// The rows that edit markup use other strings and another format, so none of them puts back the
// value set here.
Native markup() { return Native{"<x/>", "x", DocFormat::Docx}; }

// A paragraph that holds one of every record a block can hold, each field at a value of its own.
Document rich() {
    // The optional records are filled in because many edits reach straight through them, as in the
    // revision's author; an empty one would make that access undefined. The block order matters
    // too: paragraph, table, then bare markup, at 0, 1 and 2.
    Document document;
    // The picture rows move these to 11 and 21 and swap the data for four other bytes of the same
    // length, so a digest of the length alone would not do.
    document.images.push_back(Image{Bytes(4, std::byte{1}), "png", {}, 10, 20});
    Paragraph paragraph;
    Run run = Run::plain("text");
    run.style.size = 11;
    run.style.look = RunLook{};
    run.native = markup();
    run.wrapper = markup();
    run.revision = Revision{};
    paragraph.runs.push_back(run);
    // The run holds just the index of the picture. An edit to the image list leaves the block
    // itself as it was, and its digest must change all the same.
    paragraph.runs.push_back(Run::image_atom(0));
    paragraph.format.list = ListItem{};
    paragraph.format.look = StyleLook{};
    paragraph.native = markup();
    document.blocks.emplace_back(paragraph);
    Table table = Table::grid(1, 1);
    table.rows[0].cells[0].look = CellLook{};
    // Only the top border is set, so the width and color rows have a line to edit, while the
    // bottom, left and right rows test a border that appears where there was none.
    table.rows[0].cells[0].look->top = BorderLine{};
    table.rows[0].native = markup();
    table.rows[0].cells[0].native = markup();
    table.native = markup();
    table.widths = {100};
    document.blocks.emplace_back(table);
    // Markup standing as a block of its own, not attached to a paragraph or table.
    document.blocks.emplace_back(markup());
    return document;
}

// These shortcuts return references, so an edit lands in the document passed in. They rely on the
// block order above: std::get throws if another kind of block is found at that place.
Paragraph& paragraph(Document& d) { return std::get<Paragraph>(d.blocks[0]); }
Run& run(Document& d) { return paragraph(d).runs[0]; }
Cell& cell(Document& d) { return std::get<Table>(d.blocks[1]).rows[0].cells[0]; }

// Copies the boxed value, edits the copy and moves it back in, so the box receives a whole new
// value by assignment and is not written through.
template <class T, class F>
void change(DefaultedBox<T>& box, F f) {
    T value = *box;
    f(value);
    box = std::move(value);
}

// The name is shown when a row fails. The edit gets a fresh document each time, so rows do not
// depend on one another or on their order.
struct Change {
    const char* field;
    std::function<void(Document&)> edit;
};

// Each row must give its field a value other than the one in rich(), or the test stops there. A
// field newly added to a block needs a row here, and a record in rich() if it sits behind an
// optional one. Zero, false and a default color count as changes too: a note index of 0 must not
// digest like a run with no note. The last row swaps the kind of block, so the digest has to cover
// the kind as well as the contents.
const Change changes[] = {
    {"run text", [](Document& d) { run(d).text = "other"; }},
    {"bold", [](Document& d) { run(d).style.bold = true; }},
    {"italic", [](Document& d) { run(d).style.italic = true; }},
    {"underline", [](Document& d) { run(d).style.underline = true; }},
    {"strike", [](Document& d) { run(d).style.strike = true; }},
    {"size", [](Document& d) { run(d).style.size = 12; }},
    {"color", [](Document& d) { run(d).style.color = Rgb{1, 2, 3}; }},
    {"font", [](Document& d) { run(d).style.font = Symbol("Serif"); }},
    {"highlight", [](Document& d) { run(d).style.highlight = Rgb{}; }},
    {"vertical", [](Document& d) { run(d).style.vertical = superscript; }},
    {"code", [](Document& d) { run(d).style.code = true; }},
    {"link", [](Document& d) { run(d).style.link = Symbol("a.md"); }},
    {"look bold", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.bold = true; }); }},
    {"look italic", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.italic = false; }); }},
    {"look size", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.size = 9; }); }},
    {"look color", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.color = Rgb{}; }); }},
    {"look font", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.font = Symbol("Sans"); }); }},
    {"look east asian font", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.east_asia_font = Symbol("Sans"); }); }},
    {"look complex font", [](Document& d) { change(run(d).style.look, [](RunLook& l) { l.complex_font = Symbol("Sans"); }); }},
    {"note", [](Document& d) { run(d).note = 0; }},
    {"comment", [](Document& d) { run(d).comment = 0; }},
    {"field", [](Document& d) { run(d).field = Field::Page; }},
    {"revision author", [](Document& d) { run(d).revision->author = Symbol("Ann"); }},
    {"revision kind", [](Document& d) { run(d).revision->kind = RevisionKind::Deletion; }},
    {"native markup", [](Document& d) { run(d).native->xml = "<y/>"; }},
    {"native text", [](Document& d) { run(d).native->text = "y"; }},
    {"native format", [](Document& d) { run(d).native->format = DocFormat::Odt; }},
    {"endnote mark", [](Document& d) { run(d).native->endnote = 0; }},
    {"hidden text", [](Document& d) { run(d).native->hidden = std::string("hid"); }},
    {"bookmarks", [](Document& d) { run(d).native->names = NativeNames{{"here"}, {}}; }},
    {"wrapper", [](Document& d) { run(d).wrapper->xml = "<z>"; }},
    {"picture data", [](Document& d) { d.images[0].data = Bytes(4, std::byte{2}); }},
    {"picture type", [](Document& d) { d.images[0].media_type = "jpeg"; }},
    {"picture markup", [](Document& d) { d.images[0].native = markup(); }},
    {"picture width", [](Document& d) { d.images[0].width = 11; }},
    {"picture height", [](Document& d) { d.images[0].height = 21; }},
    {"role", [](Document& d) { paragraph(d).format.role = Role::quote(); }},
    {"heading level", [](Document& d) { paragraph(d).format.role = Role::heading(2); }},
    {"align", [](Document& d) { paragraph(d).format.align = Align::Center; }},
    {"line spacing", [](Document& d) { paragraph(d).format.line_spacing = 1.5f; }},
    {"space before", [](Document& d) { paragraph(d).format.space_before = 6; }},
    {"space after", [](Document& d) { paragraph(d).format.space_after = 6; }},
    {"indent left", [](Document& d) { paragraph(d).format.indent_left = 36; }},
    {"indent right", [](Document& d) { paragraph(d).format.indent_right = 36; }},
    {"first line indent", [](Document& d) { paragraph(d).format.first_line_indent = -18; }},
    {"list kind", [](Document& d) { paragraph(d).format.list->kind = ListKind::Numbered; }},
    {"list level", [](Document& d) { paragraph(d).format.list->level = 1; }},
    {"list start", [](Document& d) { paragraph(d).format.list->start = 3; }},
    {"number style", [](Document& d) { paragraph(d).format.list->number_style = NumberStyle::LowerRoman; }},
    {"list label", [](Document& d) { paragraph(d).format.list->label = std::string("%1)"); }},
    {"style space before", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.space_before = 1; }); }},
    {"style space after", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.space_after = 1; }); }},
    {"style line spacing", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.line_spacing = 2; }); }},
    {"style size", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.size = 14; }); }},
    {"style color", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.color = Rgb{}; }); }},
    {"style font", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.font = Symbol("Serif"); }); }},
    {"style east asian font", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.east_asia_font = Symbol("Serif"); }); }},
    {"style complex font", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.complex_font = Symbol("Serif"); }); }},
    {"style bold", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.bold = true; }); }},
    {"style italic", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.italic = true; }); }},
    {"style kerning", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.kerning = 8; }); }},
    {"style widow control", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.widow_control = false; }); }},
    {"style keep with next", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.keep_with_next = true; }); }},
    {"style contextual spacing", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.contextual_spacing = true; }); }},
    {"style id", [](Document& d) { change(paragraph(d).format.look, [](StyleLook& l) { l.style = Symbol("Body"); }); }},
    {"paragraph markup", [](Document& d) { paragraph(d).native->xml = "<p/>"; }},
    {"cell text", [](Document& d) { cell(d).paragraphs[0] = Paragraph::plain("c"); }},
    {"cell span", [](Document& d) { cell(d).span = 2; }},
    {"cell markup", [](Document& d) { cell(d).native->xml = "<tc/>"; }},
    {"cell border width", [](Document& d) { cell(d).look->top->width = 2; }},
    {"cell border color", [](Document& d) { cell(d).look->top->color = Rgb{}; }},
    {"cell bottom", [](Document& d) { cell(d).look->bottom = BorderLine{}; }},
    {"cell left", [](Document& d) { cell(d).look->left = BorderLine{}; }},
    {"cell right", [](Document& d) { cell(d).look->right = BorderLine{}; }},
    {"cell fill", [](Document& d) { cell(d).look->fill = Rgb{}; }},
    {"row markup", [](Document& d) { std::get<Table>(d.blocks[1]).rows[0].native->xml = "<tr/>"; }},
    {"table widths", [](Document& d) { std::get<Table>(d.blocks[1]).widths = {90}; }},
    {"table markup", [](Document& d) { std::get<Table>(d.blocks[1]).native->xml = "<tbl/>"; }},
    {"block markup", [](Document& d) { std::get<Native>(d.blocks[2]).xml = "<div/>"; }},
    {"block kind", [](Document& d) { d.blocks[2] = Rule{}; }},
};

// One digest for each block, in document order. The images go along because a block refers to its
// pictures by index and the digest has to follow that index to their contents.
std::vector<std::uint64_t> fingerprints(const Document& document) {
    std::vector<std::uint64_t> out;
    for (const Block& block : document.blocks)
        out.push_back(fingerprint(block, document.images));
    return out;
}

TEST(KeptFingerprint, EveryFieldAnEditCanChangeChangesIt) {
    const auto before = fingerprints(rich());
    // Three blocks must give three different digests; a set drops repeats, so a smaller size would
    // mean two blocks had digested alike.
    EXPECT_EQ(std::set(before.begin(), before.end()).size(), before.size());
    for (const auto& [field, edit] : changes) {
        SCOPED_TRACE(field);
        // Starting over from rich() keeps the difference down to one edit; carried over, an
        // earlier change could hide a field the digest leaves out.
        Document edited = rich();
        edit(edited);
        // Guards the row itself. If the edit changed nothing, or equality ignored the field, the
        // next check would blame the digest. As an ASSERT it ends the whole test, so the rows
        // after it are not run.
        ASSERT_NE(edited, rich());
        // The lists differ as soon as one block's digest does, so this asks that the edit be
        // noticed, not in which block.
        EXPECT_NE(fingerprints(edited), before);
    }
    // Copies and equal blocks built apart digest alike: the digest is of values, not places.
    EXPECT_EQ(fingerprints(rich()), before);
}

} // namespace
} // namespace core::document

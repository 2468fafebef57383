/*
 * Checks the questions a Document answers about itself: its plain text, the paragraphs inside a
 * block, whether saving in a format would lose something, and whether the body holds parts stored
 * for another format. Small builders make documents with a single feature each, so a failed check
 * points to that feature. The lossy matrix runs every such document against six formats, while the
 * other tests compare hand-traced results. Nothing is shared between tests.
 */
#include <gtest/gtest.h>

#include "core/document/model.hpp"

namespace core::document {
namespace {

Paragraph plain(const char* text) { return Paragraph::plain(text); }

// Rows are given cells only, so their other fields keep their defaults. The argument is taken by
// value, which lets the cells be moved out.
Table table_of(std::vector<std::vector<Cell>> rows) {
    Table table;
    for (auto& cells : rows)
        table.rows.push_back(Row{std::move(cells)});
    return table;
}

Cell cell_of(std::vector<Paragraph> paragraphs) { return Cell{std::move(paragraphs), 1}; }

TEST(DocumentPlainText, LinesPerBlock) {
    Document empty;
    EXPECT_EQ(empty.plain_text(), "");

    Document document;
    // Each block gives one line: the page break is a line with a form feed, the rule an empty
    // line, and the native block its stored text, never its markup.
    document.blocks = {plain("a"), PageBreak{}, plain("b"), Rule{}, Native{"<x/>", "kept", DocFormat::Docx}};
    EXPECT_EQ(document.plain_text(), "a\n\f\nb\n\nkept");

    // Cells are joined by tabs, and rows and the paragraphs within a cell by newlines, so q and z
    // share a line. The table without rows adds nothing, not even a final newline.
    Document tables;
    tables.blocks = {table_of({{cell_of({plain("x")}), cell_of({plain("y")})},
                               {cell_of({plain("p"), plain("q")}), cell_of({plain("z")})}}),
                     Table{}};
    EXPECT_EQ(tables.plain_text(), "x\ty\np\nq\tz");

    // The note atom is left out here, although Paragraph::text() shows an atom as U+FFFC.
    Paragraph with_note = plain("a");
    with_note.runs.push_back(document::Run::note_atom(0));
    with_note.runs.push_back(document::Run::plain("b"));
    EXPECT_EQ(Document::from_paragraphs({with_note}).plain_text(), "ab");
}

// The result holds pointers into the block, so the block has to outlive it. The order is by row,
// then by cell, then by paragraph within the cell.
TEST(DocumentBlockParagraphs, TableCellsInReadingOrder) {
    Block block = table_of({{cell_of({plain("1"), plain("2")}), cell_of({plain("3")})}, {cell_of({plain("4")})}});
    std::string order;
    for (const auto* p : Document::block_paragraphs(block))
        order += p->text();
    EXPECT_EQ(order, "1234");
    EXPECT_TRUE(Document::block_paragraphs(Block{Rule{}}).empty());
}

// Each feature is one document; the columns say where it is lossy.
struct LossyCase {
    // True means that saving in that format loses something. The order of the flags must match the
    // positional values in lossy_cases.
    const char* label;
    Document document;
    bool docx, odt, rtf, html, markdown, text;
};

Document with_run(document::Run run) {
    Paragraph p;
    p.runs.push_back(std::move(run));
    return Document::from_paragraphs({p});
}

Document with_format(ParagraphFormat format) {
    Paragraph p = plain("x");
    p.format = format;
    return Document::from_paragraphs({p});
}

// The empty document comes first as the baseline that no format loses. Rows are positional, so a
// new format needs a value in each of them.
std::vector<LossyCase> lossy_cases() {
    std::vector<LossyCase> cases;
    cases.push_back({"empty", Document{}, false, false, false, false, false, false});
    RunStyle bold;
    bold.bold = true;
    cases.push_back({"bold", with_run(document::Run::plain("b", bold)), false, false, false, false, false, true});
    // Bold survives in Markdown but a font size does not, so the two run styles are separate rows.
    RunStyle sized;
    sized.size = 14;
    cases.push_back({"size", with_run(document::Run::plain("s", sized)), false, false, false, false, true, true});
    ParagraphFormat heading;
    heading.role = Role::heading(1);
    cases.push_back({"heading", with_format(heading), false, false, false, false, false, true});
    ParagraphFormat bullet;
    bullet.list = ListItem{ListKind::Bullet, 0};
    cases.push_back({"bullet", with_format(bullet), false, false, false, false, false, true});
    ParagraphFormat centred;
    centred.align = Align::Center;
    cases.push_back({"centred", with_format(centred), false, false, false, false, true, true});
    // A title is lossy in Markdown although a heading is not, so the roles cannot be treated
    // alike.
    ParagraphFormat title;
    title.role = Role::title();
    cases.push_back({"title", with_format(title), false, false, false, false, true, true});

    // Plain text is not counted as lossy for the page size, nor for the comment below, while HTML
    // and Markdown are. Losing a footer does count for text, because its words would vanish.
    Document letter = Document::from_paragraphs({plain("x")});
    letter.section.page = PageSetup::of(PaperSize::Letter, Orientation::Portrait);
    cases.push_back({"letter", letter, false, false, false, true, true, false});

    Document commented = Document::from_paragraphs({plain("x")});
    commented.comments.push_back({"0", "A", std::nullopt, "note"});
    cases.push_back({"comment", commented, false, false, false, true, true, false});

    document::Run tracked = document::Run::plain("t");
    tracked.revision = Revision{Symbol("A"), RevisionKind::Insertion};
    cases.push_back({"revision", with_run(tracked), false, false, false, false, true, false});

    Document banded = Document::from_paragraphs({plain("x")});
    banded.section.bands.footer.push_back(plain("f"));
    cases.push_back({"footer", banded, false, false, false, true, true, true});

    // Markup kept from docx is lossy in each other format except plain text.
    Paragraph kept = plain("x");
    kept.native = Native{"<w:pPr/>", "", DocFormat::Docx};
    cases.push_back({"docx_native", Document::from_paragraphs({kept}), false, true, true, true, true, false});

    // The picture is only in the image list and no run refers to it, yet Markdown already counts
    // as lossy.
    Document pictured = Document::from_paragraphs({plain("x")});
    pictured.images.push_back(Image::from_data(Bytes{}, "png"));
    cases.push_back({"image_list", pictured, false, false, false, false, true, false});

    Document tabled;
    tabled.blocks.push_back(Table::grid(1, 1));
    cases.push_back({"table", tabled, false, false, false, false, false, true});
    return cases;
}

TEST(DocumentIsLossyAs, FeatureByFormatMatrix) {
    // The trace adds the row's label to each failure, as the six checks look the same for every
    // document.
    for (const auto& c : lossy_cases()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Docx), c.docx);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Odt), c.odt);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Rtf), c.rtf);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Html), c.html);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Markdown), c.markdown);
        EXPECT_EQ(c.document.is_lossy_as(DocFormat::Text), c.text);
    }
}

// A part is foreign when it was stored for a format other than the one asked about. The search
// must reach runs inside table cells, so the ODT wrapper is foreign to docx but not to ODT itself.
TEST(DocumentHasForeignParts, LooksAtBodyBlocksOnly) {
    Document document;
    Table table = Table::grid(1, 1);
    document::Run wrapped = document::Run::plain("w");
    wrapped.wrapper = Native{"<text:a>", "", DocFormat::Odt};
    table.rows[0].cells[0].paragraphs[0].runs.push_back(wrapped);
    document.blocks.push_back(table);
    EXPECT_TRUE(document.has_foreign_parts(DocFormat::Docx));
    EXPECT_FALSE(document.has_foreign_parts(DocFormat::Odt));

    Document rows;
    Table kept = Table::grid(2, 1);
    // Stored properties on a cell count too, even in the second row and without any text in the
    // cell.
    kept.rows[1].cells[0].native = Native{"<w:tc/>", "", DocFormat::Docx};
    rows.blocks.push_back(kept);
    EXPECT_TRUE(rows.has_foreign_parts(DocFormat::Odt)) << "stored cell properties";
    EXPECT_FALSE(rows.has_foreign_parts(DocFormat::Docx));

    // Notes lie outside the body blocks, so docx markup kept on a note is not reported for ODT.
    Document noted;
    noted.notes.push_back(Note{{}, Native{"<w:footnote/>", "", DocFormat::Docx}});
    EXPECT_FALSE(noted.has_foreign_parts(DocFormat::Odt));
}

} // namespace
} // namespace core::document

// Writing DOCX: real files read, written and read again keep their model and
// their untouched entries; a document built here opens in LibreOffice with its
// content in order; edited tables keep every cell's text.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "core/docx/docx.hpp"
#include "core/docx/markup.hpp"
#include "core/document/edit.hpp"
#include "core/document/metrics.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/tiny_png.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_bytes;

using testing_fixture::as_text;
using testing_fixture::shell;
using testing_fixture::slurp;

// Binary mode keeps line ends from being translated inside the archive. The stream is a temporary
// that is closed at the end of the statement, so the file is complete before a shell command opens
// it.
void spit(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << as_text(bytes);
}

using DocxWrite = testing_fixture::OfficeFixture;

// The source for a file produced by LibreOffice. It brings together character formatting, a link,
// a merged cell, both kinds of list and centred text, so that the round trip passes through many
// kinds of markup at once.
constexpr std::string_view html = R"(<html><head><meta charset="utf-8"></head><body>
<h1>Heading one</h1><p>Paragraph with <b>bold</b>, <i>italic</i> and <a href="https://example.org/x">a link</a>.</p>
<table border="1"><tr><td colspan="2">merged cell</td></tr><tr><td>left</td><td>right</td></tr></table>
<ol><li>first</li><li>second</li></ol><ul><li>apple</li><li>pear</li></ul><p style="text-align:center">Last words.</p></body></html>)";

// The source for a file produced by pandoc, whose DOCX markup differs from LibreOffice's. The
// footnote makes it contain a separate notes part.
constexpr std::string_view markdown = R"(# Report title

Some *emphasis* and a note.[^1]

- one
- two

[^1]: The footnote text.
)";

TEST_F(DocxWrite, RealFilesRoundTripAndKeepUntouchedEntries) {
    std::ofstream(m_dir / "doc.html") << html;
    std::ofstream(m_dir / "in.md") << markdown;
    // The converters write to the working directory, hence the cd first. The commands are chained,
    // so a failure in either gives a nonzero status and stops the test before it looks for files
    // that were not made.
    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to 'docx:MS Word 2007 XML' doc.html >/dev/null 2>&1"
                                " && pandoc in.md -o pandoc.docx",
                                m_dir.string(), soffice())),
              0);
    for (const char* name : {"doc.docx", "pandoc.docx"}) {
        auto copy = m_dir / fmt::format("copy-{}", name);
        // saved_unchanged gets the bytes of the real file and its result becomes the copy.
        // Comparing the text LibreOffice extracts from both files adds a judgement that does not
        // depend on this project's own reader.
        std::ofstream(copy, std::ios::binary) << saved_unchanged(slurp(m_dir / name), name);
        EXPECT_EQ(office_text(copy), office_text(m_dir / name)) << name;
    }
}

// Whitespace at the ends of a text without xml:space="preserve" is not shown;
// an unchanged save keeps it unshown and writes preserve only where needed.
TEST_F(DocxWrite, WhitespaceShowsAsInTheSource) {
    // The brackets stand in runs of their own, so spaces under test are at the very ends of their
    // w:t, and the plain text shows at a glance whether they survived. The middle run is bold,
    // which sets it apart from its neighbours.
    auto text = [](std::string_view t, bool preserved) {
        return fmt::format(R"(<w:p><w:r><w:t>[</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t{}>{}</w:t></w:r><w:r><w:t>]</w:t></w:r></w:p>)",
                           preserved ? R"( xml:space="preserve")" : "", t);
    };
    // The same texts appear with and without preserve, and the last paragraph mixes both within
    // one run. There "x " loses its trailing space and " y" keeps its leading one, so exactly one
    // space remains between the letters.
    auto body = text(" lead", false) + text("trail ", false) + text("in  side", false) + text("  both  ", false)
        + text(" lead", true) + text("in  side", true) + R"(<w:p><w:r><w:t>x </w:t><w:t xml:space="preserve"> y</w:t></w:r></w:p>)";
    package::Package package;
    package.put("[Content_Types].xml",
                R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
    // LibreOffice needs the package relationship to find the document at all.
    package.put("_rels/.rels", test_support::package_rels);
    package.put("word/document.xml", fmt::format(R"(<w:document xmlns:w="{}"><w:body>{}</w:body></w:document>)",
                                                 testing_fixture::word_ns, body));
    // finish is called on an rvalue and uses the package up, so all parts have to be put in before
    // this line and the package must not be used after it.
    auto source = *std::move(package).finish();
    auto document = read(as_bytes(source));
    ASSERT_TRUE(document);
    // Spaces inside a text stay even without preserve, as the third line shows; those at the ends
    // disappear. Only the fifth line, where preserve is set, begins with a space inside the
    // bracket.
    EXPECT_EQ(document->plain_text(), "[lead]\n[trail]\n[in  side]\n[both]\n[ lead]\n[in  side]\nx y");
    auto copy = saved_unchanged(source, "whitespace");
    // Unedited paragraphs are written as read: the writer's own form shows when every one is new.
    auto fresh = *document;
    // Clearing the kept source on a copy forces the writer to produce each paragraph from the
    // model. The document that was read stays as it was.
    fresh.kept = KeptSource{};
    auto written = write(fresh);
    ASSERT_TRUE(written) << written.error().text();
    copy = as_text(*written);
    auto xml = testing_fixture::entry(copy, "word/document.xml");
    // Double spaces in the middle need no attribute, so none is written. The following checks
    // cover a leading space that needs it, a text whose space was already dropped on reading, and
    // two neighbouring texts joined into one.
    EXPECT_NE(xml.find("<w:t>in  side</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<w:t xml:space="preserve"> lead</w:t>)"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:t>lead</w:t>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<w:t>x y</w:t>"), std::string::npos) << xml;
    std::ofstream(m_dir / "source.docx", std::ios::binary) << source;
    std::ofstream(m_dir / "copy.docx", std::ios::binary) << copy;
    // The copy compared here is the rewritten one, not the unchanged save. Although its markup
    // differs from the source, LibreOffice must show the same text for both.
    EXPECT_EQ(office_text(m_dir / "copy.docx"), office_text(m_dir / "source.docx"));
}

using test_support::tiny_png;

// Builds a document with a heading, a note, a comment, a list, a table, a picture and a page
// setup. The words run alphabetically from Alpha to Mike, which makes it easy to see which piece
// is missing or out of place.
Document built_document() {
    Document document;
    auto heading = Paragraph::plain("Alpha heading");
    heading.format.role = Role::heading(1);
    document.blocks.emplace_back(heading);
    auto intro = Paragraph::plain("Intro text");
    // The number is a position in document.notes, which is filled further down. Comments and
    // images are referred to in the same way, so the vectors must be complete before the document
    // is written and their order must not change.
    intro.runs.push_back(Run::note_atom(0));
    // A comment without words of its own is marked by a run that consists of the atom text and
    // carries the comment's index. Ordinary words tied to a comment take another path, which a
    // later test covers.
    Run remark = Run::plain(atom_text);
    remark.comment = 0;
    intro.runs.push_back(remark);
    document.blocks.emplace_back(intro);
    for (auto text : {"Bravo item", "Charlie item"}) {
        auto item = Paragraph::plain(text);
        item.format.list = ListItem{ListKind::Numbered, 0};
        document.blocks.emplace_back(item);
    }
    auto table = Table::grid(2, 3);
    const char* cells[] = {"Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India"};
    // Spreads the six words over two rows of three cells: index 4 gives row 4 / 3 = 1 and cell 4 %
    // 3 = 1, so "Hotel" lands in the middle of the second row.
    for (std::size_t i = 0; i < 6; ++i)
        table.rows[i / 3].cells[i % 3].paragraphs = {Paragraph::plain(cells[i])};
    document.blocks.emplace_back(table);
    Paragraph picture;
    picture.runs.push_back(Run::image_atom(0));
    document.blocks.emplace_back(picture);
    document.blocks.emplace_back(Paragraph::plain("Juliet closing"));
    document.images.push_back(Image::from_data(SharedBytes::copy_of(std::string_view(tiny_png())), "png"));
    document.images[0].width = document.images[0].height = 72;
    document.notes.push_back(Note{.paragraphs = {Paragraph::plain("Kilo note")}, .native = {}});
    document.comments.push_back(Comment{.id = "0", .author = "Lima", .date = {}, .text = "Mike remark"});
    document.section.page = PageSetup::of(PaperSize::A4, Orientation::Landscape);
    return document;
}

// Checks the written file in two ways: read back by this project's own reader, where the model
// must match, and converted by LibreOffice, where the words must come out in reading order.
TEST_F(DocxWrite, BuiltDocumentOpensInOfficeWithContentInOrder) {
    auto document = built_document();
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    expect_wellformed(as_text(*written), "built");
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->section.page, document.section.page);
    EXPECT_EQ(again->notes.size(), 1u);
    ASSERT_EQ(again->comments.size(), 1u);
    EXPECT_EQ(again->comments[0].text, "Mike remark");
    ASSERT_EQ(again->images.size(), 1u);
    // The picture is compared by its bytes, so it has to pass through the package without being
    // encoded again.
    EXPECT_EQ(again->images[0].data, document.images[0].data);
    EXPECT_EQ(again->plain_text(), document.plain_text());
    const auto& heading = std::get<Paragraph>(again->blocks[0]);
    EXPECT_EQ(heading.format.role, Role::heading(1));
    // Block 2 is the first list item, after the heading and the intro. The item was built without
    // a number style or label, but the written numbering definition states both, so they come back
    // as decimal and "%1.".
    EXPECT_EQ(std::get<Paragraph>(again->blocks[2]).format.list,
              (ListItem{.kind = ListKind::Numbered, .level = 0, .number_style = NumberStyle::Decimal, .label = "%1."}));

    auto file = m_dir / "built.docx";
    spit(file, *written);

    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to pdf built.docx >/dev/null 2>&1", m_dir.string(), soffice())), 0);
    std::string text;
    // The dash makes pdftotext print to its standard output, which shell collects in the string.
    // Going through PDF tests what is laid out on the page and not just what is stored.
    ASSERT_EQ(shell(fmt::format("pdftotext -layout '{}' -", (m_dir / "built.pdf").string()), &text), 0);
    std::size_t at = 0;
    // Every search starts where the word before it was found, so a word that appears too early
    // counts as missing. "Kilo" comes last although its reference is in the second paragraph,
    // because a footnote is printed at the foot of the page.
    for (auto word : {"Alpha", "Intro", "Bravo", "Charlie", "Delta", "Foxtrot", "India", "Juliet", "Kilo"}) {
        auto found = text.find(word, at);
        ASSERT_NE(found, std::string::npos) << word << " in\n" << text;
        at = found;
    }
}

// The vMerge value of a stored cell: "restart", "continue" or "-".
std::string merge_word(const Cell& cell) {
    // A cell without stored markup is turned into an error of the same result type, so it and
    // markup that cannot be parsed both end in a null head. The steps after it pass the null on,
    // and the answer is "-".
    auto head = cell.native ? xml::parse(cell.native->xml) : fail(CoreError::convert("no native"));
    const auto* properties = head ? head->child("tcPr") : nullptr;
    const auto* merge = properties ? properties->child("vMerge") : nullptr;
    // The attribute is optional, and its absence means "continue". Reading it as "-" would make a
    // bare w:vMerge look like a cell outside any merge.
    return merge ? std::string(merge->attr("val").value_or("continue")) : "-";
}

// The stored cell markup without its vMerge, which the writer may mend.
std::string unmerged(const Cell& cell) {
    // Works on a parsed copy, so removing the merge does not touch the cell. Two cells compare
    // equal when everything but the merge agrees, which is what the test needs, since an edit may
    // rightly turn a continuation into a start.
    auto head = cell.native ? xml::parse(cell.native->xml) : fail(CoreError::convert("no native"));
    if (!head)
        return "<none>";
    if (auto* properties = head->child("tcPr"))
        remove_children(properties->children, [](const xml::Element& e) { return e.is("vMerge"); });
    return head->to_xml();
}

// Rows inserted and deleted in a LibreOffice table keep every row's and
// cell's own stored properties (shading, widths, merges) and text; a new row
// takes those of the row it was inserted above, and merges stay sound.
TEST_F(DocxWrite, EditedRowsKeepTheirOwnPropertiesAndMergesStaySound) {
    // The first cell spans three rows and a fourth row stands outside the merge. Several cells
    // have different background colours, so properties that slipped to a neighbouring row or cell
    // would be noticed.
    constexpr std::string_view html = R"(<html><head><meta charset="utf-8"></head><body>
<table border="1" width="600"><col width="200"><col width="400">
<tr><td rowspan="3" bgcolor="#ffcc00">tall</td><td bgcolor="#99ccff">b1</td></tr>
<tr><td bgcolor="#ccffcc">b2</td></tr><tr><td>b3</td></tr><tr><td>c1</td><td bgcolor="#ff9999">c2</td></tr></table>
</body></html>)";
    std::ofstream(m_dir / "merged.html") << html;
    ASSERT_EQ(shell(fmt::format("cd '{}' && {} --convert-to 'docx:MS Word 2007 XML' merged.html >/dev/null 2>&1", m_dir.string(),
                                soffice())),
              0);
    auto source = slurp(m_dir / "merged.docx");
    auto original = read(as_bytes(source));
    ASSERT_TRUE(original) << original.error().text();
    // Returns a pointer to the first table among the blocks, or null if there is none. It points
    // into the document passed in, so it is valid only as long as that document lives and its
    // blocks are not moved.
    auto table_of = [](Document& document) -> Table* {
        auto at = std::ranges::find_if(document.blocks, [](const Block& b) { return std::holds_alternative<Table>(b); });
        return at == document.blocks.end() ? nullptr : &std::get<Table>(*at);
    };
    ASSERT_NE(table_of(*original), nullptr);
    ASSERT_EQ(table_of(*original)->rows.size(), 4u);
    auto body = **package::Package::open(source)->read("word/document.xml");
    // Both checks make sure that LibreOffice really wrote merges and shading. Without them the
    // comparisons below could pass on a table that has nothing to lose.
    ASSERT_NE(body.find("w:vMerge"), std::string::npos);
    ASSERT_NE(body.find("w:shd"), std::string::npos);

    struct Case {
        const char* name;
        void (*edit)(Table&);
        std::vector<std::string> merges;  // column 0, row by row
        const char* office_text;
        const char* rowspan;  // how LibreOffice sees the merged cell
    };
    // In the first case the new row joins the merge and "c1" is deleted, so 4 + 1 - 1 rows remain
    // and the merge covers four. In the second the row above copies the start mark and becomes a
    // merge of its own, while the old one still covers three; index 9 lies past the end and
    // appends, giving six rows. In the third the second row takes over as the start. The expected
    // text has a line for each cell, also the covered ones, and a last line for the paragraph
    // after the table.
    const Case cases[] = {
        {"insert inside the merge, delete the last row",
         [](Table& t) {
             t.insert_row(1);
             t.rows[1].cells[1].paragraphs = {Paragraph::plain("fresh")};
             t.delete_row(4);
         },
         {"restart", "continue", "continue", "continue"}, "tall\nb1\n\nfresh\n\nb2\n\nb3\n\n", R"(rowspan="4")"},
        {"insert above the merge and append",
         [](Table& t) {
             t.insert_row(0);
             t.rows[0].cells[0].paragraphs = {Paragraph::plain("top")};
             t.insert_row(9);
         },
         {"restart", "restart", "continue", "continue", "-", "-"}, "top\n\ntall\nb1\n\nb2\n\nb3\nc1\nc2\n\n\n\n", R"(rowspan="3")"},
        {"delete the merge's first row",
         [](Table& t) { t.delete_row(0); },
         {"restart", "continue", "-"}, "\nb2\n\nb3\nc1\nc2\n\n", R"(rowspan="2")"},
    };
    for (const auto& c : cases) {
        // Every case edits a copy, so the edits do not add up. The table pointer has to be fetched
        // from the copy, because one taken from the original would change the document for the
        // cases that follow.
        auto document = *original;
        auto& table = *table_of(document);
        c.edit(table);
        auto written = write(document);
        ASSERT_TRUE(written) << c.name << ": " << written.error().text();
        expect_wellformed(as_text(*written), "table");
        auto again = read(*written);
        ASSERT_TRUE(again) << c.name << ": " << again.error().text();
        auto* reread = table_of(*again);
        ASSERT_NE(reread, nullptr) << c.name;
        // The row count must agree before the loop, since both tables and the list of expected
        // merges are indexed by the same row number.
        ASSERT_EQ(reread->rows.size(), table.rows.size()) << c.name;
        for (std::size_t r = 0; r < table.rows.size(); ++r) {
            // The row's stored markup is compared with the edited model and not with the first
            // file. An inserted row already has the markup copied from its neighbour, so it is
            // held to the same rule as the others.
            EXPECT_EQ(reread->rows[r].native, table.rows[r].native) << c.name << ": row " << r;
            ASSERT_EQ(reread->rows[r].cells.size(), table.rows[r].cells.size()) << c.name << ": row " << r;
            for (std::size_t i = 0; i < table.rows[r].cells.size(); ++i) {
                const auto& cell = table.rows[r].cells[i];
                EXPECT_EQ(reread->rows[r].cells[i].text(), cell.text()) << c.name << ": row " << r << " cell " << i;
                // Merges are left out of this comparison and checked on their own below. That way
                // a changed merge mark is not taken for lost shading or width, and a real loss
                // still shows.
                EXPECT_EQ(unmerged(reread->rows[r].cells[i]), unmerged(cell)) << c.name << ": row " << r << " cell " << i;
            }
            EXPECT_EQ(merge_word(reread->rows[r].cells[0]), c.merges[r]) << c.name << ": row " << r;
        }
        auto file = m_dir / "edited.docx";
        spit(file, *written);
        // LibreOffice begins its UTF-8 text export with a byte order mark, the three bytes EF BB
        // BF, so the expected text needs it too.
        EXPECT_EQ(office_text(file), std::string("\xEF\xBB\xBF") + c.office_text) << c.name;
        auto html_dir = m_dir / "html";
        // The HTML goes to a directory of its own. Its rowspan shows how many rows LibreOffice
        // takes the merged cell to cover, which the extracted text alone cannot tell.
        ASSERT_EQ(shell(fmt::format("{} --convert-to html --outdir '{}' '{}' >/dev/null 2>&1", soffice(), html_dir.string(), file.string())), 0);
        auto html = slurp(html_dir / "edited.html");
        EXPECT_NE(html.find(c.rowspan), std::string::npos) << c.name << ":\n" << html;
    }
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

using testing_fixture::Fixture;

// Gives one part of a written document as text, and an empty string if the package has no such
// part or it cannot be read.
std::string entry(const Bytes& docx, std::string_view name) {
    auto package = package::Package::open(as_text(docx));
    auto bytes = package->read(name);
    return bytes && *bytes ? **bytes : std::string();
}

// A paragraph with one inline picture, in which only the relationship id varies. The size is in
// English Metric Units, 914400 to the inch, so the picture is one inch square.
std::string drawing_body(std::string_view rel) {
    return fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="P"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:nvPicPr><pic:cNvPr id="0" name="P"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="{}"/></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        rel);
}

// Takes run properties along the path the paragraph test uses for paragraph properties: read,
// change one field of the style, write, and search the document part. Properties the model does
// not know must survive beside the changed one.
TEST(DocxWriteMarkup, StoredRunPropertiesChangeOnlyWhereTheModelDiffers) {
    struct Case {
        const char* name;
        const char* properties;
        void (*edit)(RunStyle&);
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Font sizes are stored in half points, so 10.5 points equal the stored 21 and nothing is
    // rewritten. Yellow FFFF00 has a highlight name, but FFFF01 has none, so it must be written as
    // shading with the exact colour. Bold set over an explicit off replaces that element instead
    // of adding a second one. In the last case w:foo stood first and ends up last, after the known
    // properties in schema order.
    const Case cases[] = {
        {"bold over explicit off", R"(<w:b w:val="0"/><w:spacing w:val="20"/>)", [](RunStyle& s) { s.bold = true; },
         {"<w:b/>", R"(<w:spacing w:val="20"/>)"}, {R"(<w:b w:val="0"/>)"}},
        {"size kept when equal", R"(<w:sz w:val="21"/>)", [](RunStyle& s) { s.size = 10.5f; }, {R"(<w:sz w:val="21"/>)"}, {}},
        {"odd highlight as shading", "", [](RunStyle& s) { s.highlight = Rgb{0xFF, 0xFF, 0x01}; },
         {R"(<w:shd w:val="clear" w:color="auto" w:fill="FFFF01"/>)"}, {"<w:highlight"}},
        {"named highlight", "", [](RunStyle& s) { s.highlight = Rgb{0xFF, 0xFF, 0x00}; }, {R"(<w:highlight w:val="yellow"/>)"}, {}},
        {"theme font survives", R"(<w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/>)", [](RunStyle&) {}, {"w:asciiTheme"}, {}},
        {"superscript", "", [](RunStyle& s) { s.vertical = superscript; }, {R"(<w:vertAlign w:val="superscript"/>)"}, {}},
        {"unknown properties last, known in order", R"(<w:foo/><w:i/>)", [](RunStyle& s) { s.bold = true; },
         {"<w:rPr><w:b/><w:i/><w:foo/></w:rPr>"}, {}},
    };
    for (const auto& c : cases) {
        Fixture fixture{.body = fmt::format("<w:p><w:r><w:rPr>{}</w:rPr><w:t>x</w:t></w:r></w:p>", c.properties)};
        auto bytes = fixture.bytes();
        auto document = read(as_bytes(bytes));
        ASSERT_TRUE(document) << c.name << ": " << document.error().text();
        // Relies on the paragraph being the first block and its only text being the first run. The
        // reference leads into the document, so the edit takes effect in the write that follows.
        c.edit(std::get<Paragraph>(document->blocks[0]).runs[0].style);
        auto written = write(*document);
        ASSERT_TRUE(written) << c.name;
        auto xml = entry(*written, "word/document.xml");
        for (const auto* text : c.present)
            EXPECT_NE(xml.find(text), std::string::npos) << c.name << ": " << text << " in " << xml;
        for (const auto* text : c.absent)
            EXPECT_EQ(xml.find(text), std::string::npos) << c.name << ": " << text << " in " << xml;
    }
}

// Text the model ties to a comment (not a reference atom) once became a bare
// reference and lost its words.
TEST(DocxWriteMarkup, TextTiedToACommentStaysInsideTheCommentsRange) {
    Paragraph paragraph = Paragraph::plain("before ");
    // Two runs with different styles belong to the same comment, so the range has to extend over
    // both. A range written for each run by itself would split one remark into two.
    document::Run noted = document::Run::plain("noted", RunStyle{.bold = true});
    noted.comment = 0;
    document::Run more = document::Run::plain(" words");
    more.comment = 0;
    paragraph.runs.insert(paragraph.runs.end(), {noted, more, document::Run::plain(" after")});
    auto document = Document::from_paragraphs({paragraph});
    // The run refers to the comment by its position, 0, while the file uses its id, "4". Choosing
    // different values shows that the writer translates one into the other.
    document.comments.push_back(Comment{.id = "4", .author = "Ann", .date = {}, .text = "remark"});
    auto written = write(document);
    ASSERT_TRUE(written) << written.error().text();
    auto body = testing_fixture::entry(as_text(*written), "word/document.xml");
    auto start = body.find(R"(<w:commentRangeStart w:id="4"/>)");
    auto end = body.find(R"(<w:commentRangeEnd w:id="4"/>)");
    auto reference = body.find(R"(<w:commentReference w:id="4"/>)");
    ASSERT_NE(start, std::string::npos) << body;
    // The order in the markup must be range start, the first run, the last run, range end and then
    // the reference. A word outside this span would no longer be shown as commented.
    EXPECT_LT(start, body.find("noted"));
    EXPECT_GT(end, body.find(" words"));
    EXPECT_GT(reference, end);
    // The offset of 5 lies just inside the element name found before, so the search cannot meet
    // the same reference again and finds at most a second one.
    EXPECT_EQ(body.find("commentReference", reference + 5), std::string::npos) << "one reference for the whole range";
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->plain_text(), "before noted words after");
    ASSERT_EQ(again->comments.size(), 1u);
    EXPECT_EQ(again->comments[0].text, "remark");
}

// The five paragraphs count 3, 4, nothing, 2, 3. Since no source package supplies numbering, the
// writer has to create lists that begin at these values by itself.
TEST(DocxWriteMarkup, ListStartsWithoutASourcePackageBeginTheirOwnCount) {
    std::vector<Paragraph> paragraphs;
    for (const char* text : {"three", "four", "gap", "two", "three again"}) {
        paragraphs.push_back(Paragraph::plain(text));
        if (std::string_view(text) != "gap")
            paragraphs.back().format.list = ListItem{.kind = ListKind::Numbered, .level = 0};
    }
    paragraphs[0].format.list->start = 3;
    paragraphs[3].format.list->start = 2;
    auto written = write(Document::from_paragraphs(paragraphs));
    ASSERT_TRUE(written) << written.error().text();
    auto numbering = entry(*written, "word/numbering.xml");
    // A start other than the usual one is written as a w:startOverride on the list. Two different
    // starts need two of them, so each is looked for separately.
    EXPECT_NE(numbering.find(R"(<w:startOverride w:val="3"/>)"), std::string::npos) << numbering;
    EXPECT_NE(numbering.find(R"(<w:startOverride w:val="2"/>)"), std::string::npos) << numbering;
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    std::vector<std::optional<std::uint32_t>> starts;
    for (const auto& block : again->blocks) {
        const auto& list = std::get<Paragraph>(block).format.list;
        starts.push_back(list ? list->start : std::nullopt);
    }
    // The start comes back on the first item of each list and nowhere else. Items that merely
    // continue stay without one, otherwise each would begin a new count when the document is
    // written again.
    EXPECT_EQ(starts, (std::vector<std::optional<std::uint32_t>>{3, std::nullopt, std::nullopt, 2, std::nullopt}));
}

// Lists read from other formats keep their own number shapes: each shape gets
// a definition of its own, a level first used in a list takes the shape asked
// there, and a list carried on or begun anew keeps its numbers.
TEST_F(DocxWrite, ListsShowTheirOwnNumberStyles) {
    struct Item {
        const char* text;
        std::uint8_t level;
        std::optional<NumberStyle> style;
        std::optional<std::string> label;
        std::optional<std::uint32_t> start;
    };
    // "four" starts at 4 after a gap and "five" continues it. "six" changes the shape without a
    // start and still counts on, so it shows the sixth letter, F. "sub" uses a second level, after
    // which "three" goes on at the first. "plain" asks for no shape and follows a gap, so it
    // begins at 1 in the default style.
    const Item items[] = {
        {"one", 0, NumberStyle::UpperRoman, {}, {}},
        {"two", 0, NumberStyle::UpperRoman, {}, {}},
        {"sub", 1, NumberStyle::LowerLetter, "%2)", {}},
        {"three", 0, NumberStyle::UpperRoman, {}, {}},
        {"gap", 0, {}, {}, {}},
        {"four", 0, NumberStyle::UpperRoman, {}, 4},
        {"five", 0, NumberStyle::UpperRoman, {}, {}},
        {"six", 0, NumberStyle::UpperLetter, "(%1)", {}},
        {"gap", 0, {}, {}, {}},
        {"seven", 0, NumberStyle::Decimal, {}, 7},
        {"eight", 0, NumberStyle::Decimal, {}, {}},
        {"gap", 0, {}, {}, {}},
        {"plain", 0, {}, {}, {}},
    };
    std::vector<Paragraph> paragraphs;
    for (const auto& item : items) {
        paragraphs.push_back(Paragraph::plain(item.text));
        if (std::string_view(item.text) != "gap")
            paragraphs.back().format.list = ListItem{ListKind::Numbered, item.level, item.start, item.style, item.label};
        if (std::string_view(item.text) == "plain")
            paragraphs.back().format.list = ListItem{ListKind::Numbered, 0};
    }
    auto written = write(Document::from_paragraphs(paragraphs));
    ASSERT_TRUE(written) << written.error().text();
    auto numbering = entry(*written, "word/numbering.xml");
    // The first and last place of "upperLetter" must be the same, so the format occurs in a single
    // level of a single definition.
    EXPECT_EQ(numbering.find("upperLetter"), numbering.rfind("upperLetter")) << "one definition per shape:\n" << numbering;

    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    std::vector<Paragraph> read_back;
    for (const auto& block : again->blocks)
        read_back.push_back(std::get<Paragraph>(block));
    // The numbers run parallel to the paragraphs, gaps included, so both are read with the same
    // index in the loop below.
    auto numbers = edit::list_numbers(read_back);
    std::vector<std::string> markers;
    for (std::size_t i = 0; i < read_back.size(); ++i) {
        const auto& list = read_back[i].format.list;
        markers.push_back(list ? list_marker(*list, numbers[i]) : "-");
    }
    // The markers combine shape and count: number 4 in upper Roman with the usual label gives
    // "IV.", and number 6 as a letter in the label "(%1)" gives "(F)".
    EXPECT_EQ(markers, (std::vector<std::string>{"I.", "II.", "a)", "III.", "-", "IV.", "V.", "(F)", "-", "7.", "8.", "-", "1."}))
        << "an item of no shape of its own is numbered by its level";

    auto file = m_dir / "lists.docx";
    spit(file, *written);
    auto text = office_text(file);
    std::size_t at = 0;
    // LibreOffice must show the same markers in front of the same texts. Each search goes on from
    // the last hit, so the lines also have to be in order.
    for (auto line : {"I. one", "II. two", "a) sub", "III. three", "IV. four", "V. five", "(F) six", "7. seven", "8. eight", "1. plain"}) {
        auto found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
        at = found;
    }
}

// Characters XML 1.0 forbids cannot reach a part; each one left out is counted.
TEST(DocxWriteMarkup, CharactersXmlCannotHoldAreCountedWhereverTheyStand) {
    // The forbidden characters are spread over different parts of the file: body text, link
    // target, header, footnote, comment author and comment text. Each place is written by its own
    // route and has to add to the same count.
    auto linked = Paragraph::plain("site");
    linked.runs[0].style.link = Symbol("https://example.org/a\x06/b");
    auto document = Document::from_paragraphs({Paragraph::plain("body\x01text\x1b"), linked});
    document.section.bands.header = {Paragraph::plain("head\x02")};
    document.notes.push_back(Note{.paragraphs = {Paragraph::plain("note\x03")}, .native = {}});
    document.comments.push_back(Comment{.id = "1", .author = "A\x04", .date = {}, .text = "said\x05"});
    auto written = write_reporting(document);
    ASSERT_TRUE(written) << written.error().text();
    // The sum is two in the body text and one each in the link, the header, the note, the
    // comment's author and its text: 2 + 5 = 7.
    EXPECT_EQ(written->dropped_characters, 7u) << "the link's relationship counts too";
    auto again = read(written->bytes);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->plain_text(), "bodytext\nsite");
    EXPECT_EQ(again->comments.at(0).text, "said");
    // Writing what was read back drops nothing, which shows that the characters are gone from the
    // file and that the count belongs to a single write.
    auto clean = write_reporting(*again);
    ASSERT_TRUE(clean);
    EXPECT_EQ(clean->dropped_characters, 0u);
}

TEST(DocxWriteMarkup, DrawingPastedFromAnotherDocumentGetsItsOwnMedia) {
    // Source and target use the same relationship id and the same part name, but their picture
    // data differ. If the pasted drawing kept its stored id as it was, it would show the target's
    // picture.
    Fixture with_picture{.body = drawing_body("rIdPic"),
                         .rels = {{"rIdPic", "image", "media/a.png"}},
                         .parts = {{"word/media/a.png", "PNGDATA-ONE"}}};
    // The target document has a different picture under the same id.
    Fixture target{.body = drawing_body("rIdPic") + "<w:p><w:r><w:t>text</w:t></w:r></w:p>",
                   .rels = {{"rIdPic", "image", "media/a.png"}},
                   .parts = {{"word/media/a.png", "PNGDATA-TWO"}}};
    auto source_bytes = with_picture.bytes();
    auto target_bytes = target.bytes();
    auto source = read(as_bytes(source_bytes));
    auto document = read(as_bytes(target_bytes));
    ASSERT_TRUE(source && document);
    ASSERT_EQ(source->images.size(), 1u);
    document->images.push_back(source->images[0]);
    Paragraph pasted;
    // The index is taken after the image has been added, so it points at the last one, here 1.
    // Computing it before the push would refer to the target's own picture.
    pasted.runs.push_back(Run::image_atom(document->images.size() - 1));
    document->blocks.push_back(pasted);

    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->images.size(), 2u);
    // Both pictures are compared by content: the target's own must stay first and untouched, and
    // the pasted one must bring its data along as a second image.
    EXPECT_EQ(again->images[0].data, SharedBytes::copy_of(std::string_view("PNGDATA-TWO")));
    EXPECT_EQ(again->images[1].data, SharedBytes::copy_of(std::string_view("PNGDATA-ONE")));
}

// Word keeps the separator lines in the footnotes part as special notes, here with the ids -1 and
// 0. An edit to a real note has to leave those in place and keep id 7, because the body refers to
// the note by it.
TEST(DocxWriteMarkup, EditedFootnoteKeepsSeparatorsAndItsId) {
    auto footnotes = testing_fixture::word_part(
        "footnotes",
        R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
        R"(<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>)"
        R"(<w:footnote w:id="7"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>old note</w:t></w:r></w:p></w:footnote>)");
    Fixture fixture{.body = R"(<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id="7"/></w:r></w:p>)",
                    .rels = {{"rIdF", "footnotes", "footnotes.xml"}},
                    .parts = {{"word/footnotes.xml", footnotes}}};
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    // The part contains three footnote elements, but the two separators are not notes of the
    // document, so the model holds one.
    ASSERT_EQ(document->notes.size(), 1u);

    auto unchanged = write(*document);
    ASSERT_TRUE(unchanged);
    // With no edit the part must be identical to what was read, character for character, not just
    // equal in meaning.
    EXPECT_EQ(entry(*unchanged, "word/footnotes.xml"), footnotes);

    document->notes[0].paragraphs = {Paragraph::plain("new note")};
    auto written = write(*document);
    ASSERT_TRUE(written);
    auto xml = entry(*written, "word/footnotes.xml");
    EXPECT_NE(xml.find(R"(w:type="separator" w:id="-1")"), std::string::npos) << xml;
    // The new text is a plain paragraph without a mark, so the writer must put w:footnoteRef in
    // front of it. Without that run the note would appear at the foot of the page with no number.
    EXPECT_NE(xml.find(R"(<w:footnote w:id="7"><w:p><w:r><w:footnoteRef/></w:r>)"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("old note"), std::string::npos);
    auto again = read(*written);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->notes[0].paragraphs[0].text(), "new note");
    // The reference in the body and the id in the notes part have to stay a pair. If one were
    // renumbered alone, the body would point at a note that does not exist.
    EXPECT_NE(entry(*written, "word/document.xml").find(R"(<w:footnoteReference w:id="7"/>)"), std::string::npos);
}

TEST(DocxWriteMarkup, HeaderIsRewrittenOnlyWhenItChanged) {
    auto header = testing_fixture::word_part("hdr", "<w:p><w:r><w:t>old header</w:t></w:r></w:p>");
    // The header hangs on the section properties through a relationship id, with the text in a
    // part of its own. The type "default" is the one used for ordinary pages.
    Fixture fixture{.body = R"(<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="default" r:id="rIdH"/></w:sectPr>)",
                    .rels = {{"rIdH", "header", "header1.xml"}},
                    .parts = {{"word/header1.xml", header}}};
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->section.bands.header.size(), 1u);

    auto unchanged = write(*document);
    ASSERT_TRUE(unchanged);
    // An untouched header is returned exactly as stored, and the next check makes sure that the
    // section still refers to it by its old id.
    EXPECT_EQ(entry(*unchanged, "word/header1.xml"), header);
    EXPECT_NE(entry(*unchanged, "word/document.xml").find(R"(r:id="rIdH")"), std::string::npos);

    // The header replaces an existing part, while the footer has none yet and needs a new part, a
    // relationship and a reference in the section. Reading the result back tests this whole chain,
    // since a missing link would leave the footer empty.
    document->section.bands.header = {Paragraph::plain("new header")};
    document->section.bands.footer = {Paragraph::plain("new footer")};
    auto written = write(*document);
    ASSERT_TRUE(written);
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->section.bands.header.size(), 1u);
    EXPECT_EQ(again->section.bands.header[0].text(), "new header");
    ASSERT_EQ(again->section.bands.footer.size(), 1u);
    EXPECT_EQ(again->section.bands.footer[0].text(), "new footer");
}

} // namespace
} // namespace core::document::docx

// Paragraphs, body blocks and tables written back: stored markup changes only
// where the model says differently; blocks built in memory get fixed markup.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/document/edit.hpp"
#include "core/docx/docx.hpp"
#include "core/package/xml.hpp"
#include "core/package/zip_package.hpp"
#include "docx_fixture.hpp"
#include "tests/support/outline_headings.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_bytes;
using testing_fixture::Fixture;
using testing_fixture::Rel;
using testing_fixture::word_part;

// The written body without its section properties.
std::string body_of(const Result<Bytes>& written) {
    // A failed write turns into a text that holds the error message. A check for markup that
    // should be present then fails and prints the reason, so the tests below can pass the result
    // of write straight in without asserting on it first.
    if (!written)
        return "<failed: " + written.error().text() + ">";
    // Package::open takes the archive as a std::string, so the written bytes are copied into one.
    // The cast is needed because Bytes holds another element type than char.
    auto package = package::Package::open(std::string(reinterpret_cast<const char*>(written->data()), written->size()));
    // The first dereference unwraps the result of the read and the second the entry itself, which
    // may be absent. The document part is taken for granted here because a written DOCX has to
    // have one.
    auto root = xml::parse(**package->read("word/document.xml"));
    std::string out;
    // The loop goes through direct children of w:body, so a w:sectPr is left out when it stands at
    // the end of the body. The remaining elements are joined with nothing between them, which lets
    // a test match markup that runs from one block into the next.
    for (const auto& child : root->child("body")->elements()) {
        if (!child.is("sectPr"))
            out += child.to_xml();
    }
    return out;
}

// Texts to look for and texts that must be missing, both matched as plain substrings of the body.
// Attribute order and element order inside one text therefore count, while the order of the texts
// among themselves does not.
struct Expect {
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// EXPECT is used instead of ASSERT so that one run reports each missing or unwanted text of a
// case. The label tells which table row failed, as the cases share this code.
void check(const std::string& label, const std::string& body, const Expect& expect) {
    for (const auto& text : expect.present)
        EXPECT_NE(body.find(text), std::string::npos) << label << ": " << text << " in " << body;
    for (const auto& text : expect.absent)
        EXPECT_EQ(body.find(text), std::string::npos) << label << ": " << text << " in " << body;
}

// Heading1 is a heading through its built-in name, Fancy is a custom style without any role, and
// Listed brings numbering along although the paragraph itself has no w:numPr. The cases below need
// these three to tell what comes from the style from what the paragraph states.
constexpr std::string_view styles = R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/></w:style>)"
                                    R"(<w:style w:type="paragraph" w:styleId="Fancy"><w:name w:val="Fancy"/></w:style>)"
                                    R"(<w:style w:type="paragraph" w:styleId="Listed"><w:name w:val="Listed"/>)"
                                    R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr></w:style>)";
// The chain is numId 1 to abstractNum 0 to a bullet at level 0. Both the Listed style and the
// stored list case point at numId 1, so without this part those references would lead nowhere.
constexpr std::string_view numbering = R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
                                       R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)";

// Each case goes through the same path: the properties are put into a one-paragraph document, read
// into the model, edited there and written, and then the markup is searched. A property whose
// model value still agrees with the stored markup has to come back as it stood, even where the
// writer would spell it differently.
TEST(DocxWriteParagraph, StoredPropertiesChangeOnlyWhereTheModelDiffers) {
    struct Case {
        const char* name;
        const char* properties;
        // A plain function pointer is enough because the edits are lambdas that capture nothing.
        // An edit that needs a local variable would not convert to this type.
        void (*edit)(ParagraphFormat&);
        Expect expect;
        // Stored paragraph markup in place of what the reader kept.
        const char* native = nullptr;
    };
    // Stored lengths are twentieths of a point and automatic line spacing is counted in 240ths of
    // a line. So 13 points become 260, an indent of 72 points becomes 1440, a first line indent of
    // -18 becomes a hanging 360, and a spacing of 1.15 becomes 276. The value 12.004 would be
    // 240.08, close enough to the stored 240 to leave it alone. Resetting line_spacing removes
    // w:line where the rule is auto but leaves an exact height in place.
    const Case cases[] = {
        {"no stored markup, default format", "", [](ParagraphFormat&) {}, {{"<w:p><w:r>"}, {"<w:pPr"}}},
        {"spacing within 0.01 stays", R"(<w:spacing w:before="240"/>)", [](ParagraphFormat& f) { f.space_before = 12.004f; },
         {{R"(<w:spacing w:before="240"/>)"}, {}}},
        {"spacing changed", R"(<w:spacing w:before="240"/>)", [](ParagraphFormat& f) { f.space_before = 13; },
         {{R"(<w:spacing w:before="260"/>)"}, {}}},
        {"line spacing", "", [](ParagraphFormat& f) { f.line_spacing = 1.15f; }, {{R"(<w:spacing w:line="276" w:lineRule="auto"/>)"}, {}}},
        {"line spacing over an exact height", "", [](ParagraphFormat& f) { f.line_spacing = 1.15f; },
         {{R"(<w:spacing w:line="276" w:lineRule="auto"/>)"}, {"exact"}}, R"(<w:p><w:pPr><w:spacing w:line="276" w:lineRule="exact"/></w:pPr></w:p>)"},
        {"exact line height stays", R"(<w:spacing w:line="300" w:lineRule="exact"/>)", [](ParagraphFormat& f) { f.line_spacing.reset(); },
         {{R"(<w:spacing w:line="300" w:lineRule="exact"/>)"}, {}}},
        {"automatic line spacing dropped", R"(<w:spacing w:after="100" w:line="360" w:lineRule="auto"/>)",
         [](ParagraphFormat& f) { f.line_spacing.reset(); }, {{R"(<w:spacing w:after="100"/>)"}, {}}},
        {"hanging indent", R"(<w:ind w:left="720" w:firstLine="200"/>)", [](ParagraphFormat& f) { f.first_line_indent = -18; },
         {{R"(<w:ind w:left="720" w:hanging="360"/>)"}, {"firstLine"}}},
        {"indent under its stored name", "", [](ParagraphFormat& f) { f.indent_left = 72; },
         {{R"(<w:ind w:start="1440"/>)"}, {"w:left"}}, R"(<w:p><w:pPr><w:ind w:start="720"/></w:pPr></w:p>)"},
        {"heading without a style", "", [](ParagraphFormat& f) { f.role = Role::heading(2); }, {{R"(<w:pStyle w:val="Heading2"/>)"}, {}}},
        {"heading made normal", R"(<w:pStyle w:val="Heading1"/><w:outlineLvl w:val="0"/>)", [](ParagraphFormat& f) { f.role = Role::normal(); },
         {{}, {"pStyle", "outlineLvl"}}},
        {"heading style beside its outline level", R"(<w:pStyle w:val="Heading1"/><w:outlineLvl w:val="0"/>)", [](ParagraphFormat&) {},
         {{R"(<w:pStyle w:val="Heading1"/><w:outlineLvl w:val="0"/>)"}, {}}},
        {"heading style beside another outline level", R"(<w:pStyle w:val="Heading1"/><w:outlineLvl w:val="2"/>)",
         [](ParagraphFormat&) {}, {{R"(<w:pStyle w:val="Heading1"/><w:outlineLvl w:val="2"/>)"}, {}}},
        {"custom style survives normal", R"(<w:pStyle w:val="Fancy"/><w:outlineLvl w:val="1"/>)",
         [](ParagraphFormat& f) { f.role = Role::normal(); }, {{R"(<w:pStyle w:val="Fancy"/>)"}, {"outlineLvl"}}},
        {"style numbering cancelled", R"(<w:pStyle w:val="Listed"/>)", [](ParagraphFormat& f) { f.list.reset(); },
         {{R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="0"/></w:numPr>)"}, {}}},
        {"numId 0 stays", R"(<w:numPr><w:ilvl w:val="3"/><w:numId w:val="0"/></w:numPr>)", [](ParagraphFormat&) {},
         {{R"(<w:numPr><w:ilvl w:val="3"/><w:numId w:val="0"/></w:numPr>)"}, {}}},
        {"stored list of the right kind unchanged", R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)",
         [](ParagraphFormat&) {}, {{R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)"}, {}}},
        {"centred made left", R"(<w:jc w:val="center"/>)", [](ParagraphFormat& f) { f.align = Align::Left; }, {{}, {"w:jc"}}},
        {"unknown properties kept in schema order", R"(<w:rPr><w:b/></w:rPr><w:shd w:val="clear" w:fill="EEEEEE"/><w:keepNext/>)",
         [](ParagraphFormat& f) { f.role = Role::heading(1); f.align = Align::Center; },
         {{R"(<w:pPr><w:pStyle w:val="Heading1"/><w:keepNext/><w:shd w:val="clear" w:fill="EEEEEE"/><w:jc w:val="center"/><w:rPr><w:b/></w:rPr></w:pPr>)"}, {}}},
    };
    for (const auto& c : cases) {
        // Both parts are attached for every case, so a case can name a style or a list without
        // further setup. With empty properties the body still contains an empty w:pPr, and the
        // first case expects that none is written back.
        Fixture fixture{.body = fmt::format("<w:p><w:pPr>{}</w:pPr><w:r><w:t>x</w:t></w:r></w:p>", c.properties),
                        .rels = {Rel{"rId8", "styles", "styles.xml"}, Rel{"rId9", "numbering", "numbering.xml"}},
                        .parts = {{"word/styles.xml", word_part("styles", styles)}, {"word/numbering.xml", word_part("numbering", numbering)}}};
        auto bytes = fixture.bytes();
        auto document = read(as_bytes(bytes));
        ASSERT_TRUE(document) << c.name << ": " << document.error().text();
        // Taken by reference, so the edit changes the document that is written afterwards. A copy
        // would leave the stored paragraph as it was and the edits would not reach the writer.
        auto& paragraph = std::get<Paragraph>(document->blocks[0]);
        c.edit(paragraph.format);
        // The native markup is exchanged after the edit, so the format and the markup can disagree
        // in ways reading would not produce. For the indent case the markup says w:start 720 while
        // the model says 72 points; the writer has to put 1440 under the name w:start and must not
        // add a w:left beside it.
        if (c.native)
            paragraph.native = Native{.xml = c.native, .text = {}, .format = DocFormat::Docx};
        check(c.name, body_of(write(*document)), c.expect);
    }
}

// A numbered item at the outermost level with no start of its own, so its number follows from the
// items before it. The tests use that to see where a count carries on and where it begins again.
Paragraph item(const char* text) {
    auto paragraph = Paragraph::plain(text);
    paragraph.format.list = ListItem{ListKind::Numbered, 0};
    return paragraph;
}

// These documents were not read from a file, so there is no stored DOCX markup to fall back on and
// the writer has to produce each block by itself.
TEST(DocxWriteBody, BlocksBuiltInMemory) {
    struct Case {
        const char* name;
        std::vector<Block> blocks;
        Expect expect;
    };
    // A rule has no element of its own in WordprocessingML and is expressed as an empty paragraph
    // with a bottom border. The size is in eighths of a point, so 6 means a line of 0.75 points.
    const std::string rule = R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr></w:p>)";
    // The number of a list shows in its numId: items that continue share 1, and a restart takes 2.
    // A page break or a rule between items keeps the count going, while a table ends it. For the
    // foreign block the text "a\n\nb" gives three paragraphs, the middle one with an empty run,
    // and the foreign markup itself must not leak into the body. Searching for "<w:p" also catches
    // "<w:pPr", so an empty document may contain neither.
    const Case cases[] = {
        {"no blocks", {}, {{}, {"<w:p"}}},
        {"page break", {Paragraph::plain("a"), PageBreak{}, Paragraph::plain("b")}, {{R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"}, {}}},
        {"rule", {Rule{}}, {{rule}, {}}},
        {"foreign native gives a paragraph per line", {Native{.xml = "<x/>", .text = "a\n\nb", .format = DocFormat::Odt}},
         {{R"(<w:p><w:r><w:t>a</w:t></w:r></w:p><w:p><w:r/></w:p><w:p><w:r><w:t>b</w:t></w:r></w:p>)"},
          {"<x"}}},
        {"numbering continues across a page break", {item("1"), item("2"), PageBreak{}, item("3")},
         {{R"(<w:numId w:val="1"/>)"}, {R"(<w:numId w:val="2"/>)"}}},
        {"numbering continues across a rule", {item("1"), Rule{}, item("2")}, {{R"(<w:numId w:val="1"/>)"}, {R"(<w:numId w:val="2"/>)"}}},
        {"numbering restarts after a table", {item("1"), Table::grid(1, 1), item("2")}, {{R"(<w:numId w:val="2"/>)"}, {}}},
    };
    for (const auto& c : cases) {
        Document document;
        // The cases are const, so the blocks are copied into a new document for each one and
        // nothing carries over from one case to the next.
        document.blocks = c.blocks;
        check(c.name, body_of(write(document)), c.expect);
    }
}

// Headings numbered level by level as one outline are numbered by their
// styles, as Word numbers chapters: the numbering names the styles, the
// styles name it, the headings carry none of their own, and the same numbers
// are read back; a list elsewhere counts apart. Where the headings are no
// such outline they stay list items.
TEST(DocxWriteBody, HeadingsNumberedAsOneOutlineAreNumberedByTheirStyles) {
    using test_support::numbered_heading;
    // Returns one part of the written package as text, or an empty string when it is absent or
    // cannot be read. A search for something that must be present then fails normally instead of
    // dereferencing nothing.
    auto part = [](const Bytes& written, const char* name) {
        auto package = package::Package::open(std::string(reinterpret_cast<const char*>(written.data()), written.size()));
        auto bytes = package->read(name);
        return bytes && *bytes ? **bytes : std::string();
    };
    // Lists the paragraphs with the number the model counts for them, with 0 where there is none.
    // Comparing these lists before writing and after reading shows whether the visible numbers
    // survive, even though the numbering has moved from the paragraphs into the styles.
    auto shown = [](const Document& document) {
        std::vector<std::string> out;
        edit::ListCounter counter;
        for (const auto& block : document.blocks) {
            const auto* paragraph = std::get_if<Paragraph>(&block);
            if (!paragraph)
                continue;
            // The counter is also given paragraphs that have no list, because such text ends the
            // running count. Skipping them here would let the second chapter count on from the
            // first and hide the need for its explicit start.
            auto number = counter.next(paragraph->format.list);
            out.push_back(fmt::format("{} {}", number.value_or(0), paragraph->text()));
        }
        return out;
    };
    Document numbered;
    // Text between items ends the model's count: the second chapter names its number.
    Paragraph two = numbered_heading("Two", 1, "%1");
    two.format.list->start = 2;
    // The sequence has two chapters, a subheading under each, plain text in between and a list
    // item at the end. The second "Sub" must go back to 1 under its new chapter, and the last item
    // must not join the outline.
    numbered.blocks = {numbered_heading("One", 1, "%1"), Paragraph::plain("text"), numbered_heading("Sub", 2, "%1.%2"), two,
                       numbered_heading("Sub", 2, "%1.%2"), Paragraph::plain("text"), item("item")};
    auto written = write(numbered);
    ASSERT_TRUE(written) << written.error().text();
    auto styles = part(*written, "word/styles.xml");
    // Heading1 refers to the outline by numId alone, since a missing w:ilvl means level 0. The
    // style for the second level has to state w:ilvl 1, which the next check looks for.
    EXPECT_NE(styles.find(R"(<w:keepNext/><w:numPr><w:numId w:val="1"/></w:numPr>)"), std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(<w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr>)"), std::string::npos) << styles;
    auto numbering = part(*written, "word/numbering.xml");
    // The level names its style through w:pStyle, the other half of the link from style to
    // numbering. The left indent equals the hanging one, 432 twentieths of a point, so the number
    // starts at the margin and the heading text follows at the indent.
    EXPECT_NE(numbering.find(R"(<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:pStyle w:val="Heading1"/><w:lvlText w:val="%1"/>)"
                             R"(<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="432" w:hanging="432"/></w:pPr></w:lvl>)"),
              std::string::npos) << numbering;
    auto body = body_of(written);
    // Only the list item has numbering of its own, and not the outline's.
    EXPECT_EQ(body.find("<w:numPr>"), body.rfind("<w:numPr>")) << body;
    // The outline holds numId 1, so the separate list gets 2. If both shared one numId, the item
    // would take its number from the chapters instead of starting at 1.
    EXPECT_NE(body.find(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="2"/></w:numPr></w:pPr><w:r><w:t>item</w:t>)"), std::string::npos) << body;
    EXPECT_EQ(body.find(R"(<w:numId w:val="1"/>)"), std::string::npos) << body;
    auto back = read(*written);
    ASSERT_TRUE(back) << back.error().text();
    // The round trip must give the same numbers, and the next line pins those numbers to literal
    // values. Without it the comparison would also hold if both sides were counted wrongly in the
    // same way.
    EXPECT_EQ(shown(*back), shown(numbered));
    EXPECT_EQ(shown(numbered), (std::vector<std::string>{"1 One", "0 text", "1 Sub", "2 Two", "1 Sub", "0 text", "1 item"}));

    // For these documents the link between styles and numbering must be missing on both sides,
    // while the paragraphs themselves carry w:numPr. Checking all three places catches a
    // conversion that was done halfway.
    for (const auto& c : test_support::not_an_outline()) {
        SCOPED_TRACE(c.name);
        Document document;
        document.blocks = c.blocks;
        auto bytes = write(document);
        ASSERT_TRUE(bytes);
        EXPECT_NE(body_of(bytes).find("<w:numPr>"), std::string::npos);
        EXPECT_EQ(part(*bytes, "word/styles.xml").find("numPr"), std::string::npos);
        EXPECT_EQ(part(*bytes, "word/numbering.xml").find("pStyle"), std::string::npos);
    }
}

// Properties for a table that has none stored: automatic width and six single borders, including
// the inner ones. A border size of 4 is half a point. The order top, left, bottom, right, insideH,
// insideV is the one the schema demands, and the test matches it as one text.
constexpr std::string_view default_table_properties =
    R"(<w:tblPr><w:tblW w:w="0" w:type="auto"/><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"
    R"(<w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr>)";

TEST(DocxWriteTable, TablesBuiltInMemory) {
    auto grid = Table::grid(2, 3);
    auto spanned = Table::grid(1, 1);
    // The span is set by hand, so the row has one cell but covers three columns. The writer must
    // derive the column count from spans and not from the number of cells.
    spanned.rows[0].cells[0].span = 3;
    // A table without rows is the edge case here. It must still be written with a grid, because
    // w:tblGrid is a required child of w:tbl.
    Table empty;
    Document document;
    document.blocks = {grid, spanned, empty};
    auto body = body_of(write(document));
    // The full width is 9026, as the empty table's single column shows. Divided by three this is
    // 3008.67, which is rounded to 3009 for each column, so the three add up to 9027.
    std::string columns = R"(<w:tblGrid><w:gridCol w:w="3009"/><w:gridCol w:w="3009"/><w:gridCol w:w="3009"/></w:tblGrid>)";
    check("2 x 3", body,
          {{fmt::format("<w:tbl>{}{}<w:tr><w:tc><w:tcPr><w:tcW w:w=\"0\" w:type=\"auto\"/></w:tcPr><w:p/></w:tc>", default_table_properties, columns),
            R"(<w:tcPr><w:tcW w:w="0" w:type="auto"/><w:gridSpan w:val="3"/></w:tcPr>)",
            fmt::format(R"(<w:tbl>{}<w:tblGrid><w:gridCol w:w="9026"/></w:tblGrid></w:tbl>)", default_table_properties)},
           {}});
}

TEST(DocxWriteTable, StoredTablesReconcileWidthsAndSpans) {
    // The first cell has w:vAlign before w:tcW, against schema order, so even the unchanged case
    // shows the writer putting them right. The second cell starts a vertical merge that nothing
    // continues, and this must stay as it is. The last row has one cell across both columns, 1000
    // + 1000 = 2000.
    constexpr std::string_view stored =
        R"(<w:tbl><w:tblPr><w:tblW w:w="2000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="1000"/></w:tblGrid>)"
        R"(<w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:vAlign w:val="center"/><w:tcW w:w="1000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>)"
        R"(<w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/><w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>b</w:t></w:r></w:p></w:tc></w:tr>)"
        R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="2000" w:type="dxa"/><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
    struct Case {
        const char* name;
        void (*edit)(Table&);
        Expect expect;
    };
    // Widths in the model are points, so 100 and 50 become 2000 and 1000. The table's own width
    // and the spanning cell both have to follow to 3000, or the file would contradict its grid.
    // Undoing the span leaves the text in the first cell, now 1000 wide, and gives a new cell of
    // the same width with an empty paragraph, which a cell must contain.
    const Case cases[] = {
        {"unchanged", [](Table&) {},
         {{R"(<w:tblPr><w:tblW w:w="2000" w:type="dxa"/></w:tblPr><w:tblGrid><w:gridCol w:w="1000"/><w:gridCol w:w="1000"/></w:tblGrid>)",
           R"(<w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/><w:vAlign w:val="center"/></w:tcPr>)",
           R"(<w:tcPr><w:tcW w:w="1000" w:type="dxa"/><w:vMerge w:val="restart"/></w:tcPr>)"},
          {}}},
        {"widths changed", [](Table& t) { t.widths = {100, 50}; },
         {{R"(<w:tblW w:w="3000" w:type="dxa"/>)", R"(<w:tblGrid><w:gridCol w:w="2000"/><w:gridCol w:w="1000"/></w:tblGrid>)",
           R"(<w:tcW w:w="2000" w:type="dxa"/><w:vAlign)", R"(<w:tcW w:w="1000" w:type="dxa"/><w:vMerge)",
           R"(<w:tcW w:w="3000" w:type="dxa"/><w:gridSpan w:val="2"/>)"},
          {}}},
        {"span undone", [](Table& t) { t.split(1, 0); },
         {{R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/></w:tcPr><w:p><w:r><w:t>c</w:t>)",
           R"(<w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/></w:tcPr><w:p/></w:tc></w:tr></w:tbl>)"},
          {"gridSpan"}}},
    };
    for (const auto& c : cases) {
        Fixture fixture{.body = std::string(stored)};
        auto bytes = fixture.bytes();
        auto document = read(as_bytes(bytes));
        ASSERT_TRUE(document) << c.name << ": " << document.error().text();
        c.edit(std::get<Table>(document->blocks[0]));
        check(c.name, body_of(write(*document)), c.expect);
    }
}

TEST(DocxWriteTable, VerticalMergesStaySoundAfterEdits) {
    // Builds a row with a single cell, given its merge element and its text. Empty text gives a
    // paragraph without a run, as a covered cell usually has.
    auto cell = [](const char* merge, const char* text) {
        return fmt::format(R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/>{}</w:tcPr><w:p>{}</w:p></w:tc></w:tr>)", merge,
                           *text ? fmt::format("<w:r><w:t>{}</w:t></w:r>", text) : "");
    };
    // One merge over three rows. A bare w:vMerge means the same as the value "continue", and both
    // spellings are used here so that the test can see each row keeping its own.
    auto stored = fmt::format(R"(<w:tbl><w:tblGrid><w:gridCol w:w="1000"/></w:tblGrid>{}{}{}</w:tbl>)", cell(R"(<w:vMerge w:val="restart"/>)", "a"),
                              cell("<w:vMerge/>", ""), cell(R"(<w:vMerge w:val="continue"/>)", ""));
    struct Case {
        const char* name;
        void (*edit)(Table&);
        std::vector<const char*> merges;  // row by row
    };
    // A merge needs a starting cell with continuations directly below it. Deleting the first row
    // therefore makes the next one the start. Text in the second row takes that cell out of the
    // merge, and the third row loses its mark too, as it no longer follows the merge. A new row
    // copies the merge mark of the row it is inserted above: at 1 it is a continuation, at 0 a
    // start, so the old start beneath it opens a second merge.
    const Case cases[] = {
        {"unchanged", [](Table&) {}, {R"(<w:vMerge w:val="restart"/>)", "<w:vMerge/>", R"(<w:vMerge w:val="continue"/>)"}},
        {"first row deleted", [](Table& t) { t.delete_row(0); }, {R"(<w:vMerge w:val="restart"/>)", R"(<w:vMerge w:val="continue"/>)"}},
        {"text typed into a continuation", [](Table& t) { t.rows[1].cells[0].paragraphs = {Paragraph::plain("x")}; },
         {R"(<w:vMerge w:val="restart"/>)", "", ""}},
        {"row inserted inside the merge", [](Table& t) { t.insert_row(1); },
         {R"(<w:vMerge w:val="restart"/>)", "<w:vMerge/>", "<w:vMerge/>", R"(<w:vMerge w:val="continue"/>)"}},
        {"row inserted above the merge", [](Table& t) { t.insert_row(0); },
         {R"(<w:vMerge w:val="restart"/>)", R"(<w:vMerge w:val="restart"/>)", "<w:vMerge/>", R"(<w:vMerge w:val="continue"/>)"}},
    };
    for (const auto& c : cases) {
        Fixture fixture{.body = stored};
        auto bytes = fixture.bytes();
        auto document = read(as_bytes(bytes));
        ASSERT_TRUE(document) << c.name << ": " << document.error().text();
        c.edit(std::get<Table>(document->blocks[0]));
        auto body = body_of(write(*document));
        std::string wanted;
        for (const auto* merge : c.merges)
            wanted += fmt::format(R"(<w:tr><w:tc><w:tcPr><w:tcW w:w="1000" w:type="dxa"/>{}</w:tcPr>)", merge);
        std::string got;
        // Collects the text from each row's opening tag to the end of its first cell's properties;
        // 9 is the length of "</w:tcPr>". The increment moves past the row just found so that the
        // search gets on. As the pieces are compared in one string, a missing or additional row
        // shows up as well as a wrong merge.
        for (std::size_t at = 0; (at = body.find("<w:tr>", at)) != std::string::npos; ++at)
            got += body.substr(at, body.find("</w:tcPr>", at) + 9 - at);
        EXPECT_EQ(got, wanted) << c.name;
    }
}

TEST(DocxWriteStyles, AddedStylesCreateTheStylePartOnlyWhenNeeded) {
    auto part = [](const Result<Bytes>& written, const char* name) {
        auto package = package::Package::open(std::string(reinterpret_cast<const char*>(written->data()), written->size()));
        auto bytes = package->read(name);
        return bytes && *bytes ? **bytes : std::string();
    };
    Document plain = Document::from_paragraphs({Paragraph::plain("a")});
    auto written = write(plain);
    ASSERT_TRUE(written);
    // The helper gives an empty string for an absent part, so this says that a document without
    // styled paragraphs gets no style part.
    EXPECT_EQ(part(written, "word/styles.xml"), "");

    auto heading = Paragraph::plain("h");
    heading.format.role = Role::heading(2);
    // The same heading is used twice on purpose: the style must be created at the first use and
    // found again at the second.
    written = write(Document::from_paragraphs({heading, heading}));
    ASSERT_TRUE(written);
    auto styles = part(written, "word/styles.xml");
    EXPECT_NE(styles.find(R"(w:styleId="Normal")"), std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/>)"), std::string::npos) << styles;
    // The first and last occurrence are the same, so the identifier stands once in the whole part.
    // The name "heading 2" is spelled differently and does not disturb the count.
    EXPECT_EQ(styles.find("Heading2"), styles.rfind("Heading2")) << "added once: " << styles;
    // A part is found through its relationship and understood through its content type. Without
    // these two entries the style part would lie in the package but Word would not apply it.
    EXPECT_NE(part(written, "word/_rels/document.xml.rels").find("relationships/styles"), std::string::npos);
    EXPECT_NE(part(written, "[Content_Types].xml").find("styles+xml"), std::string::npos);
}

} // namespace
} // namespace core::document::docx

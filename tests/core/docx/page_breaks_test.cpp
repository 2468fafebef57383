// Page breaks the way office programs write them: a break run in a paragraph
// of its own, a break inside a run with text after it, at a paragraph's end,
// pageBreakBefore, all in paragraphs that carry spacing and a style. In the
// body they become page-break blocks and stay breaks through a save; column
// breaks and breaks in cells stay as the markup they were.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/docx/docx.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

// Spaced and styled, as a paragraph of a word processor's default style.
constexpr std::string_view spaced =
    R"(<w:pPr><w:pStyle w:val="Normal"/><w:spacing w:before="0" w:after="142"/><w:jc w:val="left"/></w:pPr>)";

// Pass "" as properties for a paragraph with no w:pPr at all; leaving the argument out gives the
// spaced and styled one.
std::string para(std::string_view content, std::string_view properties = spaced) {
    return fmt::format("<w:p>{}{}</w:p>", properties, content);
}

// The text goes in without escaping, so it must not contain markup characters.
std::string text_run(std::string_view text) { return fmt::format("<w:r><w:t>{}</w:t></w:r>", text); }

// A paragraph's text with "^" where an atom (kept markup) stands.
std::string line(const Paragraph& paragraph) {
    std::string out;
    for (const auto& run : paragraph.runs)
        out += run.text == atom_text ? std::string("^") : run.text;
    return out;
}

// Blocks as "text", "break" and "table[cell paragraphs]", between bars.
std::string shape(const Document& document) {
    std::string out;
    for (const auto& block : document.blocks) {
        // An empty paragraph adds nothing between its bars, which is how "one | break |  | two"
        // shows one after the break.
        if (!out.empty())
            out += " | ";
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            out += line(*paragraph);
        } else if (std::holds_alternative<PageBreak>(block)) {
            out += "break";
        } else if (const auto* table = std::get_if<Table>(&block)) {
            out += "table[";
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    for (const auto& paragraph : cell.paragraphs)
                        out += line(paragraph);
            out += "]";
        } else {
            out += "other";
        }
    }
    return out;
}

// A failed read is reported here and yields an empty document, so the caller's comparison fails
// too instead of reading a missing value.
Document read_body(const std::string& body) {
    auto bytes = Fixture{body, {}, {}}.bytes();
    auto document = read(as_bytes(bytes));
    EXPECT_TRUE(document) << document.error().text();
    return document ? std::move(*document) : Document{};
}

std::size_t count(std::string_view haystack, std::string_view needle) {
    std::size_t found = 0;
    for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1))
        ++found;
    return found;
}

// Used both to build bodies and to search the saved XML, so it has to match the writer's spelling
// exactly.
constexpr std::string_view page_break = R"(<w:br w:type="page"/>)";

struct Case {
    const char* name;
    std::string body;
    // Expected twice: after the first read and again after a save and a second read.
    const char* blocks;          // as shape() lists them
    // Can differ from the number of break blocks, because a break kept as markup is written
    // without ever being a block.
    std::size_t breaks_written;  // break runs and pageBreakBefore in the saved copy
};

// A paragraph holding just a break leaves an empty paragraph behind if it has properties, and
// vanishes if it is bare. A break at the start or end of a text paragraph leaves no empty half.
// pageBreakBefore on the first paragraph gives no block but is still written, hence "one" with a
// count of 1. In a cell the break remains an atom, shown as "^", and is written once; a column
// break is an atom too but does not count as a page break.
std::vector<Case> cases() {
    std::string break_run = fmt::format("<w:r>{}</w:r>", page_break);
    return {
        {"break as its own paragraph", para(text_run("one")) + para(break_run) + para(text_run("two")),
         "one | break |  | two", 1},
        {"bare break paragraph", para(text_run("one")) + para(break_run, "") + para(text_run("two")), "one | break | two",
         1},
        {"break mid-run with text after",
         para(fmt::format("<w:r><w:t>one</w:t>{}<w:t>two</w:t></w:r>", page_break)), "one | break | two", 1},
        {"break ending a paragraph", para(text_run("one") + break_run) + para(text_run("two")), "one | break | two", 1},
        {"break leading a paragraph", para(text_run("one")) + para(break_run + text_run("two")), "one | break | two", 1},
        {"two breaks in one paragraph",
         para(fmt::format("<w:r><w:t>one</w:t>{0}<w:t>two</w:t>{0}<w:t>three</w:t></w:r>", page_break)),
         "one | break | two | break | three", 2},
        {"pageBreakBefore",
         para(text_run("one")) + para(text_run("two"), R"(<w:pPr><w:pageBreakBefore/><w:spacing w:after="142"/></w:pPr>)"),
         "one | break | two", 1},
        {"pageBreakBefore turned off", para(text_run("one")) + para(text_run("two"), R"(<w:pPr><w:pageBreakBefore w:val="0"/></w:pPr>)"),
         "one | two", 0},
        {"pageBreakBefore leading the body", para(text_run("one"), R"(<w:pPr><w:pageBreakBefore/></w:pPr>)"), "one", 1},
        {"column break left as is",
         para(R"(<w:r><w:t>one</w:t><w:br w:type="column"/><w:t>two</w:t></w:r>)"), "one^two", 0},
        {"break inside a table cell",
         fmt::format("<w:tbl><w:tr><w:tc>{}</w:tc></w:tr></w:tbl>",
                     para(fmt::format("<w:r><w:t>one</w:t>{}<w:t>two</w:t></w:r>", page_break))) + para(text_run("after")),
         "table[one^two] | after", 1},
    };
}

TEST(DocxPageBreaks, BodyBreaksBecomeBlocksAndStayBreaksThroughASave) {
    for (const auto& c : cases()) {
        auto document = read_body(c.body);
        EXPECT_EQ(shape(document), c.blocks) << c.name;
        auto written = write(document);
        ASSERT_TRUE(written) << c.name << ": " << written.error().text();
        auto bytes = as_text(*written);
        auto xml = entry(bytes, "word/document.xml");
        // A break may be saved in either form, so both are counted. The second needle needs the
        // element to close right after its name, which leaves out a pageBreakBefore that carries
        // w:val="0".
        EXPECT_EQ(count(xml, page_break) + count(xml, "pageBreakBefore/>"), c.breaks_written) << c.name << ": " << xml;
        auto again = read(as_bytes(bytes));
        ASSERT_TRUE(again) << c.name << ": " << again.error().text();
        // The second read shows that the written form leads back to the same blocks, not just to
        // the right number of breaks.
        EXPECT_EQ(shape(*again), c.blocks) << c.name << " after a save";
    }
}

TEST(DocxPageBreaks, BothPartsOfACutParagraphKeepItsFormat) {
    auto document = read_body(para(fmt::format("<w:r><w:t>one</w:t>{}<w:t>two</w:t></w:r>", page_break),
                                   R"(<w:pPr><w:jc w:val="center"/><w:spacing w:after="240"/><w:keepNext/></w:pPr>)"));
    // Must stop the test on failure, since the loop below takes blocks 0 and 2 as paragraphs;
    // block 1 is the break.
    ASSERT_EQ(document.blocks.size(), 3u);
    for (std::size_t index : {0u, 2u}) {
        const auto& paragraph = std::get<Paragraph>(document.blocks[index]);
        EXPECT_EQ(paragraph.format.align, Align::Center) << index;
        // 240 twips / 20 = 12 pt.
        EXPECT_EQ(paragraph.format.space_after, 12.0f) << index;
        ASSERT_TRUE(paragraph.native) << index;
        // keepNext is looked for in the kept markup, and both halves must carry it, not only the
        // first.
        EXPECT_NE(paragraph.native->xml.find("keepNext"), std::string::npos) << index;
    }
}

TEST(DocxPageBreaks, MarkersAroundACutParagraphStayAtItsEnds) {
    // The bookmark spans the whole paragraph. After the cut its start belongs to the first half
    // and its end to the second; copying both markers into both halves would duplicate the
    // bookmark.
    auto document = read_body(para(fmt::format(R"(<w:bookmarkStart w:id="1" w:name="whole"/><w:r><w:t>one</w:t>{}<w:t>two</w:t></w:r><w:bookmarkEnd w:id="1"/>)",
                                               page_break)));
    ASSERT_EQ(shape(document), "one | break | two");
    const auto& first = std::get<Paragraph>(document.blocks[0]);
    const auto& last = std::get<Paragraph>(document.blocks[2]);
    // Both halves need native markup before it is searched below.
    ASSERT_TRUE(first.native && last.native);
    EXPECT_NE(first.native->xml.find("bookmarkStart"), std::string::npos);
    EXPECT_EQ(first.native->xml.find("bookmarkEnd"), std::string::npos);
    EXPECT_EQ(last.native->xml.find("bookmarkStart"), std::string::npos);
    EXPECT_NE(last.native->xml.find("bookmarkEnd"), std::string::npos);
}

// A numbered item cut in two would be counted twice.
TEST(DocxPageBreaks, AListItemWithTextOnBothSidesKeepsItsBreakAsMarkup) {
    // The numbering part is supplied so that numId 1 leads to a real decimal list, which makes the
    // paragraph a list item.
    Fixture fixture{para(fmt::format("<w:r><w:t>one</w:t>{}<w:t>two</w:t></w:r>", page_break),
                         R"(<w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr>)"),
                    {{"rIdN", "numbering", "numbering.xml"}},
                    {{"word/numbering.xml",
                      fmt::format(R"(<w:numbering xmlns:w="{}"><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>)",
                                  word_ns)}}};
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document) << document.error().text();
    // The same run without numbering gives "one | break | two"; here it stays one paragraph with
    // the break as an atom.
    EXPECT_EQ(shape(*document), "one^two");
}

} // namespace
} // namespace core::document::docx

/*
 * Runs DOCX packages built in memory through the reader and checks the resulting Document, or the
 * exact error text. Most tests put a body string into a Fixture, read its bytes with read_body and
 * look at blocks, runs, notes or lists. Formatting the model understands moves into its fields,
 * while other markup is kept as XML in native or wrapper, so many tests check both sides. Later
 * tests also cover the text outline, damaged and oversized packages, the format registry and
 * Reader's own steps called directly.
 */
#include "core/docx/docx.hpp"

#include <gtest/gtest.h>

#include "core/document/edit.hpp"
#include "docx_fixture.hpp"
#include "tests/support/office_package.hpp"

namespace core::document::docx {
namespace {

using namespace testing_fixture;

// A failed read is recorded as a test failure and yields an empty document, so callers can go on
// without checking again.
Document read_body(const Fixture& fixture) {
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    EXPECT_TRUE(document) << document.error().text();
    return document ? std::move(*document) : Document{};
}

Document read_body(std::string body) { return read_body(Fixture{std::move(body), {}, {}}); }

// Returns a reference into the document, which must outlive it. On a wrong index or block type it
// records a failure and returns a static empty paragraph, so the reference stays valid. A fatal
// assertion is not possible here because those need a function returning void.
const Paragraph& paragraph_at(const Document& document, std::size_t index) {
    static const Paragraph empty;
    if (index >= document.blocks.size() || !std::holds_alternative<Paragraph>(document.blocks[index])) {
        ADD_FAILURE() << "no paragraph at " << index;
        return empty;
    }
    return std::get<Paragraph>(document.blocks[index]);
}

// Mirrors read_body for inputs expected to fail: "ok" stands for success, so an unexpected success
// shows up as a plain string mismatch.
std::string error_of(const std::string& bytes) {
    auto document = read(as_bytes(bytes));
    return document ? "ok" : *document.error().as_text();
}

TEST(DocxRead, FailuresCarryThePackageTexts) {
    EXPECT_TRUE(error_of("plain text").starts_with("broken package: "));
    package::Package no_main;
    // With no relationships in the package, the default main part name is the one reported
    // missing.
    no_main.put("[Content_Types].xml", "<Types/>");
    EXPECT_EQ(error_of(*std::move(no_main).finish()), "not a word document: missing word/document.xml");
    package::Package no_body;
    // The main part exists and is well formed, so reading gets past locating it and fails on the
    // absent w:body.
    no_body.put("[Content_Types].xml", "<Types/>");
    no_body.put("word/document.xml", "<w:document xmlns:w='u'/>");
    EXPECT_EQ(error_of(*std::move(no_body).finish()), "not a word document: missing w:body");
    package::Package broken;
    broken.put("[Content_Types].xml", "<Types/>");
    broken.put("word/document.xml", "<w:document><w:body>");
    EXPECT_EQ(error_of(*std::move(broken).finish()), "malformed xml: unclosed element");
}

TEST(DocxRead, KeepsTheSourceAndDefaultPage) {
    Fixture fixture{"<w:p><w:r><w:t>Hello</w:t></w:r></w:p>", {}, {}};
    auto bytes = fixture.bytes();
    auto document = read(as_bytes(bytes));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->plain_text(), "Hello");
    EXPECT_EQ(document->origin, DocFormat::Docx);
    // Compared with a fresh copy, so the kept source must equal the input byte for byte.
    EXPECT_EQ(document->source, SharedBytes::copy_of(std::string_view(bytes)));
    // Without a w:sectPr the document gets the default page.
    EXPECT_EQ(document->section.page, PageSetup{});
    EXPECT_FALSE(document->encoding);
}

// A page break inside a run cuts its paragraph: "a", the break and "b" become three blocks.
TEST(DocxRead, PageBreaksSplitBodyParagraphs) {
    auto document = read_body(R"(<w:p><w:r><w:t>a</w:t><w:br w:type="page"/><w:t>b</w:t></w:r></w:p>)");
    ASSERT_EQ(document.blocks.size(), 3u);
    EXPECT_EQ(paragraph_at(document, 0).text(), "a");
    EXPECT_TRUE(std::holds_alternative<PageBreak>(document.blocks[1]));
    EXPECT_EQ(paragraph_at(document, 2).text(), "b");
    // With nothing after the break no empty paragraph follows, so there are two blocks. The part
    // before the break keeps the centring, and the break does not stay behind as a second run.
    auto centred = read_body(R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>a</w:t><w:br w:type="page"/></w:r></w:p>)");
    ASSERT_EQ(centred.blocks.size(), 2u);
    EXPECT_EQ(paragraph_at(centred, 0).format.align, Align::Center);
    EXPECT_EQ(paragraph_at(centred, 0).runs.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<PageBreak>(centred.blocks[1]));
}

TEST(DocxRead, ParagraphFormatComesOutOfTheProperties) {
    // Outline level 2 counts from 0 and means heading 3. Spacing and indents are twentieths of a
    // point, so 240 gives 12 and 720 gives 36, while w:line is in 240ths of a line: 360 / 240 =
    // 1.5. The hanging 360 becomes a first-line indent of -18.
    auto document = read_body(R"(<w:p><w:pPr><w:outlineLvl w:val="2"/><w:spacing w:before="240" w:after="120" w:line="360"/><w:ind w:left="720" w:hanging="360"/></w:pPr><w:r><w:t>x</w:t></w:r></w:p>)");
    const auto& paragraph = paragraph_at(document, 0);
    EXPECT_EQ(paragraph.format.role, Role::heading(3));
    EXPECT_EQ(paragraph.format.space_before, 12.0f);
    EXPECT_EQ(paragraph.format.space_after, 6.0f);
    EXPECT_EQ(paragraph.format.line_spacing, 1.5f);
    EXPECT_EQ(paragraph.format.indent_left, 36.0f);
    EXPECT_EQ(paragraph.format.first_line_indent, -18.0f);
    ASSERT_TRUE(paragraph.native);
    // Spacing and indents are gone from the kept markup because the format now carries them;
    // w:outlineLvl stays although the role was read from it.
    EXPECT_EQ(paragraph.native->xml, "<w:p><w:pPr><w:outlineLvl w:val=\"2\"/></w:pPr></w:p>");
}

TEST(DocxRead, RunStylesAndKeptProperties) {
    // Font size is in half points, so 21 gives 10.5.
    auto document = read_body(R"(<w:p><w:r><w:rPr><w:sz w:val="21"/><w:b/><w:lang w:val="uz"/><w:color w:val="FF0000"/></w:rPr><w:t>x</w:t></w:r></w:p>)");
    const auto& run = paragraph_at(document, 0).runs.at(0);
    EXPECT_TRUE(run.style.bold);
    EXPECT_EQ(run.style.size, 10.5f);
    EXPECT_EQ(run.style.color, (Rgb{255, 0, 0}));
    ASSERT_TRUE(run.wrapper);
    // Only w:lang is left, since the size, bold and colour were taken into the run's style.
    // Keeping them here as well would give two sources for one property.
    EXPECT_EQ(run.wrapper->xml, "<w:r><w:rPr><w:lang w:val=\"uz\"/></w:rPr></w:r>");
}

TEST(DocxRead, MarkersInsideAParagraphKeepTheirPlace) {
    // Markers have two homes. Those inside the paragraph become runs of their own between the text
    // runs, giving five runs, and those outside it are attached to the paragraph's native markup.
    auto document = read_body(R"(<w:bookmarkStart w:id="0" w:name="b"/><w:p><w:r><w:t xml:space="preserve">one </w:t></w:r><w:commentRangeStart w:id="5"/>
        <w:r><w:t>two</w:t></w:r><w:commentRangeEnd w:id="5"/><w:r><w:t xml:space="preserve"> three</w:t></w:r></w:p><w:bookmarkEnd w:id="0"/>)");
    const auto& paragraph = paragraph_at(document, 0);
    ASSERT_EQ(paragraph.runs.size(), 5u);
    EXPECT_EQ(paragraph.runs[0].text, "one ");
    ASSERT_TRUE(paragraph.runs[1].native);
    EXPECT_EQ(paragraph.runs[1].native->xml, "<w:commentRangeStart w:id=\"5\"/>");
    EXPECT_EQ(paragraph.runs[2].text, "two");
    EXPECT_EQ(paragraph.runs[3].native->xml, "<w:commentRangeEnd w:id=\"5\"/>");
    EXPECT_EQ(paragraph.runs[4].text, " three");
    ASSERT_TRUE(paragraph.native);
    // The empty w:r marks where the paragraph's runs belong, so the bookmark start stays before
    // them and the end after them.
    EXPECT_EQ(paragraph.native->xml,
              "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:r/><w:bookmarkEnd w:id=\"0\"/></w:p>");
    EXPECT_EQ(document.plain_text(), "one two three");
}

TEST(DocxRead, FieldsLinksAndRevisions) {
    // The five runs of the complex field, from begin to end, fold into a single run, and the
    // stored result "7" gives way to the field itself. With the link, the deletion and the simple
    // field that makes four runs.
    Fixture fixture{R"(<w:p><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>
        <w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>
        <w:hyperlink r:id="rId9"><w:r><w:t>site</w:t></w:r></w:hyperlink>
        <w:del w:author="Ann"><w:r><w:delText>gone</w:delText></w:r></w:del><w:fldSimple w:instr=" NUMPAGES "><w:r><w:t>3</w:t></w:r></w:fldSimple></w:p>)",
                    {{"rId9", "hyperlink", "https://example.org/", true}},
                    {}};
    auto document = read_body(fixture);
    const auto& runs = paragraph_at(document, 0).runs;
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].field, Field::Page);
    EXPECT_FALSE(runs[0].wrapper);
    EXPECT_EQ(runs[1].text, "site");
    ASSERT_TRUE(runs[1].style.link);
    EXPECT_EQ(*runs[1].style.link->name(), "https://example.org/");
    // The relationship id is dropped from the kept link, because the target already lives in
    // style.link.
    EXPECT_EQ(runs[1].wrapper->xml, "<w:hyperlink><w:r/></w:hyperlink>");
    // Deleted text is not skipped: it stays a run and carries the deletion as its revision.
    EXPECT_EQ(runs[2].text, "gone");
    ASSERT_TRUE(runs[2].revision);
    EXPECT_EQ(runs[2].revision->kind, RevisionKind::Deletion);
    EXPECT_EQ(runs[3].field, Field::NumPages);
}

TEST(DocxRead, TablesKeepSpansWidthsAndASkeleton) {
    // The second row sits inside a content control and must still count as an ordinary row. The
    // grid widths are twentieths of a point: 2880 gives 144 and 5760 gives 288.
    auto document = read_body(R"(<w:tbl><w:tblGrid><w:gridCol w:w="2880"/><w:gridCol w:w="5760"/></w:tblGrid>
        <w:tr><w:tc><w:tcPr><w:tcW w:w="2880" w:type="dxa"/><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>wide</w:t></w:r></w:p></w:tc></w:tr>
        <w:sdt><w:sdtContent><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc><w:tc><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:tc></w:tr></w:sdtContent></w:sdt></w:tbl>)");
    ASSERT_EQ(document.blocks.size(), 1u);
    const auto& table = std::get<Table>(document.blocks[0]);
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].cells[0].span, 2u);
    EXPECT_EQ(table.widths, (std::vector<float>{144.0f, 288.0f}));
    ASSERT_EQ(table.rows[1].cells[1].paragraphs.size(), 1u);
    EXPECT_TRUE(table.rows[1].cells[1].paragraphs[0].runs[0].native) << "a nested table becomes an atom";
    // The table's native markup is a skeleton without cell text, so the words exist once, in the
    // model's cells.
    EXPECT_EQ(table.native->xml.find("wide"), std::string::npos);
}

// The two vectors run in parallel: the span at an index is the one expected for the cell made from
// the value there.
struct SpanCase {
    const char* label;
    std::vector<std::string_view> values; // one cell per value; empty: no gridSpan
    std::vector<std::size_t> spans;
};
// A row holds at most 16384 columns. A span above that on its own is discarded and becomes 1,
// whereas a span within the limit is cut to the columns left: after 10000, 16384 - 10000 = 6384
// remain. The third cell finds none left and still gets 1, as a cell does not drop below one
// column.
const SpanCase span_cases[] = {
    {"plain", {"3"}, {3}},
    {"zero", {"0"}, {1}},
    {"negative", {"-2"}, {1}},
    {"word", {"x"}, {1}},
    {"plus", {"+2"}, {2}},
    {"missing", {""}, {1}},
    {"widest_grid", {"16384"}, {16384}},
    {"past_the_widest_grid", {"16385"}, {1}},
    // A 975-byte file with this span once took 4 GB to save or lay out.
    {"billion", {"1000000000"}, {1}},
    {"cut_to_the_columns_left", {"10000", "10000", "5"}, {10000, 6384, 1}},
};
class DocxReadSpans : public testing::TestWithParam<SpanCase> {};
TEST_P(DocxReadSpans, StayInsideTheWidestGrid) {
    std::string cells;
    for (auto value : GetParam().values) {
        // An empty value omits w:tcPr altogether, which makes the "missing" case a cell without
        // the element and not one with a blank attribute.
        auto span = value.empty() ? std::string() : fmt::format(R"(<w:tcPr><w:gridSpan w:val="{}"/></w:tcPr>)", value);
        cells += fmt::format("<w:tc>{}<w:p/></w:tc>", span);
    }
    auto document = read_body(fmt::format("<w:tbl><w:tr>{}</w:tr></w:tbl>", cells));
    ASSERT_EQ(document.blocks.size(), 1u);
    std::vector<std::size_t> spans;
    for (const auto& cell : std::get<Table>(document.blocks[0]).rows.at(0).cells)
        spans.push_back(cell.span);
    EXPECT_EQ(spans, GetParam().spans);
}
// The label becomes the end of the test's name, so labels must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(DocxRead, DocxReadSpans, testing::ValuesIn(span_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Each item's start is set only where the model's own count would show
// another number than the source: a level starting at 2, a count going on
// past a plain paragraph, a start override, a level without a start (0).
TEST(DocxRead, ListItemsStartWhereTheSourceNumbersDiffer) {
    auto item = [](int num, std::string_view text, int level = 0) {
        return fmt::format(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="{}"/><w:numId w:val="{}"/></w:numPr></w:pPr><w:r><w:t>{}</w:t></w:r></w:p>)",
                           level, num, text);
    };
    // The order matters. "three" resumes list 1 after a plain paragraph, "six" returns to list 1
    // after list 2, and "seven" resumes level 0 after an item on level 1.
    auto body = item(1, "one") + item(1, "two") + "<w:p><w:r><w:t>between</w:t></w:r></w:p>" + item(1, "three")
        + item(2, "four") + item(2, "five") + item(1, "six") + item(1, "sub", 1) + item(1, "seven") + item(3, "eight")
        + item(4, "nine");
    // Numbers 1 and 2 share one abstract list that starts at 2, and number 2 overrides that start
    // with 1. Numbers 3 and 4 share a list without a start, which counts from 0 unless overridden,
    // as number 4 does with 7.
    auto numbering = word_part("numbering", R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:start w:val="2"/><w:numFmt w:val="decimal"/></w:lvl>
          <w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>
        <w:abstractNum w:abstractNumId="2"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>
        <w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>
        <w:num w:numId="2"><w:abstractNumId w:val="1"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="1"/></w:lvlOverride></w:num>
        <w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>
        <w:num w:numId="4"><w:abstractNumId w:val="2"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="7"/></w:lvlOverride></w:num>)");
    auto document = read_body(Fixture{body, {{"rIdN", "numbering", "numbering.xml"}}, {{"word/numbering.xml", numbering}}});
    std::vector<std::optional<std::uint32_t>> starts;
    std::vector<Paragraph> paragraphs;
    for (const auto& block : document.blocks) {
        const auto& paragraph = std::get<Paragraph>(block);
        // Plain paragraphs add an empty entry too, which keeps positions in step with the blocks.
        starts.push_back(paragraph.format.list ? paragraph.format.list->start : std::nullopt);
        paragraphs.push_back(paragraph);
    }
    using Starts = std::vector<std::optional<std::uint32_t>>;
    // "three" needs a start of 4 because the model's count would begin afresh after the plain
    // paragraph. "six" needs none: lists 1 and 2 share a count, so after 1 and 2 it is 3 on both
    // sides.
    EXPECT_EQ(starts, (Starts{2, {}, {}, 4, 1, {}, {}, {}, {}, 0, 7}));
    using Numbers = std::vector<std::optional<std::size_t>>;
    // Recounting from the stored starts gives back the source's numbers, which shows that no start
    // is missing.
    EXPECT_EQ(edit::list_numbers(paragraphs), (Numbers{2, 3, {}, 4, 1, 2, 3, 1, 4, 0, 7}));
}

// A text box drawn both ways (a shape for those who read it, a picture as the
// fallback) is one text box: its words count once, the markup stays whole.
TEST(DocxRead, AlternateContentGivesTheTextOfOneBranch) {
    // Both branches below hold the same words, so a reader taking both would show "Box words"
    // twice.
    auto box = [](std::string_view words) {
        return fmt::format(R"(<w:txbxContent><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:txbxContent>)", words);
    };
    auto alternate = fmt::format(
        R"(<mc:AlternateContent xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006"><mc:Choice Requires="wps"><w:drawing>{}</w:drawing></mc:Choice><mc:Fallback><w:pict>{}</w:pict></mc:Fallback></mc:AlternateContent>)",
        box("Box words"), box("Box words"));
    auto document = read_body(fmt::format("<w:p><w:r><w:t>before</w:t></w:r><w:r>{}</w:r></w:p>", alternate));
    const auto& runs = paragraph_at(document, 0).runs;
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_TRUE(runs[1].native);
    // The box's text follows as a paragraph of its own, once.
    EXPECT_EQ(runs[1].native->text, "");
    EXPECT_NE(runs[1].native->xml.find("mc:Choice"), std::string::npos);
    ASSERT_EQ(document.blocks.size(), 2u);
    EXPECT_EQ(paragraph_at(document, 1).text(), "Box words");
    // Without a fallback or a w:drawing, the words "shape" appear neither as the atom's text nor
    // as a paragraph after it, so there is a single block.
    auto only_choice = read_body(fmt::format(
        R"(<w:p><w:r><mc:AlternateContent xmlns:mc="m"><mc:Choice Requires="wps">{}</mc:Choice></mc:AlternateContent></w:r></w:p>)",
        box("shape")));
    EXPECT_EQ(paragraph_at(only_choice, 0).runs.at(0).native->text, "");
    EXPECT_EQ(only_choice.blocks.size(), 1u);
}

TEST(DocxRead, NotesCommentsAndBands) {
    // The separator footnote comes first in its part and is skipped, so the note with id 2 ends up
    // at index 0. Two header references share one part, and w:titlePg is present but switched off.
    Fixture fixture{
        R"(<w:p><w:r><w:t>body</w:t></w:r><w:r><w:footnoteReference w:id="2"/></w:r><w:r><w:commentReference w:id="7"/></w:r></w:p>
           <w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:headerReference w:type="even" r:id="rIdH"/>
           <w:pgSz w:w="12240" w:h="15840"/><w:titlePg w:val="0"/></w:sectPr>)",
        {{"rIdF", "footnotes", "footnotes.xml"}, {"rIdC", "comments", "comments.xml"}, {"rIdH", "header", "header1.xml"}},
        {{"word/footnotes.xml", word_part("footnotes", R"(<w:footnote w:type="separator" w:id="-1"><w:p/></w:footnote>
              <w:footnote w:id="2"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>note text</w:t></w:r></w:p></w:footnote>)")},
         {"word/comments.xml", word_part("comments", R"(<w:comment w:id="7" w:author="Bo"><w:p><w:r><w:t>a</w:t></w:r></w:p><w:p/>
              <w:p><w:r><w:t>b</w:t></w:r></w:p></w:comment>
              <w:comment w:id="8"><w:p><w:r><w:t>two.</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>See?</w:t><w:cr/><w:t>c</w:t></w:r></w:p></w:comment>)")},
         {"word/header1.xml", word_part("hdr", "<w:p><w:r><w:t>head</w:t></w:r></w:p>")}}};
    auto document = read_body(fixture);
    ASSERT_EQ(document.notes.size(), 1u);
    EXPECT_EQ(document.notes[0].paragraphs.at(0).text(), "note text");
    // The note's own number mark is kept in its native markup and stays out of the text.
    EXPECT_NE(document.notes[0].native->xml.find("footnoteRef"), std::string::npos);
    const auto& runs = paragraph_at(document, 0).runs;
    ASSERT_EQ(runs.size(), 3u);
    // Runs point to notes and comments by position in the document's lists, not by the ids 2 and 7
    // of the source.
    EXPECT_EQ(runs[1].note, 0u);
    EXPECT_EQ(runs[2].comment, 0u);
    // Comment 8 is not referenced from the body but is read all the same.
    ASSERT_EQ(document.comments.size(), 2u);
    // The empty paragraph between the two adds no blank line to the joined text.
    EXPECT_EQ(document.comments[0].text, "a\nb");
    // A line break keeps the words either side apart.
    EXPECT_EQ(document.comments[1].text, "two.\nSee?\nc");
    EXPECT_EQ(document.comments[0].author, "Bo");
    // A missing date stays empty and is not filled with a blank text.
    EXPECT_EQ(document.comments[0].date, std::nullopt);
    EXPECT_EQ(document.section.bands.header.at(0).text(), "head");
    // Here w:titlePg has the value 0, so the element's mere presence must not create a first-page
    // section.
    EXPECT_FALSE(document.section.first);
    EXPECT_EQ(document.section.page.width, 612.0f);
}

TEST(DocxRead, RuleParagraphAndNativeBlocks) {
    // An empty paragraph whose only formatting is a bottom border reads as a horizontal rule. The
    // content control next to it is kept whole as one native block that exposes its text.
    auto document = read_body(R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="single" w:sz="6" w:space="1" w:color="auto"/></w:pBdr></w:pPr></w:p>
        <w:sdt><w:sdtContent><w:p><w:r><w:t>controlled</w:t></w:r></w:p></w:sdtContent></w:sdt>)");
    ASSERT_EQ(document.blocks.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Rule>(document.blocks[0]));
    EXPECT_EQ(std::get<Native>(document.blocks[1]).text, "controlled");
    // Without a single link the list is empty, not one blank entry per line.
    EXPECT_TRUE(links_of(std::get<Native>(document.blocks[1])).empty());
}

// Each line of a kept contents field knows the bookmark its entry links to; an
// empty paragraph makes no line, a line's second link is not its own.
TEST(DocxRead, ContentsEntriesLeadToTheirBookmarks) {
    auto document = read_body(R"(<w:sdt><w:sdtContent><w:p/><w:p><w:r><w:t>Contents</w:t></w:r></w:p>
        <w:p><w:hyperlink w:anchor="_Toc1"><w:r><w:t>One</w:t></w:r></w:hyperlink></w:p><w:p><w:r><w:t>plain</w:t></w:r></w:p>
        <w:p><w:r><w:t>Two </w:t></w:r><w:hyperlink w:anchor="_Toc2"><w:r><w:t>2</w:t></w:r></w:hyperlink>
        <w:hyperlink w:anchor="_Toc3"><w:r><w:t>3</w:t></w:r></w:hyperlink></w:p></w:sdtContent></w:sdt>)");
    ASSERT_EQ(document.blocks.size(), 1u);
    const auto& contents = std::get<Native>(document.blocks[0]);
    EXPECT_EQ(contents.text, "Contents\nOne\nplain\nTwo 23");
    // Entries match the lines of the text by index: "Contents" and "plain" have no link and hold
    // an empty string, and the last line keeps _Toc2 while _Toc3 is left out.
    EXPECT_EQ(links_of(contents), (std::vector<std::string>{"", "#_Toc1", "", "#_Toc2"}));
}

} // namespace
} // namespace core::document::docx

#include "core/docx/outline.hpp"

namespace core::document::docx {
namespace {

// The second paragraph holds nothing but a page break, so it is listed as the break alone, with no
// empty paragraph beside it. The last line describes the default page, since the body has no
// w:sectPr.
TEST(DocxOutline, ListsBlocksNotesAndPage) {
    auto document = read_body(testing_fixture::Fixture{
        R"(<w:p><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p><w:p><w:r><w:br w:type="page"/></w:r></w:p>)", {}, {}});
    EXPECT_EQ(outline(document), "paragraph [heading 1] Title\npage break\n"
                                 "page 595.28 x 841.89 pt, margins 72.00 72.00 72.00 72.00 pt, images 0\n");
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

// Damaged copies of a small package: every read ends in a document or an
// error, never a crash (run under the sanitizer build too).
TEST(DocxRead, DamagedPackagesNeverCrash) {
    // Mixes a link with a relationship, a table and a section, so that damage can reach several
    // parts of the reader and not just plain text.
    testing_fixture::Fixture fixture{
        R"(<w:p><w:r><w:t>text</w:t></w:r><w:hyperlink r:id="rId9"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>
           <w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl><w:sectPr><w:pgSz w:w="1"/></w:sectPr>)",
        {{"rId9", "hyperlink", "https://example.org/", true}},
        {}};
    auto bytes = fixture.bytes();
    std::size_t read_ok = 0;
    // Cuts the package at every seventh length, starting with no bytes at all.
    for (std::size_t length = 0; length < bytes.size(); length += 7) {
        auto truncated = bytes.substr(0, length);
        read_ok += read(testing_fixture::as_bytes(truncated)).has_value();
    }
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        auto flipped = bytes;
        // XOR with a nonzero value changes the byte for certain, so no round reads the intact
        // package.
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        read_ok += read(testing_fixture::as_bytes(flipped)).has_value();
    }
    // What matters is getting this far without a crash; some damaged copies may still read as
    // documents.
    EXPECT_LT(read_ok, bytes.size());
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

// The writer is installed first on purpose. Installing the reader must add to the existing codec
// for the format, because replacing it would lose write_bytes.
TEST(DocxRead, InstallsIntoTheFormatRegistry) {
    FormatRegistry registry;
    FormatCodec writer_only;
    writer_only.write_bytes = [](const Document&) -> Result<Bytes> { return Bytes{}; };
    registry.install(DocFormat::Docx, writer_only);
    install_reader(registry);
    auto bytes = testing_fixture::Fixture{"<w:p><w:r><w:t>via registry</w:t></w:r></w:p>", {}, {}}.bytes();
    auto document = core::document::read(testing_fixture::as_bytes(bytes), DocFormat::Docx, registry);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_EQ(document->plain_text(), "via registry");
    EXPECT_TRUE(registry.codec(DocFormat::Docx)->write_bytes) << "an installed writer stays";
}

} // namespace
} // namespace core::document::docx

#include "core/docx/reader.hpp"

namespace core::document::docx {
namespace {

TEST(Reader, ClaimAndChainNative) {
    auto bytes = testing_fixture::Fixture{"<w:p/>", {}, {}}.bytes();
    auto package = *package::Package::open(bytes);
    auto parts = *Parts::locate(package);
    // The properties are out of order here. The result below puts w:rFonts before w:b and w:sz,
    // and the unknown w:zz goes last instead of being dropped.
    auto properties = std::optional(*xml::parse("<w:rPr><w:sz w:val='1'/><w:b w:val='1'/><w:rFonts w:cs='x'/><w:zz/></w:rPr>"));
    auto native = Reader::chain_native(parts, Scope{}, properties, false);
    ASSERT_TRUE(native);
    EXPECT_EQ(native->xml, "<w:r><w:rPr><w:rFonts w:cs=\"x\"/><w:b w:val=\"1\"/><w:sz w:val=\"1\"/><w:zz/></w:rPr></w:r>");
    // No properties and a false last argument leave nothing to keep. With true the same call
    // yields a wrapper holding an empty w:rPr.
    EXPECT_FALSE(Reader::chain_native(parts, Scope{}, std::nullopt, false));
    EXPECT_EQ(Reader::chain_native(parts, Scope{}, std::nullopt, true)->xml, "<w:r><w:rPr/></w:r>");

    // The first w:rStyle has no value, so the claim fails even though the second one names the
    // right style.
    auto styled = std::optional(*xml::parse("<w:rPr><w:rStyle/><w:rStyle w:val='Hyperlink'/></w:rPr>"));
    EXPECT_FALSE(Reader::claim(parts, styled, {Preset::Kind::Hyperlink, 0})) << "only the first rStyle counts";
    auto linked = std::optional(*xml::parse("<w:rPr><w:rStyle w:val='Hyperlink'/><w:rStyle w:val='x'/></w:rPr>"));
    EXPECT_TRUE(Reader::claim(parts, linked, {Preset::Kind::Hyperlink, 0}));
    // A successful claim changes the properties it was given: the matching w:rStyle goes and so
    // does the later duplicate.
    EXPECT_TRUE(linked->children.empty());

    // A link's run in the Hyperlink style is the plain case and needs no kept markup. Another
    // style keeps both the link element and the style, just as a link without a run style keeps
    // its wrapper in FieldsLinksAndRevisions.
    Scope in_link{{xml::Element("w:hyperlink")}, Symbol("https://example.org/")};
    auto hyperlink_style = std::optional(*xml::parse("<w:rPr><w:rStyle w:val='Hyperlink'/></w:rPr>"));
    EXPECT_FALSE(Reader::chain_native(parts, in_link, hyperlink_style, false));
    auto other_style = std::optional(*xml::parse("<w:rPr><w:rStyle w:val='Other'/></w:rPr>"));
    EXPECT_EQ(Reader::chain_native(parts, in_link, other_style, false)->xml,
              "<w:hyperlink><w:r><w:rPr><w:rStyle w:val=\"Other\"/></w:rPr></w:r></w:hyperlink>");
}

TEST(Reader, SettleMarkersAfterTablesAndParagraphs) {
    auto bytes = testing_fixture::Fixture{"<w:p/>", {}, {}}.bytes();
    auto package = *package::Package::open(bytes);
    auto parts = *Parts::locate(package);
    Reader reader(package, parts);
    // A table cannot take the markers in, so the two become blocks of their own after it: 1 + 2 =
    // 3. The marker list is emptied, which lets the same vector be reused below.
    std::vector<Block> blocks{Table{}};
    std::vector<xml::Element> markers{xml::Element("w:bookmarkEnd"), xml::Element("w:permEnd")};
    reader.settle_markers(blocks, markers, false);
    EXPECT_EQ(blocks.size(), 3u);
    EXPECT_TRUE(markers.empty());
    // A paragraph at the end does take them in, so the number of blocks stays the same and the
    // marker lands after the empty w:r that stands for the runs.
    blocks.push_back(Paragraph::plain("x"));
    markers.push_back(xml::Element("w:bookmarkEnd"));
    reader.settle_markers(blocks, markers, false);
    EXPECT_EQ(std::get<Paragraph>(blocks.back()).native->xml, "<w:p><w:r/><w:bookmarkEnd/></w:p>");
    // A second call adds to the native markup made by the first, behind the earlier marker and
    // without another placeholder run.
    markers.push_back(xml::Element("w:permEnd"));
    reader.settle_markers(blocks, markers, false);
    EXPECT_EQ(std::get<Paragraph>(blocks.back()).native->xml, "<w:p><w:r/><w:bookmarkEnd/><w:permEnd/></w:p>");
}

} // namespace
} // namespace core::document::docx

namespace core::document::docx {
namespace {

using namespace testing_fixture;

// Text packed about a thousand times, as a damaged file once held 12 MB of it
// in 13 KB and took ten seconds to export: refused before inflating, in one
// part or spread over parts each too small for the per-part rule.
TEST(DocxRead, CompressionBombsFailAtTheRatioCap) {
    // 12 MiB of repeated paragraphs in a single part, which triggers the rule for one entry.
    const Fixture one_part{test_support::packed_paragraphs(std::size_t{12} << 20), {}, {}};
    const auto packed = one_part.bytes();
    // Confirms that the packed input is small, so the refusal comes from the ratio and not from
    // the size of the file.
    ASSERT_LT(packed.size(), std::size_t{40} << 10);
    EXPECT_EQ(error_of(packed), "broken package: entry word/document.xml expands more than 400 times");

    Fixture many_parts{"", {}, {}};
    std::string references;
    // Stopping 8000 bytes short of 1 MiB leaves room for the markup that word_part puts around the
    // paragraphs, so each header stays too small for the rule on single entries.
    const auto header = word_part("hdr", test_support::packed_paragraphs((std::size_t{1} << 20) - 8000));
    // Every header needs a relationship, a part and a reference from the section. The limit covers
    // entries that are read, and the references are what lead the reader to these parts. Together
    // the 80 headers expand to over 80 million bytes.
    for (int i = 0; i < 80; ++i) {
        const auto id = fmt::format("rIdH{}", i);
        many_parts.rels.push_back({id, "header", fmt::format("header{}.xml", i)});
        many_parts.parts.emplace_back(fmt::format("word/header{}.xml", i), header);
        references += fmt::format(R"(<w:headerReference w:type="default" r:id="{}"/>)", id);
    }
    many_parts.body = "<w:sectPr>" + references + "</w:sectPr>";
    EXPECT_EQ(error_of(many_parts.bytes()), "broken package: entries read expand more than 400 times together");

    // Below the per-part size any ratio is fine.
    const Fixture small{test_support::packed_paragraphs(std::size_t{1} << 19), {}, {}};
    EXPECT_EQ(error_of(small.bytes()), "ok");
}

} // namespace
} // namespace core::document::docx

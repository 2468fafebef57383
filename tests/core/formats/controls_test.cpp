// What a content control holds arrives in other formats as it would outside
// one: a page field stays a page number, a contents field's entries stay links
// and its fields are named; the control itself is named as dropped, and a
// save back into DOCX keeps it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/office_package.hpp"

namespace {

using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;
using formats_test::install_formats;
using formats_test::read_as;
using formats_test::written;

// Both arguments go in unescaped, so the content may be paragraphs, runs or the result of another
// call. That is how the nested cases are built: control(a, control(b, p)) yields two levels, both
// with id 7.
std::string control(std::string_view gallery, std::string_view content) {
    return fmt::format(R"(<w:sdt><w:sdtPr><w:id w:val="7"/><w:docPartObj><w:docPartGallery w:val="{}"/><w:docPartUnique/></w:docPartObj>)"
                       R"(</w:sdtPr><w:sdtContent>{}</w:sdtContent></w:sdt>)",
                       gallery, content);
}

// One run holding a single field marker. A complex field is a run sequence in fixed order: begin,
// instruction, separate, cached result, end. The helpers each emit one piece, so the caller has to
// keep that order and close what it opens.
std::string field_char(std::string_view type) { return fmt::format(R"(<w:r><w:fldChar w:fldCharType="{}"/></w:r>)", type); }

// The space attribute keeps the blanks around a name such as " PAGE " as part of the instruction.
std::string instruction(std::string_view text) {
    return fmt::format(R"(<w:r><w:instrText xml:space="preserve">{}</w:instrText></w:r>)", text);
}

// The "1" between separate and end is only the result cached in the file. The tests look for a
// live page-number element in its place, so a reader that kept just this text would fail them.
std::string page_field() { return field_char("begin") + instruction(" PAGE ") + field_char("separate") + "<w:r><w:t>1</w:t></w:r>" + field_char("end"); }

// A header ("hdr") or footer ("ftr") whose paragraphs stand in `content`.
std::string with_band(std::string_view root, const std::string& content) {
    // Anything other than "hdr" is treated as a footer. This flag then picks the reference
    // element, the relationship type, its target and the part name, which must all agree for the
    // band to be found.
    const bool header = root == "hdr";
    Fixture fixture;
    fixture.body = fmt::format(R"(<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:{}Reference w:type="default" r:id="rIdBand"/></w:sectPr>)",
                               header ? "header" : "footer");
    // The id matches the r:id in the body's section properties. The target is relative to the
    // folder of the main document, so header1.xml here is the part word/header1.xml below.
    fixture.rels = {{"rIdBand", header ? "header" : "footer", header ? "header1.xml" : "footer1.xml"}};
    fixture.parts = {{header ? "word/header1.xml" : "word/footer1.xml", word_part(root, content)}};
    return fixture.bytes();
}

std::string with_header(const std::string& header) { return with_band("hdr", header); }

// Word's "Page X of Y": the fields in a control inside a control, no paragraph between them.
std::string footer_nested_controls() {
    // The second field of the line, with its own cached result "2". Expecting a page-count element
    // shows that the two fields are told apart by their instructions.
    const std::string count = field_char("begin") + instruction(" NUMPAGES ") + field_char("separate") + "<w:r><w:t>2</w:t></w:r>"
                            + field_char("end");
    const std::string paragraph = R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)" + page_field()
                                + R"(<w:r><w:t xml:space="preserve"> of </w:t></w:r>)" + count + "</w:p>";
    // The paragraph is wrapped twice, so its fields are reached only by a reader that descends
    // through both levels.
    return with_band("ftr", control("Page Numbers (Bottom of Page)", control("Page Numbers (Top of Page)", paragraph)));
}

// The control surrounds the whole paragraph here. In header_inline_control it stands among the
// runs and holds just the field, yet both cases expect the same ODT paragraph.
std::string header_block_control() {
    return with_header(control("Page Numbers (Top of Page)", R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)" + page_field() + "</w:p>"));
}

// Written by hand because this control has only an id and no gallery. "Page " stays outside it, so
// the text and the field have to be joined again into one paragraph.
std::string header_inline_control() {
    return with_header(R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:sdt><w:sdtPr><w:id w:val="8"/></w:sdtPr><w:sdtContent>)"
                       + page_field() + "</w:sdtContent></w:sdt></w:p>");
}

// The contents field opens in the control's first paragraph and closes in its second, with a
// PAGEREF field nested inside the link. The expected link text "Intro", tab, "1" therefore joins
// the entry's runs with the cached result of the inner field. The bookmark after the control is
// the place the link leads to.
std::string contents_control() {
    Fixture fixture;
    fixture.body = control("Table of Contents",
                           "<w:p>" + field_char("begin") + instruction(R"( TOC \o "1-3" \h )") + field_char("separate")
                               + R"(<w:hyperlink w:anchor="_Toc1"><w:r><w:t>Intro</w:t></w:r><w:r><w:tab/></w:r>)" + field_char("begin")
                               + instruction(R"( PAGEREF _Toc1 \h )") + field_char("separate") + "<w:r><w:t>1</w:t></w:r>"
                               + field_char("end") + "</w:hyperlink></w:p><w:p>" + field_char("end") + "</w:p>")
                 + R"(<w:p><w:bookmarkStart w:id="0" w:name="_Toc1"/><w:r><w:t>Intro</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)";
    return fixture.bytes();
}

// A control inside a control, the page field in the inner one.
std::string nested_controls() {
    Fixture fixture;
    // The outer control holds a paragraph of its own before the inner control. The expected markup
    // has the two paragraphs directly after each other, which checks their order as well as their
    // presence.
    fixture.body = control("Cover Pages", "<w:p><w:r><w:t>Outer</w:t></w:r></w:p>"
                                              + control("Page Numbers (Bottom of Page)", "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" + page_field() + "</w:p>"));
    return fixture.bytes();
}

// The same two levels in the body.
std::string body_nested_controls() {
    Fixture fixture;
    // Unlike nested_controls, the outer control has nothing of its own here: its sole child is the
    // inner control.
    fixture.body = control("Cover Pages", control("Page Numbers (Bottom of Page)",
                                                  R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)" + page_field() + "</w:p>"));
    return fixture.bytes();
}

// One row of the table below: a source package, the text to find in its ODT form and the exact
// losses to be reported.
struct ControlCase {
    const char* name;
    // A function rather than a finished string, so the package is built when its test runs and not
    // while the tests are being registered.
    std::string (*source)();
    const char* part;  // of the ODT the markup is looked for in
    // Each string has to occur somewhere in the part; the order of the strings is not checked.
    std::vector<std::string> markup;
    // The complete list in ascending order, since the test sorts the reported keys before
    // comparing. An extra, absent or repeated key fails the case.
    std::vector<std::string_view> losses;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const ControlCase& c, std::ostream* out) { *out << c.name; }

class ControlContent : public testing::TestWithParam<ControlCase> {
protected:
    // Runs once before the first case of the suite, so the formats are in place for every read and
    // write below.
    static void SetUpTestSuite() { install_formats(); }
};

TEST_P(ControlContent, ArrivesAsOutsideOne) {
    const auto& c = GetParam();
    const Document source = read_as(c.source(), DocFormat::Docx);
    // An ODT is a zip package, so the markup is searched in one unpacked entry and not in the
    // written bytes.
    auto odt = test_support::entry_data(written(source, DocFormat::Odt), c.part);
    for (const auto& expected : c.markup)
        EXPECT_NE(odt.find(expected), std::string::npos) << expected << " in\n" << odt;
    std::vector<std::string_view> named;
    // Kept in a local so that the object outlives the loop over its entries.
    const Losses losses = losses_as(source, DocFormat::Odt);
    for (const auto& entry : losses.entries())
        named.push_back(entry.kind->key);
    // Makes the comparison independent of the order in which losses are recorded:
    // "content_controls" comes before "fields" for the contents case.
    std::ranges::sort(named);
    EXPECT_EQ(named, c.losses);

    // Its own format keeps the control as it stood, and it reads back the same.
    const Document again = read_as(written(source, DocFormat::Docx), DocFormat::Docx);
    // Compares the parsed documents, not the bytes. The bands are compared separately because
    // header and footer content is held in the section, so the block comparison alone would not
    // cover those cases.
    EXPECT_EQ(again.blocks, source.blocks);
    EXPECT_EQ(again.section.bands, source.section.bands);
}

// Header and footer cases look in styles.xml, where ODF keeps the master pages with their headers
// and footers; body cases look in content.xml. Just the contents case expects "fields" as well, as
// page number and page count have live ODF elements. The lambda turns the case name into the test
// name, so names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Formats, ControlContent,
    testing::Values(
        ControlCase{"HeaderBlockControl", header_block_control, "styles.xml",
                    {R"(<text:p>Page <text:page-number text:select-page="current"/></text:p>)"}, {"content_controls"}},
        ControlCase{"HeaderInlineControl", header_inline_control, "styles.xml",
                    {R"(<text:p>Page <text:page-number text:select-page="current"/></text:p>)"}, {"content_controls"}},
        ControlCase{"ContentsControl", contents_control, "content.xml",
                    {R"(<text:a xlink:type="simple" xlink:href="#_Toc1">Intro<text:tab/>1</text:a>)"}, {"content_controls", "fields"}},
        ControlCase{"FooterNestedControls", footer_nested_controls, "styles.xml",
                    {R"(<text:p>Page <text:page-number text:select-page="current"/> of <text:page-count/></text:p>)"}, {"content_controls"}},
        ControlCase{"BodyNestedControls", body_nested_controls, "content.xml",
                    {R"(<text:p>Page <text:page-number text:select-page="current"/></text:p>)"}, {"content_controls"}},
        ControlCase{"NestedControls", nested_controls, "content.xml",
                    {R"(<text:p>Outer</text:p><text:p>Page <text:page-number text:select-page="current"/></text:p>)"}, {"content_controls"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole attribute, placed on the outermost VML element of each snippet, so the v prefix is
// declared wherever the snippet is inserted.
constexpr std::string_view vml_ns = R"(xmlns:v="urn:schemas-microsoft-com:vml")";

// Word's text watermark: a VML shape whose text path draws the word.
std::string watermark_run() {
    // The word stands in an attribute of the text path and not in a text run, so it is part of the
    // drawing. The cases using this run expect one lost shape and no text box.
    return fmt::format(R"(<w:r><w:pict><v:shape {} id="PowerPlusWaterMarkObject1" type="#_x0000_t136" style="position:absolute;width:400pt;height:100pt">)"
                       R"(<v:textpath style="font-family:Calibri" string="DRAFT"/></v:shape></w:pict></w:r>)",
                       vml_ns);
}

// A cover page's group: a rectangle holding the title's text box, a band and an accent beside it.
std::string cover_group_run() {
    // Three shapes in one group. The first rectangle's text is carried over, which leaves the band
    // and the oval as the two lost shapes the cases expect.
    return fmt::format(R"(<w:r><w:pict><v:group {} style="width:500pt;height:700pt"><v:rect style="width:500pt;height:100pt"><v:textbox><w:txbxContent>)"
                       R"(<w:p><w:r><w:t>Annual report</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect>)"
                       R"(<v:rect style="width:500pt;height:20pt" fillcolor="#1f3763"/><v:oval style="width:40pt;height:40pt"/></v:group></w:pict></w:r>)",
                       vml_ns);
}

// A group of two text boxes and a line: both boxes' text arrives, the line is counted.
std::string two_boxes() {
    Fixture fixture;
    const auto box = [](std::string_view text) {
        return fmt::format(R"(<v:textbox><w:txbxContent><w:p><w:r><w:t>{}</w:t></w:r></w:p></w:txbxContent></v:textbox>)", text);
    };
    fixture.body = fmt::format(R"(<w:p><w:r><w:pict><v:group {} style="width:500pt;height:700pt"><v:rect style="width:500pt;height:100pt">{}</v:rect>)"
                               R"(<v:rect style="width:500pt;height:100pt">{}</v:rect><v:line from="0,0" to="100pt,0"/></v:group></w:pict></w:r></w:p>)",
                               vml_ns, box("Title box"), box("Second box"));
    return fixture.bytes();
}

std::string header_watermark() {
    // The paragraph after the control gives the test ordinary header text, "Head", that must
    // survive beside the lost watermark.
    return with_header(control("Watermarks", "<w:p>" + watermark_run() + "</w:p>") + "<w:p><w:r><w:t>Head</w:t></w:r></w:p>");
}

std::string body_control_watermark() {
    Fixture fixture;
    // Here the surviving text shares both the control and the paragraph with the watermark, so
    // dropping either as a whole would lose "Marked".
    fixture.body = control("Watermarks", "<w:p>" + watermark_run() + "<w:r><w:t>Marked</w:t></w:r></w:p>");
    return fixture.bytes();
}

std::string cover_group() {
    Fixture fixture;
    fixture.body = "<w:p>" + cover_group_run() + "</w:p><w:p><w:r><w:t>Body</w:t></w:r></w:p>";
    return fixture.bytes();
}

std::string cover_page_control() {
    Fixture fixture;
    // The same group as in cover_group, now inside a control. The expected counts are equal, so
    // the control must neither hide the shapes nor count them twice.
    fixture.body = control("Cover Pages", "<w:p>" + cover_group_run() + "</w:p>") + "<w:p><w:r><w:t>Body</w:t></w:r></w:p>";
    return fixture.bytes();
}

struct DrawingCase {
    const char* name;
    std::string (*source)();
    const char* part;  // of the ODT the carried text is looked for in
    const char* text;
    // Shapes lost in each of the non-DOCX targets; shapes whose text arrives are not included.
    std::size_t shapes;
    std::size_t boxes;  // drawings whose text boxes' text follows their anchor
};

void PrintTo(const DrawingCase& c, std::ostream* out) { *out << c.name; }

class DrawingsLeftOut : public testing::TestWithParam<DrawingCase> {
protected:
    static void SetUpTestSuite() { install_formats(); }
};

// Each drawing no other format shows counts, in a header, a control or a group beside a text box.
TEST_P(DrawingsLeftOut, AreEachCounted) {
    const auto& c = GetParam();
    const Document source = read_as(c.source(), DocFormat::Docx);
    // The two kinds of loss are checked apart for each target, and the format's name in the
    // message tells which one failed.
    for (DocFormat target : {DocFormat::Odt, DocFormat::Rtf, DocFormat::Html}) {
        EXPECT_EQ(losses_as(source, target).count(docx::drawing_shapes), c.shapes) << format_name(target);
        EXPECT_EQ(losses_as(source, target).count(text_boxes), c.boxes) << format_name(target);
    }
    // A save into the document's own format must not report the shapes as lost.
    EXPECT_EQ(losses_as(source, DocFormat::Docx).count(docx::drawing_shapes), 0u);
    const std::string odt = test_support::entry_data(written(source, DocFormat::Odt), c.part);
    EXPECT_NE(odt.find(c.text), std::string::npos) << odt;
}

// The last number counts drawings and not text boxes: the TwoBoxes group has two boxes but gives
// 1, and its line is the single lost shape. Looking for "Second box" as a full paragraph shows
// that reading does not stop after the first box.
INSTANTIATE_TEST_SUITE_P(Formats, DrawingsLeftOut,
                         testing::Values(DrawingCase{"HeaderWatermark", header_watermark, "styles.xml", "Head", 1, 0},
                                         DrawingCase{"BodyControlWatermark", body_control_watermark, "content.xml", "Marked", 1, 0},
                                         DrawingCase{"CoverGroup", cover_group, "content.xml", "Annual report", 2, 1},
                                         DrawingCase{"CoverPageControl", cover_page_control, "content.xml", "Annual report", 2, 1},
                                         DrawingCase{"TwoBoxes", two_boxes, "content.xml", "<text:p>Second box</text:p>", 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// RTF gets the fields two controls deep as fields too.
TEST(ControlContentRtf, KeepsNestedPageFieldsLive) {
    // A plain TEST has no suite fixture, so the formats are installed here.
    install_formats();
    const std::string rtf = written(read_as(footer_nested_controls(), DocFormat::Docx), DocFormat::Rtf);
    // The text and the field's opening are matched as one string, which also checks that the field
    // directly follows "Page ".
    EXPECT_NE(rtf.find(R"(Page {\field{\*\fldinst PAGE})"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(R"( of {\field{\*\fldinst NUMPAGES})"), std::string::npos) << rtf;
}

// A control's paragraphs stand where the control stood: the section it is in
// still ends after the same paragraph.
TEST(ControlContentSections, EndWhereTheyDid) {
    install_formats();
    Fixture fixture;
    // The first section's properties sit in the paragraph "Last of the first", which makes it the
    // section's last. The closing properties at the end of the body belong to the second section,
    // whose page is landscape.
    fixture.body = control("Cover Pages", "<w:p><w:r><w:t>One</w:t></w:r></w:p><w:p><w:r><w:t>Two</w:t></w:r></w:p>")
                 + R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="12240" w:h="15840"/></w:sectPr></w:pPr><w:r><w:t>Last of the first</w:t></w:r></w:p>)"
                 + R"(<w:p><w:r><w:t>Second</w:t></w:r></w:p><w:sectPr><w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/></w:sectPr>)";
    const Document source = read_as(fixture.bytes(), DocFormat::Docx);
    ASSERT_EQ(source.earlier_sections.size(), 1u);
    const Document odt = read_as(written(source, DocFormat::Odt), DocFormat::Odt);
    ASSERT_EQ(odt.earlier_sections.size(), 1u);
    // An exclusive index: blocks[end] is the first block of the next section. With One, Two and
    // Last of the first at 0 to 2, "Second" stands at 3.
    const auto end = odt.earlier_sections[0].end;
    // Fatal, because the next line indexes the blocks with this value.
    ASSERT_LT(end, odt.blocks.size());
    EXPECT_EQ(std::get<Paragraph>(odt.blocks[end]).text(), "Second");
    EXPECT_EQ(std::get<Paragraph>(odt.blocks[end - 1]).text(), "Last of the first");
}

} // namespace

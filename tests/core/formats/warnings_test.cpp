// What a conversion between the word-processor formats warns of: nothing
// where the target holds all the source shows, and each construct it really
// drops, named with its count, where it does not.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "core/document/loss.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;

using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;
using formats_test::as_bytes;
using formats_test::install_formats;
using formats_test::read_as;
using formats_test::written;

// The formats a conversion is checked between. The loops below run over this list and skip the
// format they start from, so a format added here is also tested by each of them.
constexpr DocFormat office[] = {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf};

// The lines `doc convert` prints for a save expected to lose `losses`.
std::string warnings(const Losses& losses) { return SaveReport{}.warnings(losses); }

// A package of `body` with a style table that indents "ListParagraph".
std::string docx_of(const std::string& body) {
    // The indent of 720 twentieths of a point, half an inch, is set in the style alone. A
    // paragraph that uses it shows an indent without having one of its own, which a conversion has
    // to carry without a warning.
    const std::string styles = test_support::word_part(
        "w:styles",
        R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>)"
        R"(<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/><w:basedOn w:val="Normal"/>)"
        R"(<w:pPr><w:ind w:left="720"/><w:contextualSpacing/></w:pPr></w:style>)");
    // Each part in the package needs a content type. The two overrides name the main document and
    // the style table, which the default for "xml" would leave as plain XML.
    const std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
        R"(</Types>)";
    // The parts are found by relationships: the package's lead to the document, and the document's
    // lead to styles.xml. The body is inserted as it is, so it has to be finished
    // WordprocessingML.
    return test_support::zip_of({{"[Content_Types].xml", types},
                                 {"_rels/.rels", test_support::package_rels},
                                 {"word/document.xml", test_support::word_document(body)},
                                 {"word/_rels/document.xml.rels", test_support::relationships(test_support::relationship("rId1", "styles", "styles.xml"))},
                                 {"word/styles.xml", styles}});
}

// A flat ODT of `body` (office:text children) with a "Standard" paragraph style.
std::string fodt_of(const std::string& body) {
    // A body may use the prefixes declared here: office, text, style, table, draw, fo and svg.
    // Another one has to be added to the root first. The body goes in unescaped.
    return R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
           R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
           R"(office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
           R"(<office:styles><style:style style:name="Standard" style:family="paragraph"/></office:styles>)"
           R"(<office:body><office:text>)" + body + "</office:text></office:body></office:document>";
}

// The source into each other office format, and each result into the third.
void expect_quiet_between_office_formats(const std::string& bytes, DocFormat from, const std::string& name) {
    // Read once and used for both targets. From DOCX that makes six checks: to ODT and to RTF,
    // then from the ODT result to DOCX and RTF, and from the RTF result to DOCX and ODT.
    const Document source = read_as(bytes, from);
    for (DocFormat to : office) {
        if (to == from)
            continue;
        // An empty string means no loss at all. Comparing the text and not a flag makes a failure
        // print the very warnings that came up.
        EXPECT_EQ(warnings(losses_as(source, to)), "") << name << " as " << format_name(to);
        // Goes through real bytes, so the second step sees what the writer put in the file. A
        // construct that the writer adds and the reader then reports as a loss shows up here, not
        // in the direct check.
        const Document again = read_as(written(source, to), to);
        for (DocFormat onward : office) {
            // Skips just the format at hand, so the way back to the source format is checked too.
            if (onward != to) {
                EXPECT_EQ(warnings(losses_as(again, onward)), "")
                    << name << " as " << format_name(to) << ", then " << format_name(onward);
            }
        }
    }
}

class Warnings : public testing::Test {
protected:
    void SetUp() override { install_formats(); }
};

// Word's own hidden bookmark, a list paragraph's style, a style on an empty
// paragraph and a named ODT style show nothing another office format lacks.
TEST_F(Warnings, APlainDocumentConvertsBetweenOfficeFormatsWithoutAWord) {
    // The middle paragraphs use the style that docx_of defines. The second of them has no text,
    // yet carries a style and keepNext, neither of which may count as a loss.
    const std::string plain = docx_of(
        R"(<w:p><w:bookmarkStart w:id="0" w:name="_GoBack"/><w:r><w:t xml:space="preserve">Plain and </w:t></w:r>)"
        R"(<w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r><w:bookmarkEnd w:id="0"/></w:p>)"
        R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/></w:pPr><w:r><w:rPr><w:lang w:val="en-GB"/><w:noProof/></w:rPr><w:t>Indented by its style.</w:t></w:r></w:p>)"
        R"(<w:p><w:pPr><w:pStyle w:val="ListParagraph"/><w:keepNext/></w:pPr></w:p>)"
        R"(<w:p><w:r><w:t>Last.</w:t></w:r></w:p>)");
    expect_quiet_between_office_formats(plain, DocFormat::Docx, "docx");
    expect_quiet_between_office_formats(
        fodt_of(R"(<text:p text:style-name="Standard">Plain and bold.</text:p><text:p text:style-name="Standard"/>)"
                R"(<text:p text:style-name="Standard">Last.</text:p>)"),
        DocFormat::Odt, "odt");
}

TEST_F(Warnings, PandocsOfficeFilesOfASimplePageConvertWithoutAWord) {
    // Skips the test and does not fail it where pandoc is not installed; nothing has been written
    // by then.
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    test_support::TempDir dir;
    const fs::path page = dir.path() / "page.md";
    // Holds one of each common construct: heading, emphasis, link, both kinds of list, quote and
    // code block. The file is made once and converted to both formats.
    test_support::write_file(page, "# A title\n\nSome *emphasis*, **strong** text and a [link](https://example.com/).\n\n"
                                   "- one\n- two\n\n1. first\n2. second\n\n> A quote.\n\n    code\n");
    for (DocFormat format : {DocFormat::Docx, DocFormat::Odt}) {
        // pandoc picks its output format from the file extension, so the name returned by
        // format_name has to serve as that extension.
        const fs::path made = dir.path() / (std::string("page.") + std::string(format_name(format)));
        // A failed run ends the test here, before the missing file is read.
        ASSERT_EQ(test_support::run_shell("pandoc -o '" + made.string() + "' '" + page.string() + "'").status, 0);
        expect_quiet_between_office_formats(test_support::read_file(made), format, made.filename().string());
    }
}

// A source and the exact text of its warnings. One string serves for both other formats, so a case
// fits here only if the two lose the same things.
struct Named {
    const char* name;
    DocFormat from;
    std::string source;
    std::string warned;  // as `doc convert` prints it, into each other office format
};

TEST_F(Warnings, WhatIsDroppedIsNamedWithItsCount) {
    // A text box in the older VML form. The case below puts it twice into one paragraph, so the
    // count must be 2 although there is one anchor paragraph.
    const std::string text_box =
        R"(<w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml"><v:textbox><w:txbxContent><w:p><w:r><w:t>In a box.</w:t></w:r></w:p>)"
        R"(</w:txbxContent></v:textbox></v:shape></w:pict></w:r>)";
    // A field in its long form: begin, instruction, separator, shown text, end. REF is a field
    // that the other formats are expected to give up, keeping the text between the separator and
    // the end.
    const std::string field =
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> REF target \h </w:instrText></w:r>)"
        R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>shown</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    // The expected texts fix wording, count and order. A single loss is worded with "a" and
    // several with their number: two text boxes give "2 text boxes become", one gives "a text box
    // becomes". What converts without loss must stay unnamed, so the table case has a header row
    // but warns of the cell spanning rows alone.
    const Named cases[] = {
        {"text boxes", DocFormat::Docx, docx_of("<w:p><w:r><w:t>Anchor</w:t></w:r>" + text_box + text_box + "</w:p>"),
         "warning: 2 text boxes become paragraphs after their anchors\n"},
        {"fields", DocFormat::Docx, docx_of("<w:p><w:r><w:t>See </w:t></w:r>" + field + "</w:p><w:p>" + field + "</w:p>"),
         "warning: 2 fields are kept as the text they show\n"},
        {"tab stops and capitals", DocFormat::Docx,
         docx_of(R"(<w:p><w:pPr><w:tabs><w:tab w:val="right" w:pos="9000"/></w:tabs></w:pPr><w:r><w:rPr><w:smallCaps/></w:rPr>)"
                 R"(<w:t>Small</w:t></w:r><w:r><w:tab/><w:t>1</w:t></w:r></w:p>)"),
         "warning: a paragraph's tab stops are dropped\nwarning: small or all capitals become ordinary letters\n"},
        // A section on a page of its own is carried; its columns are not.
        {"section breaks", DocFormat::Docx,
         docx_of(R"(<w:p><w:pPr><w:sectPr><w:type w:val="continuous"/><w:cols w:num="2"/></w:sectPr></w:pPr><w:r><w:t>Same page.</w:t></w:r></w:p>)"
                 R"(<w:p><w:pPr><w:sectPr><w:pgSz w:w="16838" w:h="11906"/></w:sectPr></w:pPr><w:r><w:t>New page.</w:t></w:r></w:p>)"
                 R"(<w:p><w:r><w:t>Last.</w:t></w:r></w:p>)"),
         "warning: a section break is left out\n"},
        // An empty border list, or sides of none, take a style's borders away.
        {"paragraph borders", DocFormat::Docx,
         docx_of(R"(<w:p><w:pPr><w:pBdr></w:pBdr></w:pPr><w:r><w:t>Plain.</w:t></w:r></w:p>)"
                 R"(<w:p><w:pPr><w:pBdr><w:top w:val="none"/></w:pBdr></w:pPr><w:r><w:t>Plain too.</w:t></w:r></w:p>)"
                 R"(<w:p><w:pPr><w:pBdr><w:bottom w:val="double" w:sz="2"/></w:pBdr></w:pPr><w:r><w:t>Ruled.</w:t></w:r></w:p>)"),
         "warning: a paragraph's border or shading is dropped\n"},
        {"table rows", DocFormat::Docx,
         docx_of(R"(<w:tbl><w:tr><w:trPr><w:tblHeader/></w:trPr><w:tc><w:p><w:r><w:t>H</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>)"
                 R"(<w:tr><w:tc><w:tcPr><w:vMerge w:val="restart"/></w:tcPr><w:p><w:r><w:t>Tall</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr>)"
                 R"(<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl><w:p/>)"),
         "warning: a cell spanning rows is split into one cell a row\n"},
        {"odt fields and header rows", DocFormat::Odt,
         fodt_of(R"(<text:p>Today is <text:date>1 May</text:date>, by <text:author-name>Ann</text:author-name>.</text:p>)"
                 R"(<table:table><table:table-column/><table:table-header-rows><table:table-row><table:table-cell><text:p>H</text:p>)"
                 R"(</table:table-cell></table:table-row></table:table-header-rows><table:table-row><table:table-cell><text:p>1</text:p>)"
                 R"(</table:table-cell></table:table-row></table:table>)"),
         "warning: 2 fields are kept as the text they show\n"},
        // Outside any paragraph: its text stands where the frame does.
        {"odt page frame", DocFormat::Odt,
         fodt_of(R"(<draw:frame text:anchor-type="page" svg:width="4cm"><draw:text-box><text:p>Boxed</text:p></draw:text-box></draw:frame>)"
                 R"(<text:p>Body.</text:p>)"),
         "warning: a text box becomes paragraphs after its anchor\n"},
        // Sections in a text box and in a table cell: kept as markup, which no other format holds.
        {"odt sections in a box and a cell", DocFormat::Odt,
         fodt_of(R"(<draw:frame text:anchor-type="page" svg:width="4cm"><draw:text-box><text:section text:name="Address">)"
                 R"(<text:p>Boxed</text:p></text:section></draw:text-box></draw:frame><table:table><table:table-column/><table:table-row>)"
                 R"(<table:table-cell><text:section text:name="Cell"><text:p>In a cell</text:p></text:section></table:table-cell>)"
                 R"(</table:table-row></table:table>)"),
         "warning: 2 sections' columns and names are left out\nwarning: a text box becomes paragraphs after its anchor\n"},
        // A coloured bar: a shape whose only paragraph is empty.
        {"odt blank shape", DocFormat::Odt,
         fodt_of(R"(<text:p>Anchor<draw:custom-shape text:anchor-type="paragraph" svg:width="2cm" svg:height="9cm"><text:p/>)"
                 R"(</draw:custom-shape></text:p>)"),
         "warning: a drawing shape is left out\n"},
    };
    for (const Named& c : cases) {
        const Document document = read_as(c.source, c.from);
        for (DocFormat to : office) {
            if (to != c.from) {
                // Equality catches an extra warning as well as a missing one, so a construct must
                // be neither passed over in silence nor reported twice.
                EXPECT_EQ(warnings(losses_as(document, to)), c.warned) << c.name << " as " << format_name(to);
            }
        }
        // A save into its own package keeps the markup.
        EXPECT_EQ(warnings(losses_as(document, c.from)), "") << c.name;
    }
}

// Word writes its page fields with switches ("PAGE \* MERGEFORMAT"): they
// arrive as page fields all the same, and no field is named as kept as text.
TEST_F(Warnings, PageFieldsInBandsWithSwitchesArriveLiveWithoutAWord) {
    // The header's field is in the long form and the footer's in the short fldSimple form, so both
    // ways of reading a field are covered. Extra spaces and a switch surround each field name, and
    // the name must still be recognised.
    const std::string page =
        R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE   \* MERGEFORMAT </w:instrText></w:r>)"
        R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)";
    const std::string count = R"(<w:fldSimple w:instr=" NUMPAGES  \* Arabic "><w:r><w:t>1</w:t></w:r></w:fldSimple>)";
    Fixture fixture;
    // The section properties close the body and point to the header and footer by relationship id.
    // The ids must match those in `rels`, and the targets there must match the part names in
    // `parts`.
    fixture.body = R"(<w:p><w:r><w:t>Body.</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="default" r:id="rIdHeader"/>)"
                   R"(<w:footerReference w:type="default" r:id="rIdFooter"/></w:sectPr>)";
    fixture.rels = {{"rIdHeader", "header", "header1.xml"}, {"rIdFooter", "footer", "footer1.xml"}};
    fixture.parts = {{"word/header1.xml", word_part("hdr", R"(<w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r>)" + page + "</w:p>")},
                     {"word/footer1.xml", word_part("ftr", R"(<w:p><w:r><w:t xml:space="preserve">Of </w:t></w:r>)" + count + "</w:p>")}};
    const Document document = read_as(fixture.bytes(), DocFormat::Docx);
    EXPECT_EQ(warnings(losses_as(document, DocFormat::Odt)), "");
    EXPECT_EQ(warnings(losses_as(document, DocFormat::Rtf)), "");
    // ODT keeps headers and footers with the master pages in styles.xml, so the fields are looked
    // for there and not in content.xml.
    const std::string styles = test_support::entry_data(written(document, DocFormat::Odt), "styles.xml");
    // An empty warning text alone would also come from a page number turned into plain text
    // without a word. Finding the field elements shows that they are still live.
    EXPECT_NE(styles.find("<text:page-number"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<text:page-count"), std::string::npos) << styles;
    const std::string rtf = written(document, DocFormat::Rtf);
    // The search stops after the field name and leaves open what follows it in the instruction.
    EXPECT_NE(rtf.find(R"({\*\fldinst PAGE)"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(R"({\*\fldinst NUMPAGES)"), std::string::npos) << rtf;
}

// A page that starts the document breaks nothing a page without pages could show.
TEST_F(Warnings, OnlyASectionAfterTheFirstStartsAPageToLeaveOut) {
    // Builds a paragraph that ends a section. Section properties in a paragraph describe the
    // section that closes with it, and the type says how that same section begins, not how the
    // next one does.
    auto section = [](const char* type, const char* text) {
        return fmt::format(R"(<w:p><w:pPr><w:sectPr><w:type w:val="{}"/></w:sectPr></w:pPr><w:r><w:t>{}</w:t></w:r></w:p>)", type, text);
    };
    struct Case {
        const char* name;
        std::string body;
        std::size_t breaks;
    };
    // The two cases hold the same pair of types in opposite order. With nextPage first, the break
    // falls at the start of the document and counts 0; with nextPage second, it falls between
    // "One." and "Two." and counts 1. The empty paragraph at the end adds none in either case.
    const Case cases[] = {
        {"first on a new page", section("nextPage", "One.") + section("continuous", "Two.") + "<w:p/>", 0},
        {"second on a new page", section("continuous", "One.") + section("nextPage", "Two.") + "<w:p/>", 1},
    };
    for (const auto& c : cases) {
        const Document document = read_as(docx_of(c.body), DocFormat::Docx);
        // These two formats have no pages, so a new page between sections has to be reported as
        // left out.
        for (DocFormat to : {DocFormat::Html, DocFormat::Markdown})
            EXPECT_EQ(losses_as(document, to).count(section_breaks), c.breaks) << c.name << " as " << format_name(to);
        // ODT can start a section's text on a new page, so the same break is no loss there,
        // whichever section has it.
        EXPECT_EQ(losses_as(document, DocFormat::Odt).count(section_breaks), 0u) << c.name;
    }
}

} // namespace

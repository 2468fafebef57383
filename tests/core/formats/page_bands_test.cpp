// Even pages' headers and footers, and each section's own, carried between
// the word processors' formats as LibreOffice prints them; named as dropped
// by the formats without pages.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/document/conversion_losses.hpp"
#include "core/document/io.hpp"
#include "core/document/section_pages.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/pdf_export/pdf_export.hpp"
#include "core/text/base64.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;

// The text goes into the XML as it stands, so a caller passes none that holds "&" or "<". The w:t
// carries no xml:space="preserve", so a blank at either end may be lost on reading; the fixtures
// that need one, such as "Page " before a field, write the run out themselves.
std::string paragraph(std::string_view text) { return fmt::format("<w:p><w:r><w:t>{}</w:t></w:r></w:p>", text); }
// A hard break in a paragraph of its own, so where a page ends does not depend on fonts or on how
// the text flows. The empty paragraph it leaves behind adds no words to what page_words returns.
std::string page_break() { return R"(<w:p><w:r><w:br w:type="page"/></w:r></w:p>)"; }
// Three pages are the fewest that show an odd page, an even one and the return to the odd bands:
// page one and page three must agree, and page two must differ from both.
std::string three_pages() { return paragraph("Page one.") + page_break() + paragraph("Page two.") + page_break() + paragraph("Page three."); }

// A default header, an even header and an even footer, but no default footer. The odd pages
// therefore end without one, which tells a reader that keeps the even footer apart from one that
// spreads it over the other pages.
std::string docx_even_pages() {
    Fixture fixture;
    // This w:sectPr stands directly in the body, after the paragraphs, so it describes the last
    // section, here the single one. Its references carry ids alone; the rels below turn them into
    // parts.
    fixture.body = three_pages() + R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdOdd"/>)"
                                   R"(<w:headerReference w:type="even" r:id="rIdEven"/><w:footerReference w:type="even" r:id="rIdFoot"/></w:sectPr>)";
    fixture.rels = {{"rIdOdd", "header", "header1.xml"}, {"rIdEven", "header", "header2.xml"}, {"rIdFoot", "footer", "footer1.xml"},
                    {"rIdSettings", "settings", "settings.xml"}};
    // The even references take effect through w:evenAndOddHeaders in the settings part. Leave that
    // part out and the even bands are ignored, as EvenBandsNeedTheDocumentsSwitch checks.
    fixture.parts = {{"word/header1.xml", word_part("hdr", paragraph("Odd head"))},
                     {"word/header2.xml", word_part("hdr", paragraph("Even head"))},
                     {"word/footer1.xml", word_part("ftr", paragraph("Even foot"))},
                     {"word/settings.xml", word_part("settings", "<w:evenAndOddHeaders/>")}};
    return fixture.bytes();
}

// Only the even pages have a header.
std::string docx_even_only() {
    // With no default header the odd pages show no band at all, so a section can have even bands
    // while its ordinary ones are empty. Code that looks at the ordinary bands alone would take
    // this document for one without headers.
    Fixture fixture;
    fixture.body = three_pages() + R"(<w:sectPr><w:headerReference w:type="even" r:id="rIdEven"/></w:sectPr>)";
    fixture.rels = {{"rIdEven", "header", "header1.xml"}, {"rIdSettings", "settings", "settings.xml"}};
    fixture.parts = {{"word/header1.xml", word_part("hdr", paragraph("Even head"))},
                     {"word/settings.xml", word_part("settings", "<w:evenAndOddHeaders/>")}};
    return fixture.bytes();
}

// Two one-paragraph sections. The second names a header but no footer, and in DOCX a section
// without a reference of some kind takes over that of the section before, so "First section foot"
// must show on both pages.
std::string docx_two_sections() {
    Fixture fixture;
    // The first section's properties sit inside its last paragraph, and that paragraph still
    // belongs to the section they describe. The body's closing w:sectPr then covers "Section two."
    // alone.
    fixture.body = R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="rIdOne"/>)"
                   R"(<w:footerReference w:type="default" r:id="rIdFootOne"/></w:sectPr></w:pPr><w:r><w:t>Section one.</w:t></w:r></w:p>)"
                 + paragraph("Section two.") + R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdTwo"/></w:sectPr>)";
    fixture.rels = {{"rIdOne", "header", "header1.xml"}, {"rIdTwo", "header", "header2.xml"}, {"rIdFootOne", "footer", "footer1.xml"}};
    fixture.parts = {{"word/header1.xml", word_part("hdr", paragraph("First section head"))},
                     {"word/header2.xml", word_part("hdr", paragraph("Second section head"))},
                     {"word/footer1.xml", word_part("ftr", paragraph("First section foot"))}};
    return fixture.bytes();
}

// A flat ODT of these automatic styles, master pages and body text.
std::string fodt(std::string_view automatic, std::string_view masters, std::string_view body) {
    // The three arguments fill the three placeholders in the order of the file: automatic styles,
    // master pages, text. They are inserted unescaped, so each must be well-formed XML that uses
    // the prefixes declared here and no others.
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
        R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
        R"(<office:automatic-styles>{}</office:automatic-styles><office:master-styles>{}</office:master-styles>)"
        R"(<office:body><office:text>{}</office:text></office:body></office:document>)",
        automatic, masters, body);
}

// A text that names the style "Break" needs this definition among its automatic styles. Without it
// the name points at nothing and the paragraphs run on over one page.
constexpr std::string_view odt_break = R"(<style:style style:name="Break" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>)";
// Usable only together with odt_break, whose style starts the second and the third page.
constexpr std::string_view odt_three_pages =
    R"(<text:p>Page one.</text:p><text:p text:style-name="Break">Page two.</text:p><text:p text:style-name="Break">Page three.</text:p>)";
// A page layout with room for a header and a footer.
constexpr std::string_view odt_layout =
    R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/>)"
    R"(<style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.5cm"/></style:header-style>)"
    R"(<style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.5cm"/></style:footer-style></style:page-layout>)";

// ODF keeps the even pages' header beside the ordinary one, in style:header-left of the same
// master page, and needs no switch elsewhere in the document. There is no footer here, so the
// pages expected from this source end with the body's text.
std::string odt_left_pages() {
    return fodt(std::string(odt_break) + std::string(odt_layout),
                R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Odd head</text:p></style:header>)"
                R"(<style:header-left><text:p>Even head</text:p></style:header-left></style:master-page>)",
                odt_three_pages);
}

// The second page style shows the first one's footer, as a DOCX section
// that names none inherits it.
std::string odt_two_sections() {
    // Both master pages share one page layout and the same footer text and differ in name and
    // header alone. ODF has no inheriting between master pages, so the footer has to be written
    // out in each.
    auto master = [](std::string_view name, std::string_view head) {
        return fmt::format(R"(<style:master-page style:name="{}" style:page-layout-name="pm1"><style:header><text:p>{}</text:p></style:header>)"
                           R"(<style:footer><text:p>First section foot</text:p></style:footer></style:master-page>)",
                           name, head);
    };
    // A paragraph whose style names a master page starts a new page with it. P1 and P2 therefore
    // both choose the bands and separate the pages, and no explicit break is needed between the
    // two paragraphs.
    return fodt(R"(<style:style style:name="P1" style:family="paragraph" style:master-page-name="One"/>)"
                R"(<style:style style:name="P2" style:family="paragraph" style:master-page-name="Two"/>)"
                R"(<style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/></style:page-layout>)",
                master("One", "First section head") + master("Two", "Second section head"),
                R"(<text:p text:style-name="P1">Section one.</text:p><text:p text:style-name="P2">Section two.</text:p>)");
}

// A different first page as LibreOffice lays it out: a master page of its
// own, handing on to the default one, whose left band is the even pages'.
std::string odt_first_master() {
    // "First_20_Page" is ODF's encoded form of the name "First Page". The first paragraph asks for
    // that master page, and its style:next-style-name hands the following pages to "Standard".
    // "Standard" has a left header but no left footer, so page two shows "Even head" together with
    // "Every foot".
    return fodt(R"(<style:style style:name="P1" style:family="paragraph" style:master-page-name="First_20_Page"/>)" + std::string(odt_break)
                    + std::string(odt_layout),
                R"(<style:master-page style:name="Standard" style:page-layout-name="pm1">)"
                R"(<style:header><text:p>Odd head</text:p></style:header><style:header-left><text:p>Even head</text:p></style:header-left>)"
                R"(<style:footer><text:p>Every foot</text:p></style:footer></style:master-page>)"
                R"(<style:master-page style:name="First_20_Page" style:display-name="First Page" style:page-layout-name="pm1" style:next-style-name="Standard">)"
                R"(<style:header><text:p>First head</text:p></style:header><style:footer><text:p>First foot</text:p></style:footer></style:master-page>)",
                R"(<text:p text:style-name="P1">Page one.</text:p><text:p text:style-name="Break">Page two.</text:p>)"
                R"(<text:p text:style-name="Break">Page three.</text:p>)");
}

std::string rtf_left_pages() {
    // \facingp is RTF's switch for left and right pages. With it \headerl and \footerl belong to
    // the even pages and \headerr to the odd ones. As in the DOCX fixture the odd pages get no
    // footer, so both sources can share the expectations in even_pages.
    return R"({\rtf1\ansi\facingp{\headerl\pard Even head\par}{\headerr\pard Odd head\par}{\footerl\pard Even foot\par})"
           R"(\pard Page one.\par\page\pard Page two.\par\page\pard Page three.\par})";
}

std::string rtf_two_sections() {
    // \sect ends the first section and \sectd resets the second one's properties, but not its
    // bands: the second sets a new header and goes on with the footer of the first.
    return R"({\rtf1\ansi\sectd{\header\pard First section head\par}{\footer\pard First section foot\par}\pard Section one.\par)"
           R"(\sect\sectd{\header\pard Second section head\par}\pard Section two.\par})";
}

core::Result<Document> read_source(const std::string& source, DocFormat format) {
    // The span views the string's bytes without copying them, so it is good for as long as the
    // string is. A temporary passed by a caller, such as odt_first_master(), lives to the end of
    // the caller's full statement and so outlasts the call to read.
    return read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), format);
}

// The paragraphs are joined with nothing between them: "A" and "B" give "AB". An empty list gives
// "", which is why a test case writes a missing band as an empty string.
std::string text_of(const std::vector<Paragraph>& paragraphs) {
    std::string out;
    for (const auto& p : paragraphs)
        out += p.text();
    return out;
}

class PageBands : public testing::Test {
protected:
    // GoogleTest runs this before the first test of a suite. The parameterised suites below derive
    // from this class and inherit it, so in a process that runs several suites install_formats is
    // called once for each of them and has to stand being repeated.
    static void SetUpTestSuite() { formats_test::install_formats(); }
};

// ---- Reading ----

struct ReadCase {
    std::string name;
    // A pointer to the maker rather than its result: the document is built inside the test body,
    // so a case that is filtered out costs nothing.
    std::string (*source)();
    DocFormat format;
    // The ordinary header, then the two even bands. No field exists for the ordinary footer,
    // because the test expects it to be empty in every case.
    std::string odd_header, even_header, even_footer;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it wherever it prints the
// parameter. Without it a failure would show the raw bytes of the struct. The other case structs
// have one for the same reason.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds GetParam without bringing in testing::Test again. TestWithParam would
// not do here, as PageBands already derives from Test and the base would then be there twice.
class EvenPagesRead : public PageBands, public testing::WithParamInterface<ReadCase> {};

// section.bands holds what the odd pages show once section.even is set. The four sources reach
// that state in different ways: the settings part in DOCX, the left header in ODT and \facingp in
// RTF.
TEST_P(EvenPagesRead, GivesEvenPagesTheirOwnBands) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.format);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_EQ(text_of(document->section.bands.header), c.odd_header);
    // Asserted rather than expected, because the next statements look inside the optional.
    ASSERT_TRUE(document->section.even);
    EXPECT_EQ(text_of(document->section.even->header), c.even_header);
    EXPECT_EQ(text_of(document->section.even->footer), c.even_footer);
    // None of the sources declares an ordinary footer. A footer found here would be the even one
    // put in the wrong place, and an entry in first a first page that no source asks for.
    EXPECT_TRUE(document->section.bands.footer.empty());
    EXPECT_FALSE(document->section.first);
}

// The lambda turns the case's name into the end of the test's name, as in
// "Sources/EvenPagesRead.GivesEvenPagesTheirOwnBands/Docx". GoogleTest wants these names unique
// within an instantiation and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sources, EvenPagesRead,
                         testing::Values(ReadCase{"Docx", docx_even_pages, DocFormat::Docx, "Odd head", "Even head", "Even foot"},
                                         ReadCase{"DocxEvenOnly", docx_even_only, DocFormat::Docx, "", "Even head", ""},
                                         ReadCase{"Odt", odt_left_pages, DocFormat::Odt, "Odd head", "Even head", ""},
                                         ReadCase{"Rtf", rtf_left_pages, DocFormat::Rtf, "Odd head", "Even head", "Even foot"}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PageBands, AFirstPagesMasterPageGivesTheSectionItsFirstPage) {
    auto document = read_source(odt_first_master(), DocFormat::Odt);
    ASSERT_TRUE(document) << document.error().text();
    // Two master pages must come out as one section with a first page of its own, not as two
    // sections. The writers can then use the target format's own way of marking a different first
    // page.
    EXPECT_TRUE(document->earlier_sections.empty());
    const auto& section = document->section;
    ASSERT_TRUE(section.first);
    EXPECT_EQ(text_of(section.first->header), "First head");
    EXPECT_EQ(text_of(section.first->footer), "First foot");
    EXPECT_EQ(text_of(section.bands.header), "Odd head");
    EXPECT_EQ(text_of(section.bands.footer), "Every foot");
    // The left header belongs to "Standard", the master page handed on to, so it has to end up in
    // the even bands of the section and not with the first page.
    ASSERT_TRUE(section.even);
    EXPECT_EQ(text_of(section.even->header), "Even head");
}

// Without the settings' switch a DOCX shows its default header on every
// page, as without facing pages an RTF does.
TEST_F(PageBands, EvenBandsNeedTheDocumentsSwitch) {
    Fixture fixture;
    fixture.body = paragraph("Text.") + R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdOdd"/>)"
                                        R"(<w:headerReference w:type="even" r:id="rIdEven"/></w:sectPr>)";
    // The same kinds of reference as in docx_even_pages, but with no settings part. The even
    // header is there and can be resolved, and is still not to be shown.
    fixture.rels = {{"rIdOdd", "header", "header1.xml"}, {"rIdEven", "header", "header2.xml"}};
    fixture.parts = {{"word/header1.xml", word_part("hdr", paragraph("Every head"))},
                     {"word/header2.xml", word_part("hdr", paragraph("Even head"))}};
    auto docx = read_source(fixture.bytes(), DocFormat::Docx);
    ASSERT_TRUE(docx);
    EXPECT_FALSE(docx->section.even);
    EXPECT_EQ(text_of(docx->section.bands.header), "Every head");
    // No \facingp here, so \headerl has no pages to stand on and \header serves them all.
    auto rtf = read_source(R"({\rtf1\ansi{\headerl\pard Even head\par}{\header\pard Every head\par}Text.\par})", DocFormat::Rtf);
    ASSERT_TRUE(rtf);
    EXPECT_FALSE(rtf->section.even);
    EXPECT_EQ(text_of(rtf->section.bands.header), "Every head");
}

struct SectionsCase {
    std::string name;
    std::string (*source)();
    DocFormat format;
};

void PrintTo(const SectionsCase& c, std::ostream* out) { *out << c.name; }

class SectionsRead : public PageBands, public testing::WithParamInterface<SectionsCase> {};

// The last section lives in document->section and the ones before it in earlier_sections, so a
// document of two sections has one earlier entry.
TEST_P(SectionsRead, KeepsEachSectionsBandsAndWhereItEnds) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.format);
    ASSERT_TRUE(document) << document.error().text();
    // Asserted, since the element is taken by index right after.
    ASSERT_EQ(document->earlier_sections.size(), 1u);
    const auto& first = document->earlier_sections[0];
    // The end is given in blocks: the first section holds one block, "Section one.", so it ends at
    // 1 and block 1 is the first of the next section.
    EXPECT_EQ(first.end, 1u);
    EXPECT_EQ(text_of(first.section.bands.header), "First section head");
    EXPECT_EQ(text_of(first.section.bands.footer), "First section foot");
    EXPECT_EQ(text_of(document->section.bands.header), "Second section head");
    // The later section names no footer of its own: it shows the earlier one's.
    EXPECT_EQ(text_of(document->section.bands.footer), "First section foot");
    // Two paragraphs give two blocks. The change of section must not leave an extra empty block
    // behind, which would shift each later section's end.
    ASSERT_EQ(document->blocks.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Sources, SectionsRead,
                         testing::Values(SectionsCase{"Docx", docx_two_sections, DocFormat::Docx},
                                         SectionsCase{"Odt", odt_two_sections, DocFormat::Odt},
                                         SectionsCase{"Rtf", rtf_two_sections, DocFormat::Rtf}),
                         [](const auto& info) { return info.param.name; });

// A section that goes on on the page or in the column before it starts no
// page of its own bands.
TEST_F(PageBands, ASectionOnTheSamePageJoinsTheOneBefore) {
    // The type stands in the second section's properties, as w:type says how the section it
    // belongs to begins, not how it ends. The first section ends inside its paragraph with the
    // header, and the second names none.
    for (std::string_view type : {"continuous", "nextColumn"}) {
        Fixture fixture;
        fixture.body = R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="rIdOne"/></w:sectPr></w:pPr><w:r><w:t>One.</w:t></w:r></w:p>)"
                     + paragraph("Two.") + fmt::format(R"(<w:sectPr><w:type w:val="{}"/></w:sectPr>)", type);
        fixture.rels = {{"rIdOne", "header", "header1.xml"}};
        fixture.parts = {{"word/header1.xml", word_part("hdr", paragraph("Shared head"))}};
        auto document = read_source(fixture.bytes(), DocFormat::Docx);
        ASSERT_TRUE(document);
        // With no page of its own between the two, the document keeps a single section, and the
        // header declared in the first one must survive in it. The streamed type tells which round
        // of the loop failed.
        EXPECT_TRUE(document->earlier_sections.empty()) << type;
        EXPECT_EQ(text_of(document->section.bands.header), "Shared head") << type;
    }
    for (std::string_view word : {"sbknone", "sbkcol"}) {
        // Doubled braces are fmt's way of writing one brace, so the text starts "{\rtf1". The lone
        // {} after the backslash takes the word and makes a control word such as \sbknone; the
        // blank behind it ends the word and is no part of the text "Two.".
        auto document = read_source(fmt::format(R"({{\rtf1\ansi{{\header\pard Shared head\par}}\pard One.\par\sect\sectd\{} Two.\par}})", word),
                                    DocFormat::Rtf);
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->earlier_sections.empty()) << word;
        EXPECT_EQ(text_of(document->section.bands.header), "Shared head") << word;
        // The paragraphs stay separate although their sections have become one: "One." and "Two."
        // are still two blocks.
        EXPECT_EQ(document->blocks.size(), 2u) << word;
    }
}

// A section's defaults (\sectd) show its first page as its others; the
// bands go on from the section before, as LibreOffice reads them.
TEST_F(PageBands, AnRtfSectionsDefaultsHaveNoFirstPageOfTheirOwn) {
    // \titlepg is a property of the section, and the second \sectd clears it. The headers are not
    // properties in that sense: \header carries over, so the later section shows "Every head" from
    // its first page on and has no entry in first.
    auto document = read_source(R"({\rtf1\ansi\sectd\titlepg{\header\pard Every head\par}{\headerf\pard First head\par}\pard One.\par)"
                                R"(\sect\sectd\pard Two.\par\page\pard Three.\par})",
                                DocFormat::Rtf);
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->earlier_sections.size(), 1u);
    ASSERT_TRUE(document->earlier_sections[0].section.first);
    EXPECT_EQ(text_of(document->earlier_sections[0].section.first->header), "First head");
    EXPECT_FALSE(document->section.first);
    EXPECT_EQ(text_of(document->section.bands.header), "Every head");
}

// ---- Writing, as LibreOffice prints it ----

struct PrintCase {
    std::string name;
    std::string (*source)();
    DocFormat from;
    DocFormat to;
    // In the form page_words returns: one blank between words, in the order pdftotext gives them,
    // which for text-only bands is header, body, footer.
    std::vector<std::string> pages;  // what each page, from the first, shows
};

void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

// Any format other than DOCX and ODT comes out as "rtf", so this serves the three word processor
// formats and is not a general mapping.
std::string extension(DocFormat format) {
    return format == DocFormat::Docx ? "docx" : format == DocFormat::Odt ? "odt" : "rtf";
}

// Every word on a page of the PDF, one space apart.
std::string page_words(const fs::path& pdf, int page) {
    // The same number as first and last page limits pdftotext to one page, counted from 1, and the
    // final "-" sends the text to standard output. The path stands in single quotes, so it may
    // hold blanks but not a single quote.
    auto text = test_support::shell(fmt::format("pdftotext -f {0} -l {0} '{1}' -", page, pdf.string()));
    std::string out;
    // Starting as if a blank had just been read drops the white space at the front. A run of white
    // space adds one blank in all, because blank stays true until the next letter: "Odd
    // head\n\nPage one." becomes "Odd head Page one.".
    bool blank = true;
    for (char c : text) {
        // The form feed counts as white space because pdftotext ends a page with one.
        bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
        if (!space)
            out += c;
        else if (!blank)
            out += ' ';
        blank = space;
    }
    // Text that ends in "one.\n\f" has become "one. " by now. The blank is taken off, so that the
    // expected strings can end with their last word.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

class BandsPrinted : public PageBands, public testing::WithParamInterface<PrintCase> {
protected:
    // GoogleTest builds a new fixture object for each test, so each case has a directory to itself
    // and the fixed name "converted" can serve them all.
    test_support::TempDir m_dir;
};

TEST_P(BandsPrinted, EachPageShowsItsOwnBands) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.from);
    ASSERT_TRUE(document) << document.error().text();
    auto losses = losses_as(*document, c.to);
    // The loss report and the printed pages have to agree: a conversion that keeps the bands must
    // not name them, or the breaks between sections, as dropped. The list holds pointers, so the
    // two kinds are not copied into it.
    for (const auto* kind : {&headers_footers, &section_breaks})
        EXPECT_FALSE(losses.has(*kind)) << kind->key;
    auto written = write(*document, c.to);
    ASSERT_TRUE(written) << written.error().text();
    auto path = m_dir.path() / ("converted." + extension(c.to));
    // The stream is a temporary and closes at the end of this statement, so the whole file is on
    // disk before LibreOffice opens it. Binary mode keeps the bytes of a zipped DOCX or ODT
    // unchanged.
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(written->data()), written->size());
    auto pdf = test_support::soffice_convert(m_dir.path(), path, "pdf", "pdf", m_dir.path() / "pdf");
    ASSERT_TRUE(pdf) << "LibreOffice could not open the " << extension(c.to);
    // The list counts from 0 and pdftotext from 1. The pages listed are the ones compared, so a
    // case may name just the beginning: OdtEvenToDocx lists two pages of a document that has
    // three.
    for (std::size_t page = 0; page < c.pages.size(); ++page)
        EXPECT_EQ(page_words(*pdf, static_cast<int>(page + 1)), c.pages[page]) << "page " << page + 1;
}

// Shared by the DOCX and the RTF source, which declare the same three bands. The ODT source has no
// even footer, so its cases spell out their own pages.
const std::vector<std::string> even_pages = {"Odd head Page one.", "Even head Page two. Even foot", "Odd head Page three."};
// Page two mixes two origins: its header comes from the left header of the master page handed on
// to, its footer from the ordinary footer, as there is no left one.
const std::vector<std::string> first_master = {"First head Page one. First foot", "Even head Page two. Every foot",
                                               "Odd head Page three. Every foot"};
// The footer is the same on both pages: the second section takes it over from the first in DOCX
// and RTF, and in ODT the second master page repeats it.
const std::vector<std::string> two_sections = {"First section head Section one. First section foot",
                                               "Second section head Section two. First section foot"};

// Each case converts into a format other than its source's, so the target's bands are written from
// the document model. Saving back to the source's own format is tested below.
INSTANTIATE_TEST_SUITE_P(
    Conversions, BandsPrinted,
    testing::Values(PrintCase{"DocxEvenToOdt", docx_even_pages, DocFormat::Docx, DocFormat::Odt, even_pages},
                    PrintCase{"DocxEvenToRtf", docx_even_pages, DocFormat::Docx, DocFormat::Rtf, even_pages},
                    PrintCase{"OdtEvenToDocx", odt_left_pages, DocFormat::Odt, DocFormat::Docx, {"Odd head Page one.", "Even head Page two."}},
                    PrintCase{"OdtEvenToRtf", odt_left_pages, DocFormat::Odt, DocFormat::Rtf, {"Odd head Page one.", "Even head Page two."}},
                    PrintCase{"RtfEvenToDocx", rtf_left_pages, DocFormat::Rtf, DocFormat::Docx, even_pages},
                    PrintCase{"RtfEvenToOdt", rtf_left_pages, DocFormat::Rtf, DocFormat::Odt, even_pages},
                    PrintCase{"OdtFirstMasterToDocx", odt_first_master, DocFormat::Odt, DocFormat::Docx, first_master},
                    PrintCase{"OdtFirstMasterToRtf", odt_first_master, DocFormat::Odt, DocFormat::Rtf, first_master},
                    PrintCase{"DocxSectionsToOdt", docx_two_sections, DocFormat::Docx, DocFormat::Odt, two_sections},
                    PrintCase{"DocxSectionsToRtf", docx_two_sections, DocFormat::Docx, DocFormat::Rtf, two_sections},
                    PrintCase{"OdtSectionsToDocx", odt_two_sections, DocFormat::Odt, DocFormat::Docx, two_sections},
                    PrintCase{"OdtSectionsToRtf", odt_two_sections, DocFormat::Odt, DocFormat::Rtf, two_sections},
                    PrintCase{"RtfSectionsToDocx", rtf_two_sections, DocFormat::Rtf, DocFormat::Docx, two_sections},
                    PrintCase{"RtfSectionsToOdt", rtf_two_sections, DocFormat::Rtf, DocFormat::Odt, two_sections}),
    [](const auto& info) { return info.param.name; });

// Saved over its source, the first page's bands stay on its own master page
// and the other pages' go to the one it hands on to.
TEST_F(PageBands, AFirstPagesMasterPageKeepsItsBandsWhenSaved) {
    auto document = read_source(odt_first_master(), DocFormat::Odt);
    ASSERT_TRUE(document) << document.error().text();
    // One band of each master page is changed and the rest are left alone. The print then shows
    // both that an edit reaches the right master page and that the bands beside it stay as they
    // were.
    document->section.bands.header = {Paragraph::plain("New odd head")};
    document->section.first->footer = {Paragraph::plain("New first foot")};
    auto written = write(*document, DocFormat::Odt);
    ASSERT_TRUE(written) << written.error().text();
    test_support::TempDir dir;
    auto path = dir.path() / "saved.fodt";  // a flat source is saved flat
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(written->data()), written->size());
    auto pdf = test_support::soffice_convert(dir.path(), path, "pdf", "pdf", dir.path() / "pdf");
    ASSERT_TRUE(pdf);
    // The new footer joins the untouched "First head" on page one, page two keeps both of its
    // bands, and the new odd header first appears on page three. An edit written to the wrong
    // master page would show up on another page.
    EXPECT_EQ(page_words(*pdf, 1), "First head Page one. New first foot");
    EXPECT_EQ(page_words(*pdf, 2), "Even head Page two. Every foot");
    EXPECT_EQ(page_words(*pdf, 3), "New odd head Page three. Every foot");
}

// ---- A band's tables, pictures and page fields ----

// A footer as word processors make one: a table whose cells hold three
// tables (one inside another), a picture, and "Page N of M" in fields.
std::string docx_cell(std::string_view content) { return fmt::format("<w:tc>{}</w:tc>", content); }
// One row around ready-made cells. A DOCX cell must end with a paragraph, so a caller who puts a
// table last in a cell adds an empty "<w:p/>" behind it.
std::string docx_table(std::string_view cells) { return fmt::format("<w:tbl><w:tr>{}</w:tr></w:tbl>", cells); }
// A complex field: begin, instruction, separator, stored result, end. The stored result is what a
// reader shows if it does not evaluate the field; the fixtures store "1", so page numbers that are
// merely copied give "Page 1 of 1" on each page and fail the tests.
std::string docx_field(std::string_view instruction, std::string_view shown) {
    return fmt::format(R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> {} </w:instrText></w:r>)"
                       R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>{}</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)",
                       instruction, shown);
}

std::string docx_footer_tables() {
    // The second argument is used twice, as the uri of the graphic data and as the namespace of
    // the picture inside it, and the two have to match. The extent is in EMU, 12700 to a point:
    // 762000 by 381000 is 60 by 30 points.
    const std::string picture = fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
        R"(<wp:extent cx="762000" cy="381000"/><wp:docPr id="1" name="Logo"/><a:graphic xmlns:a="{0}"><a:graphicData uri="{1}">)"
        R"(<pic:pic xmlns:pic="{1}"><pic:nvPicPr><pic:cNvPr id="1" name="logo"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip r:embed="rIdLogo"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        "http://schemas.openxmlformats.org/drawingml/2006/main", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    const std::string deep = docx_table(docx_cell(paragraph("Deep gamma")));
    // The second level of tables, with the third inside its second cell. "<w:p/>" closes that cell
    // behind the nested table.
    const std::string inner = docx_table(docx_cell(paragraph("Inner alpha")) + docx_cell(paragraph("Inner beta") + deep + "<w:p/>"));
    // The runs around the fields keep their blanks through xml:space="preserve". Without it "Page
    // " and " of " could lose them, and the tests look for "Page 2 of 3" word for word.
    const std::string pages = "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r>" + docx_field("PAGE", "1")
                            + "<w:r><w:t xml:space=\"preserve\"> of </w:t></w:r>" + docx_field("NUMPAGES", "1") + "</w:p>";
    // Three cells: text with the nested tables, the picture, and the page fields with one more
    // table. That makes four tables in all: this one, inner, deep and the one around "Third inner
    // delta".
    const std::string outer = docx_table(docx_cell(paragraph("Left cell") + inner + "<w:p/>") + docx_cell(picture)
                                         + docx_cell(pages + docx_table(docx_cell(paragraph("Third inner delta"))) + "<w:p/>"));
    Fixture fixture;
    fixture.body = three_pages() + R"(<w:sectPr><w:footerReference w:type="default" r:id="rIdFoot"/></w:sectPr>)";
    fixture.rels = {{"rIdFoot", "footer", "footer1.xml"}};
    // A picture in a footer is looked up in the footer's own relationships part, not in the
    // document's, so rIdLogo is declared in word/_rels/footer1.xml.rels. Its target is relative to
    // the word folder and leads to word/media/logo.png.
    fixture.parts = {{"word/footer1.xml", word_part("ftr", outer + paragraph("Footer tail"))},
                     {"word/_rels/footer1.xml.rels",
                      fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                  R"(<Relationship Id="rIdLogo" Type="{}image" Target="media/logo.png"/></Relationships>)",
                                  docx::testing_fixture::rel_type)},
                     {"word/media/logo.png", test_support::tiny_png()}};
    return fixture.bytes();
}

std::string odt_cell(std::string_view content) { return fmt::format("<table:table-cell>{}</table:table-cell>", content); }
// The column count is given apart from the cells and must match their number: inner passes 2 for
// its two cells and outer 3 for its three.
std::string odt_table(std::size_t columns, std::string_view cells) {
    return fmt::format(R"(<table:table><table:table-column table:number-columns-repeated="{}"/><table:table-row>{}</table:table-row></table:table>)",
                       columns, cells);
}

std::string odt_footer_tables() {
    // A flat ODT is a single XML file with no package to hold a picture, so the image travels
    // inside the text as base64.
    const std::string png = core::text::base64::encode(docx::testing_fixture::as_bytes(test_support::tiny_png()));
    const std::string picture = fmt::format(
        R"(<text:p><draw:frame text:anchor-type="as-char" svg:width="2cm" svg:height="1cm"><draw:image><office:binary-data>{}</office:binary-data>)"
        R"(</draw:image></draw:frame></text:p>)",
        png);
    // The same nesting as in the DOCX footer. An ODF cell may end with a table, so no empty
    // paragraph follows the nested ones.
    const std::string deep = odt_table(1, odt_cell("<text:p>Deep gamma</text:p>"));
    const std::string inner = odt_table(2, odt_cell("<text:p>Inner alpha</text:p>") + odt_cell("<text:p>Inner beta</text:p>" + deep));
    // As in the DOCX fixture both fields hold the stored text "1", so a page number that is not
    // evaluated shows up as "Page 1 of 1".
    const std::string pages = R"(<text:p>Page <text:page-number text:select-page="current">1</text:page-number> of <text:page-count>1</text:page-count></text:p>)";
    const std::string outer = odt_table(3, odt_cell("<text:p>Left cell</text:p>" + inner) + odt_cell(picture)
                                               + odt_cell(pages + odt_table(1, odt_cell("<text:p>Third inner delta</text:p>"))));
    return fodt(std::string(odt_break) + std::string(odt_layout),
                fmt::format(R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:footer>{}<text:p>Footer tail</text:p>)"
                            R"(</style:footer></style:master-page>)",
                            outer),
                odt_three_pages);
}

std::string rtf_footer_tables() {
    std::string png;
    // RTF writes a picture as pairs of hex digits, so each byte is padded to two: 0x0a must give
    // "0a", not "a". Read as unsigned, a byte above 0x7f keeps its plain value; PNG's first byte
    // comes out as "89".
    for (unsigned char c : test_support::tiny_png())
        png += fmt::format("{:02x}", c);
    // \itap gives the depth of a paragraph's table. Nested cells end with \nestcell, and a nested
    // row is described after its cells, in \nesttableprops, while the outer \trowd comes first.
    // \nonesttables holds the fallback for readers without nested tables. The outer cells end at
    // 3000, 6000 and 9000 twips, so each is 3000 wide. The picture's goal of 1134 by 567 twips is
    // about 2 by 1 cm, at some 567 twips to the centimetre, the size the ODT frame has.
    return R"({\rtf1\ansi{\footer \trowd\cellx3000\cellx6000\cellx9000)"
           R"(\pard\intbl\itap1 Left cell\par\pard\intbl\itap2 Inner alpha\nestcell\pard\intbl\itap2 Inner beta\par)"
           R"(\pard\intbl\itap3 Deep gamma\nestcell{\*\nesttableprops\trowd\cellx1400\nestrow}{\nonesttables\par})"
           R"(\pard\intbl\itap2 \nestcell{\*\nesttableprops\trowd\cellx1400\cellx2800\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell)"
           R"(\pard\intbl {\pict\pngblip\picwgoal1134\pichgoal567 )"
         + png
         + R"(}\cell\pard\intbl\itap1 Page {\field{\*\fldinst PAGE}{\fldrslt 1}} of {\field{\*\fldinst NUMPAGES}{\fldrslt 1}}\par)"
           R"(\pard\intbl\itap2 Third inner delta\nestcell{\*\nesttableprops\trowd\cellx2800\nestrow}{\nonesttables\par}\pard\intbl\itap1 \cell\row)"
           R"(\pard Footer tail\par})"
           R"(\pard Page one.\par\page\pard Page two.\par\page\pard Page three.\par})";
}

// Shared by two suites: BandTablesPrinted converts and lets LibreOffice print, BandTablesExported
// prints straight to PDF.
struct BandTablesCase {
    std::string name;
    std::string (*source)();
    DocFormat from;
    // Read by BandTablesPrinted alone. The cases of the exported suite repeat the source's format
    // here.
    DocFormat to;
};

void PrintTo(const BandTablesCase& c, std::ostream* out) { *out << c.name; }

class BandTablesPrinted : public PageBands, public testing::WithParamInterface<BandTablesCase> {
protected:
    test_support::TempDir m_dir;
};

// Counts matches that do not overlap, as the search goes on behind the last one:
// "<table><tr><table>" holds "<table" twice. The text sought must not be empty, since the search
// would then stay in one place and not end.
std::size_t occurrences(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// LibreOffice finds the footer's four tables and its picture, and every page
// numbers itself among the pages.
TEST_P(BandTablesPrinted, KeepTheirTablesPictureAndLivePageNumbers) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.from);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_FALSE(losses_as(*document, c.to).has(headers_footers));
    auto written = write(*document, c.to);
    ASSERT_TRUE(written) << written.error().text();
    auto path = m_dir.path() / ("converted." + extension(c.to));
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(written->data()), written->size());

    // The file is converted twice because each output shows something the other hides: in HTML
    // tables and pictures can be counted as tags, while real pages, and so live page numbers,
    // exist in the PDF.
    auto html = test_support::soffice_convert(m_dir.path(), path, "html", "html", m_dir.path() / "html");
    ASSERT_TRUE(html) << "LibreOffice could not open the " << extension(c.to);
    auto page = test_support::shell(fmt::format("cat '{}'", html->string()));
    // The outer table, the two nested in its first cell and the one in its third. The tag is
    // sought without its closing bracket, so that attributes do not matter. A lower count would
    // mean that a nested table was flattened into its cell.
    EXPECT_EQ(occurrences(page, "<table"), 4u);
    EXPECT_EQ(occurrences(page, "<img"), 1u);
    for (auto words : {"Left cell", "Inner beta", "Deep gamma", "Third inner delta", "Footer tail"})
        EXPECT_NE(page.find(words), std::string::npos) << words;

    auto pdf = test_support::soffice_convert(m_dir.path(), path, "pdf", "pdf", m_dir.path() / "pdf");
    ASSERT_TRUE(pdf);
    // Sought within the page's words, not compared with all of them, so the test does not depend
    // on the order in which pdftotext reads the cells of a table. On page 2 the text must be "Page
    // 2 of 3", which the stored "1" of 1 cannot give.
    for (int number = 1; number <= 3; ++number)
        EXPECT_NE(page_words(*pdf, number).find(fmt::format("Page {} of 3", number)), std::string::npos)
            << "page " << number << ": " << page_words(*pdf, number);
}

INSTANTIATE_TEST_SUITE_P(Conversions, BandTablesPrinted,
                         testing::Values(BandTablesCase{"DocxToOdt", docx_footer_tables, DocFormat::Docx, DocFormat::Odt},
                                         BandTablesCase{"DocxToRtf", docx_footer_tables, DocFormat::Docx, DocFormat::Rtf},
                                         BandTablesCase{"OdtToDocx", odt_footer_tables, DocFormat::Odt, DocFormat::Docx},
                                         BandTablesCase{"OdtToRtf", odt_footer_tables, DocFormat::Odt, DocFormat::Rtf},
                                         BandTablesCase{"RtfToDocx", rtf_footer_tables, DocFormat::Rtf, DocFormat::Docx},
                                         BandTablesCase{"RtfToOdt", rtf_footer_tables, DocFormat::Rtf, DocFormat::Odt}),
                         [](const auto& info) { return info.param.name; });

// ---- Each section's pages, as LibreOffice prints the source ----

constexpr std::string_view relationships_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A bare run, so that it can share a header's paragraph with text and a field. The r prefix is
// declared on the blip itself, so the run does not rely on the root of the part it is put in. That
// part needs a relationship rIdLogo of its own.
std::string docx_picture_run() {
    return fmt::format(
        R"(<w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
        R"(<wp:extent cx="381000" cy="190500"/><wp:docPr id="1" name="Logo"/><a:graphic xmlns:a="{0}"><a:graphicData uri="{1}">)"
        R"(<pic:pic xmlns:pic="{1}"><pic:nvPicPr><pic:cNvPr id="1" name="logo"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip xmlns:r="{2}" r:embed="rIdLogo"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)",
        "http://schemas.openxmlformats.org/drawingml/2006/main", "http://schemas.openxmlformats.org/drawingml/2006/picture", relationships_ns);
}

// Section properties whose references LibreOffice resolves too.
std::string docx_section(std::string_view inner) {
    return fmt::format(R"(<w:sectPr xmlns:r="{}">{}</w:sectPr>)", relationships_ns, inner);
}
// The paragraph closes a section: the properties passed as inner describe the section that ends
// with this paragraph, not the one that starts after it.
std::string docx_section_end(std::string_view text, std::string_view inner) {
    return fmt::format("<w:p><w:pPr>{}</w:pPr><w:r><w:t>{}</w:t></w:r></w:p>", docx_section(inner), text);
}

// Sections as Word writes them: the first with a different first page
// whose header holds a picture and no other header, one in two columns
// and one with a header of its own going on on the page before them (the
// latter on no page of its own), and the last going on too, with the one
// default header (text, a picture, the page number), from its page break.
std::string docx_many_sections() {
    // One text for two parts: header1.xml and header3.xml both draw the picture, and each needs
    // its own relationships part to resolve rIdLogo.
    const std::string logo_rels =
        fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                    R"(<Relationship Id="rIdLogo" Type="{}image" Target="media/logo.png"/></Relationships>)",
                    docx::testing_fixture::rel_type);
    Fixture fixture;
    // "Chapter." has empty properties, and a section without a w:type starts on a new page. The
    // continuous ones share pages: "Columns." follows "Intro." on page 2, "More." and "Tail."
    // follow "Chapter." on page 3. The bands of the last section thus first appear on page 4,
    // behind the break after "Tail.", and "Unplaced head" finds no page to stand on.
    fixture.body = paragraph("Cover.") + page_break()
                 + docx_section_end("Intro.", R"(<w:headerReference w:type="first" r:id="rIdCover"/><w:titlePg/>)")
                 + docx_section_end("Columns.", R"(<w:type w:val="continuous"/><w:cols w:num="2"/>)")
                 + docx_section_end("Chapter.", "")
                 + docx_section_end("More.", R"(<w:headerReference w:type="default" r:id="rIdUnplaced"/><w:type w:val="continuous"/>)")
                 + paragraph("Tail.") + page_break() + paragraph("End one.") + page_break() + paragraph("End two.")
                 + docx_section(R"(<w:headerReference w:type="default" r:id="rIdLast"/><w:type w:val="continuous"/>)");
    fixture.rels = {{"rIdCover", "header", "header1.xml"}, {"rIdUnplaced", "header", "header2.xml"}, {"rIdLast", "header", "header3.xml"}};
    // LibreOffice opens this source directly, so the package states its content types in full,
    // with png among them for the pictures in the headers.
    fixture.parts = {
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Default Extension="png" ContentType="image/png"/><Override PartName="/word/document.xml")"
         R"( ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)"},
        {"word/header1.xml", word_part("hdr", R"(<w:p><w:r><w:t xml:space="preserve">Cover head </w:t></w:r>)" + docx_picture_run() + "</w:p>")},
        {"word/_rels/header1.xml.rels", logo_rels},
        {"word/header2.xml", word_part("hdr", paragraph("Unplaced head"))},
        {"word/header3.xml", word_part("hdr", R"(<w:p><w:r><w:t xml:space="preserve">Last head </w:t></w:r>)" + docx_picture_run()
                                                  + docx_field("PAGE", "1") + "</w:p>")},
        {"word/_rels/header3.xml.rels", logo_rels},
        {"word/media/logo.png", test_support::tiny_png()}};
    return fixture.bytes();
}

// LibreOffice's own way of a section in a text section: a paragraph there
// switches to a master page whose header holds text, two frames and the
// page number, and no footer.
std::string odt_switched_master() {
    const std::string png = core::text::base64::encode(docx::testing_fixture::as_bytes(test_support::tiny_png()));
    // Two frames in one paragraph, told apart by their names and anchored as characters, so they
    // sit in the line between "Other head " and " page".
    auto frame = [&](std::string_view name) {
        return fmt::format(R"(<draw:frame draw:name="{}" text:anchor-type="as-char" svg:width="1cm" svg:height="0.5cm"><draw:image>)"
                           R"(<office:binary-data>{}</office:binary-data></draw:image></draw:frame>)",
                           name, png);
    };
    // "Three." switches to the master page "Other" from inside the two-column section. "Four."
    // breaks the page without naming a master page, and "Other" hands on to none, so page 3 keeps
    // its header. "Other" has no footer, so "Plain foot" must stop after page 1 and not be carried
    // on as a DOCX section would carry it.
    return fodt(std::string(odt_break) + std::string(odt_layout)
                    + R"(<style:style style:name="P2" style:family="paragraph" style:master-page-name="Other">)"
                      R"(<style:paragraph-properties fo:break-before="page"/></style:style>)"
                      R"(<style:style style:name="Sect1" style:family="section"><style:section-properties><style:columns fo:column-count="2"/>)"
                      R"(</style:section-properties></style:style>)",
                R"(<style:master-page style:name="Standard" style:page-layout-name="pm1"><style:header><text:p>Plain head</text:p></style:header>)"
                R"(<style:footer><text:p>Plain foot</text:p></style:footer></style:master-page>)"
                R"(<style:master-page style:name="Other" style:page-layout-name="pm1"><style:header><text:p>Other head )"
                    + frame("Left") + frame("Right")
                    + R"( page <text:page-number text:select-page="current">1</text:page-number></text:p></style:header></style:master-page>)",
                R"(<text:p>One.</text:p><text:section text:style-name="Sect1" text:name="Section1"><text:p>Two.</text:p>)"
                R"(<text:p text:style-name="P2">Three.</text:p><text:p text:style-name="Break">Four.</text:p></text:section>)");
}

// LibreOffice's way of a page break in RTF, a paragraph that starts a page
// (\pagebb), in a section going on on the page before it.
std::string rtf_page_before() {
    // \sbknone lets the second section begin on page 1, where "Head one" is already in place.
    // "Head two" therefore has to wait for the next page, which \pagebb starts at "Three.". A
    // reader that looks for \page alone would place it as late as "Five.".
    return R"({\rtf1\ansi\sectd{\header\pard Head one\par}\pard One.\par\sect\sectd\sbknone{\header\pard Head two\par}\pard Two.\par)"
           R"(\pard\pagebb Three.\par\pard Four.\par\page\pard Five.\par})";
}

std::size_t pdf_pages(const fs::path& pdf) {
    // pdfinfo pads its columns with blanks. Squeezed, the line reads "Pages: 3", and the second
    // field is the number. Without such a line atoi gets an empty text and gives 0, which matches
    // none of the page lists.
    auto line = test_support::shell(fmt::format("pdfinfo '{}' | grep '^Pages:' | tr -s ' ' | cut -d' ' -f2", pdf.string()));
    return static_cast<std::size_t>(std::atoi(line.c_str()));
}

// The pictures a page of the PDF draws.
std::size_t page_pictures(const fs::path& pdf, int page) {
    // The listing of pdfimages opens with two heading lines, which tail skips. grep -c then counts
    // the rows that mention an image and prints 0 if there are none. The figure is meant for
    // comparing two PDFs counted in the same way.
    auto list = test_support::shell(fmt::format("pdfimages -f {0} -l {0} -list '{1}' | tail -n +3 | grep -c image", page, pdf.string()));
    return static_cast<std::size_t>(std::atoi(list.c_str()));
}

struct SectionPagesCase {
    std::string name;
    std::string (*source)();
    DocFormat from;
    DocFormat to;
    std::string source_name;           // as LibreOffice opens the source
    std::vector<std::string> pages;    // what LibreOffice's print of the source shows
    // Set for docx_many_sections, whose "Unplaced head" has no page to stand on. The other sources
    // leave it at false, and the test then demands that no such loss is named.
    bool unplaced = false;             // a section's bands begin on no page: named
};

void PrintTo(const SectionPagesCase& c, std::ostream* out) { *out << c.name; }

class SectionPagesPrinted : public PageBands, public testing::WithParamInterface<SectionPagesCase> {
protected:
    test_support::TempDir m_dir;
};

// Every page of our conversion shows the bands, pictures and page number
// the same page of the source shows.
TEST_P(SectionPagesPrinted, EachPageShowsTheSourcesBands) {
    const auto& c = GetParam();
    // Kept in a variable because the same bytes are used twice: written to a file for LibreOffice
    // and read by our own reader.
    const std::string source = c.source();
    auto source_path = m_dir.path() / c.source_name;
    std::ofstream(source_path, std::ios::binary) << source;
    auto source_pdf = test_support::soffice_convert(m_dir.path(), source_path, "pdf", "pdf", m_dir.path() / "source");
    ASSERT_TRUE(source_pdf) << "LibreOffice could not open the source";
    // The list is first checked against LibreOffice's print of the source. If this or the loop
    // below fails, the test stops, so a wrong expectation is not mistaken for a fault of the
    // conversion.
    ASSERT_EQ(pdf_pages(*source_pdf), c.pages.size());
    for (std::size_t page = 0; page < c.pages.size(); ++page)
        ASSERT_EQ(page_words(*source_pdf, static_cast<int>(page + 1)), c.pages[page]) << "source page " << page + 1;

    auto document = read_source(source, c.from);
    ASSERT_TRUE(document) << document.error().text();
    // Compared for equality, so it fails both when a loss goes unnamed and when one is named
    // without reason. Bands that find no page are reported under this kind and not as dropped
    // headers and footers, which must stay unnamed in the same report.
    EXPECT_EQ(losses_as(*document, c.to).has(unplaced_bands), c.unplaced);
    EXPECT_FALSE(losses_as(*document, c.to).has(headers_footers));
    auto written = write(*document, c.to);
    ASSERT_TRUE(written) << written.error().text();
    auto path = m_dir.path() / ("converted." + extension(c.to));
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(written->data()), written->size());
    auto pdf = test_support::soffice_convert(m_dir.path(), path, "pdf", "pdf", m_dir.path() / "converted");
    ASSERT_TRUE(pdf) << "LibreOffice could not open the " << extension(c.to);
    // The words are compared for the listed pages alone, so the count is what catches an extra
    // page, such as a blank one behind a wrongly placed section break.
    EXPECT_EQ(pdf_pages(*pdf), c.pages.size());
    for (std::size_t page = 0; page < c.pages.size(); ++page) {
        const int number = static_cast<int>(page + 1);
        EXPECT_EQ(page_words(*pdf, number), c.pages[page]) << "page " << number;
        // page_words cannot see pictures. Their number is taken from the source's print page by
        // page, so a picture that is lost shows up, and so does one repeated on a page that had
        // none.
        EXPECT_EQ(page_pictures(*pdf, number), page_pictures(*source_pdf, number)) << "page " << number;
    }
}

// The cover's header belongs to the first page alone, and its section has no other, so pages 2 and
// 3 show no band. On pages 4 and 5 the number stands in the header, yet comes last here, because
// the strings follow the order in which pdftotext gives the words.
const std::vector<std::string> many_sections = {"Cover head Cover.", "Intro. Columns.", "Chapter. More. Tail.",
                                                "Last head End one. 4", "Last head End two. 5"};
// "page 2" and "page 3" belong to the header as well and come after the body's word in pdftotext's
// order.
const std::vector<std::string> switched_master = {"Plain head One. Two. Plain foot", "Other head Three. page 2", "Other head Four. page 3"};
// "Two." already belongs to the second section but shares page 1 with "One.", so it stands under
// "Head one".
const std::vector<std::string> page_before = {"Head one One. Two.", "Head two Three. Four.", "Head two Five."};

INSTANTIATE_TEST_SUITE_P(
    Conversions, SectionPagesPrinted,
    testing::Values(SectionPagesCase{"DocxToOdt", docx_many_sections, DocFormat::Docx, DocFormat::Odt, "source.docx", many_sections, true},
                    SectionPagesCase{"DocxToRtf", docx_many_sections, DocFormat::Docx, DocFormat::Rtf, "source.docx", many_sections, true},
                    SectionPagesCase{"OdtToDocx", odt_switched_master, DocFormat::Odt, DocFormat::Docx, "source.fodt", switched_master},
                    SectionPagesCase{"OdtToRtf", odt_switched_master, DocFormat::Odt, DocFormat::Rtf, "source.fodt", switched_master},
                    SectionPagesCase{"RtfToDocx", rtf_page_before, DocFormat::Rtf, DocFormat::Docx, "source.rtf", page_before},
                    SectionPagesCase{"RtfToOdt", rtf_page_before, DocFormat::Rtf, DocFormat::Odt, "source.rtf", page_before}),
    [](const auto& info) { return info.param.name; });

// ---- Our own printed copy ----

struct ExportCase {
    std::string name;
    std::string (*source)();
    DocFormat from;
    std::vector<std::string> pages;
};

void PrintTo(const ExportCase& c, std::ostream* out) { *out << c.name; }

class BandsExported : public PageBands, public testing::WithParamInterface<ExportCase> {
protected:
    test_support::TempDir m_dir;
};

// LibreOffice takes no part here: our own exporter lays out the pages and places the bands, and
// the outcome must match the same lists that the printed conversions are held to.
TEST_P(BandsExported, EachPageShowsItsOwnBands) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.from);
    ASSERT_TRUE(document) << document.error().text();
    auto pdf = m_dir.path() / "exported.pdf";
    ASSERT_TRUE(core::pdf_export::export_document(*document, core::fonts::FontCatalog::builtin_only(), pdf));
    // The whole squeezed line is compared, with the newline that ends it, as in "Pages: 3\n". The
    // page count is checked here, so the cases of this suite list every page of their document.
    EXPECT_EQ(test_support::shell(fmt::format("pdfinfo '{}' | grep '^Pages:' | tr -s ' '", pdf.string())),
              fmt::format("Pages: {}\n", c.pages.size()));
    for (std::size_t page = 0; page < c.pages.size(); ++page)
        EXPECT_EQ(page_words(pdf, static_cast<int>(page + 1)), c.pages[page]) << "page " << page + 1;
}

// DocxEvenOnly shows pages 1 and 3 without any band. OdtEven names all three pages, where the
// printed cases of the same source stop after two.
INSTANTIATE_TEST_SUITE_P(
    Sources, BandsExported,
    testing::Values(ExportCase{"DocxEven", docx_even_pages, DocFormat::Docx, even_pages},
                    ExportCase{"DocxEvenOnly", docx_even_only, DocFormat::Docx, {"Page one.", "Even head Page two.", "Page three."}},
                    ExportCase{"OdtEven", odt_left_pages, DocFormat::Odt, {"Odd head Page one.", "Even head Page two.", "Odd head Page three."}},
                    ExportCase{"RtfEven", rtf_left_pages, DocFormat::Rtf, even_pages},
                    ExportCase{"DocxSections", docx_two_sections, DocFormat::Docx, two_sections},
                    ExportCase{"OdtSections", odt_two_sections, DocFormat::Odt, two_sections},
                    ExportCase{"RtfSections", rtf_two_sections, DocFormat::Rtf, two_sections},
                    ExportCase{"DocxManySections", docx_many_sections, DocFormat::Docx, many_sections},
                    ExportCase{"OdtSwitchedMaster", odt_switched_master, DocFormat::Odt, switched_master}),
    [](const auto& info) { return info.param.name; });

// A band's tables in our own printed copy: their words, and their page
// numbers live on every page.
class BandTablesExported : public PageBands, public testing::WithParamInterface<BandTablesCase> {
protected:
    test_support::TempDir m_dir;
};

TEST_P(BandTablesExported, NumberEveryPage) {
    const auto& c = GetParam();
    auto document = read_source(c.source(), c.from);
    ASSERT_TRUE(document) << document.error().text();
    auto pdf = m_dir.path() / "exported.pdf";
    ASSERT_TRUE(core::pdf_export::export_document(*document, core::fonts::FontCatalog::builtin_only(), pdf));
    // All three pages are looked at, so a footer drawn on the first page alone, or with its number
    // fixed there, fails on the second.
    for (int number = 1; number <= 3; ++number) {
        const std::string words = page_words(pdf, number);
        EXPECT_NE(words.find(fmt::format("Page {} of 3", number)), std::string::npos) << "page " << number << ": " << words;
        // One word group from each of three nesting depths, one from the second nested table's
        // cell and one from the paragraph behind the tables. They are sought one by one, so the
        // order of the cells does not matter.
        for (auto cell : {"Left cell", "Deep gamma", "Third inner delta", "Footer tail"})
            EXPECT_NE(words.find(cell), std::string::npos) << "page " << number << ": " << words;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, BandTablesExported,
                         testing::Values(BandTablesCase{"Docx", docx_footer_tables, DocFormat::Docx, DocFormat::Docx},
                                         BandTablesCase{"Odt", odt_footer_tables, DocFormat::Odt, DocFormat::Odt},
                                         BandTablesCase{"Rtf", rtf_footer_tables, DocFormat::Rtf, DocFormat::Rtf}),
                         [](const auto& info) { return info.param.name; });

// A later section's own page size, and its first page's bands on the page it begins.
TEST_F(PageBands, AnExportedSectionHasItsOwnPageAndFirstPage) {
    // The second section swaps width and height and adds \titlepg with a \headerf. Page 2 is its
    // first page and shows "Wide first"; page 3 falls back to its ordinary header. The first
    // section has no \titlepg, so page 1 shows "Portrait head".
    const std::string rtf = R"({\rtf1\ansi\sectd\pgwsxn11906\pghsxn16838{\header\pard Portrait head\par}\pard One.\par)"
                            R"(\sect\sectd\lndscpsxn\pgwsxn16838\pghsxn11906\titlepg{\headerf\pard Wide first\par}{\header\pard Wide head\par})"
                            R"(\pard Two.\par\page\pard Three.\par})";
    auto document = read_source(rtf, DocFormat::Rtf);
    ASSERT_TRUE(document) << document.error().text();
    test_support::TempDir dir;
    auto pdf = dir.path() / "exported.pdf";
    ASSERT_TRUE(core::pdf_export::export_document(*document, core::fonts::FontCatalog::builtin_only(), pdf));
    EXPECT_EQ(page_words(pdf, 1), "Portrait head One.");
    EXPECT_EQ(page_words(pdf, 2), "Wide first Two.");
    EXPECT_EQ(page_words(pdf, 3), "Wide head Three.");
    // A line such as "Page 1 size: 595.276 x 841.89 pts" has the width as its fourth field and the
    // height as its sixth, with the "x" between them.
    auto sizes = test_support::shell(fmt::format("pdfinfo -f 1 -l 3 '{}' | grep '^Page.*size:' | tr -s ' ' | cut -d' ' -f4,6", pdf.string()));
    // These are A4's 210 by 297 mm in points, for instance 210 / 25.4 * 72 = 595.276. The RTF's
    // twips divided by 20 would give 595.3 and 841.9 instead, so the exported size is not the bare
    // quotient.
    EXPECT_EQ(sizes, "595.276 841.89\n841.89 595.276\n841.89 595.276\n");
}

// ---- Formats without pages name what they drop ----

TEST_F(PageBands, FormatsWithoutPagesNameEvenAndSectionBands) {
    // Two documents whose bands are easy to miss: in the first the ordinary bands are empty and
    // the header is in section.even, in the second the bands are left in an earlier section once
    // the last one is cleared.
    for (auto* make : {docx_even_only, docx_two_sections}) {
        auto document = read_source(make(), DocFormat::Docx);
        ASSERT_TRUE(document);
        // Only what an earlier section shows: the last one has no bands.
        if (make == docx_two_sections)
            document->section = Section{};
        // Each of these formats has no pages to repeat a band on, so the loss must be named for
        // all three.
        for (auto format : {DocFormat::Html, DocFormat::Markdown, DocFormat::Text})
            EXPECT_TRUE(losses_as(*document, format).has(headers_footers)) << format_name(format);
    }
}

} // namespace

// Between the text formats, what the target can hold arrives (a shape's text
// box with its picture, a metafile, full-width numbers, a table inside a
// table, a page's size), and what it cannot is named by kind and count; a
// warning names only what the source really holds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fmt/format.h>

#include <regex>
#include <string>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/io.hpp"
#include "core/document/metrics.hpp"
#include "core/text/base64.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace {

using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;
using formats_test::install_formats;
using formats_test::read_as;
using formats_test::written;

// Joins one line per kind of loss, in the order losses_as() lists them, each ending in a newline.
// An empty string therefore means nothing is lost, and the tests that compare the whole string pin
// the kinds, their counts and their order at once.
std::string warnings(const Document& document, DocFormat target) {
    std::string out;
    // Kept in a local so that it outlives the loop: looping straight over losses_as(...).entries()
    // could leave the entries belonging to a temporary already destroyed.
    const Losses losses = losses_as(document, target);
    for (const auto& entry : losses.entries())
        out += describe(*entry.kind, entry.count) + "\n";
    return out;
}

// A flat ODT whose office:text holds `body`, with `styles` among its styles.
std::string flat_odt(const std::string& body, const std::string& styles = {}) {
    // Both arguments go in unescaped, so a caller passes well-formed XML and uses the prefixes
    // bound here: office, text, style, table, draw, svg and xlink. A prefix bound nowhere would
    // make the whole document malformed, and a test would then fail for the wrong reason.
    return R"(<?xml version="1.0" encoding="UTF-8"?><office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
           R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
           R"(xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
           R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" )"
           R"(office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:styles>)"
           + styles + "</office:styles><office:body><office:text>" + body + "</office:text></office:body></office:document>";
}

// Base64 is what office:binary-data holds. Pointer and size are passed together, so zero bytes
// within a picture are encoded like any other.
std::string encoded(const std::string& bytes) {
    return core::text::base64::encode({reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()});
}

// The smallest metafile a reader takes: its header record and the end-of-file record.
std::string emf_bytes() {
    // The result is 128 bytes: a header of 108 and an end record of 20. The sizes written into the
    // header must agree with what is appended below.
    std::string out;
    // Appends the lowest byte first, whatever the byte order of the machine: 108 becomes 6C 00 00
    // 00.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(1);
    u32(108);
    for (std::uint32_t v : {0u, 0u, 10u, 10u, 0u, 0u, 264u, 264u})
        u32(v);
    u32(0x464D4520);  // " EMF"
    u32(0x10000);
    // The length of the whole file, 108 + 20 bytes, followed by the number of records, the header
    // itself counted.
    u32(128);
    u32(2);
    // The fields so far take 56 bytes; zeros fill the rest, so that the header is as long as its
    // second field says.
    while (out.size() < 108)
        out += '\0';
    // Five words make the 20 bytes of the end record. Its size stands in the second word and again
    // in the last.
    for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u})
        u32(v);
    return out;
}

// The smallest Windows metafile: its header and the end-of-file record, no placeable header.
std::string wmf_records() {
    // Sizes in this format count 16-bit words: 9 for the header and 3 for the end record give the
    // 12 stated in the header, which is 24 bytes in all.
    std::string out;
    auto u16 = [&](std::uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    // The 32-bit fields are written as two words, the low one first: the file size as 12, 0 and
    // the largest record's size as 3, 0.
    for (std::uint16_t v : {1, 9, 0x300, 12, 0, 0, 3, 0, 0})
        u16(v);
    // The end record: its own size of 3 words, again the low half first, then function number 0.
    for (std::uint16_t v : {3, 0, 0})
        u16(v);
    return out;
}

// Two lowercase digits per byte, the form in which RTF holds picture data. The loop variable is
// unsigned so that a byte above 0x7F gives two digits whatever the sign of char, and the padding
// turns 0x0A into "0a" rather than "a", which would shift every digit after it.
std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes)
        out += fmt::format("{:02x}", c);
    return out;
}

class CarriedOrNamed : public testing::Test {
protected:
    // Googletest makes a new fixture object for each test, so the formats are installed before
    // each one, also when a test is run alone.
    void SetUp() override { install_formats(); }
};

TEST_F(CarriedOrNamed, AnRtfTextBoxIsNamedWhereItsParagraphsFollowTheAnchor) {
    // The shape stands inside the paragraph that begins with "Anchor", before its \par, so the
    // boxed paragraph has to be moved out behind that anchor.
    const Document source = read_as(R"({\rtf1\ansi\pard Anchor{\shp{\*\shpinst{\sp{\sn shapeType}{\sv 202}})"
                                    R"({\shptxt \pard Boxed words\par}}}\par})",
                                    DocFormat::Rtf);
    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt}) {
        // The whole text is compared: one box gives the singular wording, and no second line may
        // claim that its words were lost.
        EXPECT_EQ(warnings(source, target), "a text box becomes paragraphs after its anchor\n") << format_name(target);
        EXPECT_NE(written(source, target).size(), 0u);
    }
    // The box itself is gone, but its words have to be in the document as read; otherwise the
    // warning would promise paragraphs that do not arrive.
    EXPECT_NE(source.plain_text().find("Boxed words"), std::string::npos);
}

// A shape of lines and fills, such as a page's coloured band, is drawn by no
// format written; a shape showing a picture or text is not that.
TEST_F(CarriedOrNamed, AnRtfShapeWithoutPictureOrTextIsNamed) {
    // The shape sits in the first page's header, switched on by \titlepg, and not in the body. A
    // count that looked at body blocks alone would miss it.
    const Document source = read_as(R"({\rtf1\ansi{\headerf\pard {\shp{\*\shpinst\shpleft0\shptop0\shpright200\shpbottom9000)"
                                    R"({\sp{\sn shapeType}{\sv 1}}{\sp{\sn fillColor}{\sv 53166}}}}\par}\titlepg\pard Body\par})",
                                    DocFormat::Rtf);
    // RTF is among the targets although it is also the source: going back to the same format does
    // not bring the drawing back, so it is named there too.
    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf})
        EXPECT_EQ(warnings(source, target), "a drawing shape is left out\n") << format_name(target);
}

// LibreOffice writes a drawing's fallback picture as a shape's fill, beside
// an empty picture of its own.
TEST_F(CarriedOrNamed, AnRtfShapeShowsItsFillPictureWhereItsOwnIsEmpty) {
    // Builds a document with one shape between two words. The doubled braces are fmt's escape for
    // single ones; the properties come in as an argument, so their own braces are written singly.
    const auto shape = [](std::string_view properties) {
        return read_as(fmt::format(R"({{\rtf1\ansi\pard Before {{\shp{{\*\shpinst{{\sp{{\sn shapeType}}{{\sv 75}}}}{}}}}} after\par}})",
                                   properties),
                       DocFormat::Rtf);
    };
    // A picture property with zero width and height and no data at all.
    const std::string empty = R"({\sp{\sn pib}{\sv {\pict\pngblip\picw0\pich0 }}})";
    // The three braces after the hex digits close the picture, the property's value and the
    // property.
    const std::string fill = R"({\sp{\sn fillType}{\sv 3}}{\sp{\sn fillBlip}{\sv {\pict\pngblip )" + hex(test_support::tiny_png()) + "}}}";
    // The empty picture comes before the fill, so a reader that settled on the first picture
    // property it met would show nothing.
    const Document filled = shape(empty + fill);
    // Exactly one image: the empty picture must not be counted beside the fill. The assertion
    // stops the test here because the steps below rely on the picture.
    ASSERT_EQ(filled.images.size(), 1u);
    const std::string docx = written(filled, DocFormat::Docx);
    EXPECT_EQ(test_support::entry_data(docx, "word/media/ravilo_image1.png"), test_support::tiny_png());
    EXPECT_EQ(warnings(filled, DocFormat::Odt), "");
    // An empty picture alone shows nothing: the shape is named.
    const Document bare = shape(empty);
    // With no image to show, the shape falls back to the case of a drawing without picture or
    // text, and gets the same warning.
    EXPECT_TRUE(bare.images.empty());
    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf})
        EXPECT_EQ(warnings(bare, target), "a drawing shape is left out\n") << format_name(target);
    // A picture of its own comes first; the fill is not shown beside it.
    const std::string own = R"({\sp{\sn pib}{\sv {\pict\pngblip )" + hex(test_support::tiny_png()) + "}}}";
    EXPECT_EQ(shape(own + fill).images.size(), 1u);
}

// A drawing's metafile kept deflated behind an Office Art header, under the
// PNG blip word, as LibreOffice exports a diagram's fallback picture (its own
// header lacks the first byte of the size).
TEST_F(CarriedOrNamed, ADeflatedMetafileInAnRtfBlipArrivesAsTheMetafile) {
    // The 128 bytes are compared whole with what is read and written below, so any loss in
    // inflating them shows.
    const std::string emf = emf_bytes();
    // compressBound() gives the largest size the deflated data can take, so compress() cannot fail
    // for lack of room.
    std::string deflated(compressBound(static_cast<uLong>(emf.size())), '\0');
    // Goes in as the room available and comes back as the bytes used, so it has to be set before
    // the call.
    uLongf length = static_cast<uLongf>(deflated.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(deflated.data()), &length, reinterpret_cast<const Bytef*>(emf.data()),
                       static_cast<uLong>(emf.size())),
              Z_OK);
    // Cuts off the unused room; left in place, its zeros would follow the deflated data and make
    // the size stated in the header wrong.
    deflated.resize(length);
    // Puts a header of eight 32-bit fields and two single bytes, 34 bytes in all, before the
    // deflated data. Its first field is the size once inflated and its last 32-bit field the size
    // as deflated.
    auto blip = [&](bool whole_size) {
        std::string header;
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                header += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        for (std::uint32_t v : {static_cast<std::uint32_t>(emf.size()), 0u, 0u, 8639u, 4889u, 5485680u, 3104640u,
                                static_cast<std::uint32_t>(deflated.size())})
            u32(v);
        // The length is given because the first byte is zero: taken as a C string, the literal
        // would be empty and the header two bytes short.
        header += std::string("\x00\xFE", 2);
        // Without its first byte the header is 33 bytes long. The size 128, written 80 00 00 00,
        // then begins as 00 00 00, and each later field and the deflated data move one byte
        // forward, so a reader cannot rely on one fixed offset.
        return (whole_size ? header : header.substr(1)) + deflated;
    };
    for (bool whole_size : {true, false}) {
        const Document source = read_as(R"({\rtf1\ansi\pard {\pict\pngblip\picwgoal600\pichgoal600 )" + hex(blip(whole_size)) + R"(}\par})",
                                        DocFormat::Rtf);
        ASSERT_EQ(source.images.size(), 1u) << whole_size;
        // The type has to come from the inflated bytes, since the RTF word around them says PNG in
        // both rounds.
        EXPECT_EQ(source.images[0].media_type, "emf");
        EXPECT_EQ(source.images[0].data, SharedBytes::copy_of(std::string_view(emf)));
        // The package entry holds the inflated metafile under its own extension, with neither the
        // header nor the deflated form left.
        EXPECT_EQ(test_support::entry_data(written(source, DocFormat::Docx), "word/media/ravilo_image1.emf"), emf);
    }
    // Deflated bytes that are no metafile stay the picture they were given as.
    const Document other = read_as(R"({\rtf1\ansi\pard {\pict\pngblip )" + hex(test_support::tiny_png()) + R"(}\par})", DocFormat::Rtf);
    // A real PNG under the same word has to pass through untouched by the search for a metafile,
    // although PNG data is itself deflated inside.
    ASSERT_EQ(other.images.size(), 1u);
    EXPECT_EQ(other.images[0].media_type, "png");
}

// LibreOffice draws a text box as a custom shape holding paragraphs.
TEST_F(CarriedOrNamed, APictureInAShapesTextBoxArrivesAndTheBoxIsNamed) {
    // The picture is anchored as a character in the box's own paragraph, before "Caption", so it
    // has to be found two levels below the body paragraph.
    const std::string odt = flat_odt(
        R"(<text:p>Anchor<draw:custom-shape text:anchor-type="paragraph" svg:width="3cm" svg:height="3cm"><text:p>)"
        R"(<draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>)"
        + encoded(test_support::tiny_png())
        + R"(</office:binary-data></draw:image></draw:frame>Caption</text:p><draw:enhanced-geometry draw:type="rectangle"/>)"
          R"(</draw:custom-shape></text:p>)");
    const Document source = read_as(odt, DocFormat::Odt);
    // One line and no more: the picture and the caption arrive, so neither may be named beside the
    // box.
    EXPECT_EQ(warnings(source, DocFormat::Docx), "a text box becomes paragraphs after its anchor\n");
    const std::string docx = written(source, DocFormat::Docx);
    EXPECT_EQ(test_support::entry_data(docx, "word/media/ravilo_image1.png"), test_support::tiny_png());
    EXPECT_NE(test_support::entry_data(docx, "word/document.xml").find("Caption"), std::string::npos);
}

// A frame's title and description are for screen readers: no body text. A
// frame that only links to its picture links to it where the target can, and
// is named as that alone where it cannot.
TEST_F(CarriedOrNamed, APicturesDescriptionIsNoTextAndALinkedPictureNoShape) {
    // The link's address ends in p1.png on purpose: the word "plane" then occurs in the title and
    // the description alone, and finding it in the output proves that one of them became text.
    const std::string described = flat_odt(
        R"(<text:p>See <draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="1cm">)"
        R"(<draw:image xlink:href="http://example.com/p1.png" xlink:type="simple"/><svg:title>A plane</svg:title>)"
        R"(<svg:desc>Described plane in the sky</svg:desc></draw:frame> here.</text:p>)");
    const Document source = read_as(described, DocFormat::Odt);
    EXPECT_EQ(written(source, DocFormat::Markdown).find("plane"), std::string::npos);
    // The package is compressed, so the body part is taken out first; a search in the raw bytes
    // would find nothing and pass whatever was written.
    EXPECT_EQ(test_support::entry_data(written(source, DocFormat::Docx), "word/document.xml").find("plane"), std::string::npos);
    const Document linked = read_as(flat_odt(R"(<text:p><draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="1cm">)"
                                             R"(<draw:image xlink:href="http://example.com/plane.png" xlink:type="simple"/></draw:frame></text:p>)"),
                                    DocFormat::Odt);
    // DOCX can point at a picture outside the package, through a relationship with an external
    // target mode, so nothing is lost and nothing is named.
    EXPECT_EQ(warnings(linked, DocFormat::Docx), "");
    EXPECT_NE(test_support::entry_data(written(linked, DocFormat::Docx), "word/_rels/document.xml.rels")
                  .find(R"(Target="http://example.com/plane.png" TargetMode="External")"),
              std::string::npos);
    // The comparison is exact, so the frame may not be counted a second time as a drawing shape
    // left out.
    EXPECT_EQ(warnings(linked, DocFormat::Rtf), "a picture the file only links to is left out\n");
    // A path out of the package leads to the file's folder, where a page beside it finds the picture.
    const Document beside = read_as(flat_odt(R"(<text:p><draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="1cm">)"
                                             R"(<draw:image xlink:href="../shots/plane.png"/></draw:frame></text:p>)"),
                                    DocFormat::Odt);
    // The path starts inside the package, where ../ steps out into the folder that holds the file.
    // For a page in that folder the same picture is shots/plane.png, so HTML drops the ../ and
    // ODT, checked last, has to put it back.
    EXPECT_EQ(warnings(beside, DocFormat::Html), "");
    EXPECT_NE(written(beside, DocFormat::Html).find(R"(src="shots/plane.png")"), std::string::npos);
    EXPECT_NE(written(beside, DocFormat::Odt).find(R"(xlink:href="../shots/plane.png")"), std::string::npos)
        << written(beside, DocFormat::Odt);
}

// Markdown's tables hold no table: the inner one's paragraphs become lines of
// the cell, and keep their links and pictures (not the pictures' sizes).
TEST_F(CarriedOrNamed, ATableInsideATableKeepsItsLinksInMarkdown) {
    // Wraps the content in a table of one row and one cell. Calling it within its own argument
    // gives the nested table.
    auto table = [](std::string_view content) {
        return fmt::format(R"(<w:tbl><w:tblGrid><w:gridCol w:w="4000"/></w:tblGrid><w:tr><w:tc>{}</w:tc></w:tr></w:tbl>)", content);
    };
    // The picture is linked through r:link, not embedded, and has an explicit size: at 12700 units
    // a point, 762000 by 571500 is 60 by 45 points. That size is what the second warning below is
    // about.
    const std::string picture =
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing">)"
        R"(<wp:extent cx="762000" cy="571500"/><wp:docPr id="2" name="Picture"/><a:graphic xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
        R"(<pic:blipFill><a:blip r:link="rIdPicture"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)";
    Fixture fixture;
    // The empty paragraph at the end is there because a DOCX cell has to end with a paragraph, and
    // a nested table cannot be the last thing in it.
    fixture.body = table(R"(<w:p><w:r><w:t>Outer</w:t></w:r></w:p>)"
                         + table(R"(<w:p><w:hyperlink r:id="rIdInner"><w:r><w:t>Inner words</w:t></w:r></w:hyperlink></w:p>)"
                                 R"(<w:p><w:r><w:t>Plain</w:t></w:r></w:p>)" + picture)
                         + "<w:p/>");
    fixture.rels = {{"rIdInner", "hyperlink", "https://example.com/inner#part", true},
                    {"rIdPicture", "image", "https://example.com/inner.png", true}};
    const Document source = read_as(fixture.bytes(), DocFormat::Docx);
    // The link is not in the list: it survives the flattening, so naming it would be a false
    // warning.
    EXPECT_EQ(warnings(source, DocFormat::Markdown), "a table inside a table becomes text\na picture's size is dropped\n");
    // All pieces are searched as one string, which pins their order, the <br> between them and the
    // #part at the end of the link's address.
    EXPECT_NE(written(source, DocFormat::Markdown)
                  .find("Outer<br>[Inner words](https://example.com/inner#part)<br>Plain<br>![](https://example.com/inner.png)"),
              std::string::npos)
        << written(source, DocFormat::Markdown);
}

TEST_F(CarriedOrNamed, ALinkInPreformattedTextIsNamedInMarkdown) {
    // The paragraph is preformatted through its style, so the style has to be declared as well as
    // used; _20_ in the name is how ODF writes a space.
    const Document source = read_as(
        flat_odt(R"(<text:p text:style-name="Preformatted_20_Text">see <text:a xlink:type="simple" xlink:href="https://example.com/code">)"
                 R"(the code</text:a> now</text:p>)",
                 R"(<style:style style:name="Preformatted_20_Text" style:family="paragraph"/>)"),
        DocFormat::Odt);
    EXPECT_EQ(warnings(source, DocFormat::Markdown), "a link in preformatted text keeps only its text\n");
    // HTML can hold a link inside preformatted text, so the same source gives no warning there.
    EXPECT_EQ(warnings(source, DocFormat::Html), "");
}

TEST_F(CarriedOrNamed, FullWidthNumbersStayFullWidthInOdt) {
    // Both paragraphs use numbering 1, which leads to abstract numbering 0 and its full-width
    // format. A break anywhere in that chain would leave ordinary paragraphs or plain digits.
    Fixture fixture;
    for (const char* text : {"one", "two"})
        fixture.body += fmt::format(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>{}</w:t></w:r></w:p>)", text);
    fixture.rels = {{"rIdNum", "numbering", "numbering.xml"}};
    fixture.parts = {{"word/numbering.xml",
                      word_part("numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
                                             R"(<w:numFmt w:val="decimalFullWidth"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum>)"
                                             R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)")}};
    const Document source = read_as(fixture.bytes(), DocFormat::Docx);
    const std::string odt = written(source, DocFormat::Odt);
    // The list style may be written into either part, so both are joined before the search and the
    // test does not fix which one holds it.
    EXPECT_NE((test_support::entry_data(odt, "content.xml") + test_support::entry_data(odt, "styles.xml")).find(R"(style:num-format="1, 2, 3, ...")"),
              std::string::npos);
    const Document again = read_as(odt, DocFormat::Odt);
    ASSERT_FALSE(again.blocks.empty());
    // The first block has to be a paragraph: std::get throws on another kind of block, which also
    // fails the test. The reference points into the document read back, which stays alive to the
    // end.
    const auto& list = std::get<Paragraph>(again.blocks.front()).format.list;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->number_style, NumberStyle::FullWidthDecimal);
    // Each digit is moved to the full-width block that begins at U+FF10: for 12, the 1 becomes
    // U+FF11 and the 2 becomes U+FF12.
    EXPECT_EQ(number_text(NumberStyle::FullWidthDecimal, 12), "\uFF11\uFF12");
}

// Office suites number a heading style's numbering through the outline style.
TEST_F(CarriedOrNamed, OutlineNumberedHeadingsKeepTheirNumbers) {
    // No heading mentions a list. The numbers come from the outline style alone, matched by
    // outline level, and the second level shows two levels of numbers.
    const Document source = read_as(
        flat_odt(R"(<text:h text:outline-level="1">One</text:h><text:p>Text.</text:p><text:h text:outline-level="2">Sub</text:h>)"
                 R"(<text:h text:outline-level="1">Two</text:h>)",
                 R"(<text:outline-style style:name="Outline"><text:outline-level-style text:level="1" style:num-format="1"/>)"
                 R"(<text:outline-level-style text:level="2" style:num-format="1" text:display-levels="2"/></text:outline-style>)"),
        DocFormat::Odt);
    // Renders each list paragraph as level, label pattern, count and text, so that two documents
    // can be compared in a few strings. Paragraphs without a list are left out of the result.
    const auto shown = [](const Document& document) {
        std::vector<std::string> out;
        edit::ListCounter counter;
        for (const auto& block : document.blocks) {
            const auto& paragraph = std::get<Paragraph>(block);
            // Called for every paragraph in document order, also those without a list, because the
            // counter carries its state from one to the next.
            auto number = counter.next(paragraph.format.list);
            if (const auto& item = paragraph.format.list)
                out.push_back(fmt::format("{} {}={} {}", item->level, item->label.value_or(""), number.value_or(0), paragraph.text()));
        }
        return out;
    };
    // The second level shows the first's number before its own.
    const std::vector<std::string> numbers{"0 %1=1 One", "1 %1.%2=1 Sub", "0 %1=2 Two"};
    EXPECT_EQ(shown(source), numbers);

    // In DOCX the heading styles carry the numbering, as Word numbers
    // chapters: an office suite takes it as the outline, not as lists.
    const std::string docx = written(source, DocFormat::Docx);
    const auto styles = test_support::entry_data(docx, "word/styles.xml");
    // The search string also fixes the order of the elements inside the style. The first heading
    // level gives no w:ilvl, since level 0 is the default; the second, checked next, has to state
    // its level 1.
    EXPECT_NE(styles.find(R"(w:styleId="Heading1"><w:name w:val="heading 1"/><w:next w:val="Normal"/><w:qFormat/><w:pPr><w:keepNext/><w:numPr><w:numId w:val="1"/></w:numPr>)"),
              std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(<w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr>)"), std::string::npos) << styles;
    const auto numbering = test_support::entry_data(docx, "word/numbering.xml");
    // The link runs both ways: the style names the numbering, and the numbering level names the
    // style through w:pStyle. The indent of 576 twentieths of a point is 28.8 points, with the
    // same amount hanging.
    EXPECT_NE(numbering.find(R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:pStyle w:val="Heading2"/><w:lvlText w:val="%1.%2"/>)"
                             R"(<w:lvlJc w:val="left"/><w:pPr><w:ind w:left="576" w:hanging="576"/></w:pPr></w:lvl>)"),
              std::string::npos) << numbering;
    const auto body = test_support::entry_data(docx, "word/document.xml");
    // Numbering set on a paragraph as well would repeat what its style says, and is what would
    // make the headings look like list items.
    EXPECT_EQ(body.find("numPr"), std::string::npos) << body;
    // Reading the file back gives the same levels, patterns and counts as the ODT, although they
    // now come through the styles.
    EXPECT_EQ(shown(read_as(docx, DocFormat::Docx)), numbers);

    // Holds the document and the converted page for an independent check by an office suite,
    // beyond this program's own reader.
    test_support::TempDir dir;
    test_support::write_file(dir / "outline.docx", docx);
    auto page = test_support::soffice_convert(dir.path(), dir / "outline.docx", "html", "html", dir / "pages");
    // The conversion can yield no page, and the path is dereferenced right below, so the test has
    // to stop here.
    ASSERT_TRUE(page);
    // Runs of whitespace become one space, so that a line break the suite puts inside a heading
    // does not defeat the patterns below.
    const auto html = std::regex_replace(test_support::read_file(*page), std::regex("\\s+"), " ");
    // An ordered list in the page would mean that the suite took the headings for list items and
    // not for the outline.
    EXPECT_EQ(html.find("<ol"), std::string::npos) << html;
    EXPECT_TRUE(std::regex_search(html, std::regex("<h1[^>]*> ?1 ?One</h1>"))) << html;
    // The suite computes 1.1 itself from the pattern %1.%2: the first heading's 1, then the first
    // count at the second level.
    EXPECT_TRUE(std::regex_search(html, std::regex("<h2[^>]*> ?1\\.1 ?Sub</h2>"))) << html;
}

TEST_F(CarriedOrNamed, AMetafileInAnRtfShapeArrivesAndAPictureRtfCannotHoldIsNamed) {
    // The metafile's hex digits go straight into the picture group, and the closing braces after
    // them end the picture, its property and the shape before the word "after".
    const std::string rtf = R"({\rtf1\ansi\pard Before {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\emfblip\picwgoal600\pichgoal600 )"
                          + hex(emf_bytes()) + R"(}}}}}after\par})";
    const Document source = read_as(rtf, DocFormat::Rtf);
    ASSERT_EQ(source.images.size(), 1u);
    EXPECT_EQ(source.images[0].media_type, "emf");
    EXPECT_EQ(test_support::entry_data(written(source, DocFormat::Docx), "word/media/ravilo_image1.emf"), emf_bytes());
    // The picture has to return to RTF under the word for its own type; under another blip word
    // the bytes would be mislabelled.
    EXPECT_NE(written(source, DocFormat::Rtf).find("\\emfblip"), std::string::npos);
    EXPECT_EQ(warnings(source, DocFormat::Rtf), "");
    // An office suite's export of a picture drawn as a Windows metafile: a file
    // holds it behind a placeable header giving its size (600 twips each way).
    const Document wmf = read_as(R"({\rtf1\ansi\pard {\shp{\*\shpinst{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\wmetafile8\picwgoal600\pichgoal600 )"
                                     + hex(wmf_records()) + R"(}}}}}\par})",
                                 DocFormat::Rtf);
    ASSERT_EQ(wmf.images.size(), 1u);
    // The length is stated because the header contains zero bytes that would otherwise cut the
    // string short. The pair 58 02, low byte first, is 0x0258, or 600, and stands there once for
    // each direction.
    const std::string placeable("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x58\x02\x58\x02\xA0\x05\0\0\0\0\xB1\x52", 22);
    // The two packages keep pictures under different folders, so each target comes with the entry
    // to look for.
    for (auto [target, entry] : {std::pair{DocFormat::Docx, "word/media/ravilo_image1.wmf"}, std::pair{DocFormat::Odt, "Pictures/ravilo_image1.wmf"}}) {
        EXPECT_EQ(warnings(wmf, target), "") << format_name(target);
        // The header is put before the records as they came: 22 bytes and then the 24 of
        // wmf_records(), with nothing changed in between.
        EXPECT_EQ(test_support::entry_data(written(wmf, target), entry), placeable + wmf_records()) << format_name(target);
    }
    // RTF takes the records alone, back as they came.
    EXPECT_EQ(warnings(wmf, DocFormat::Rtf), "");
    // RTF gives the size in its own words beside the picture, so the records go back without the
    // placeable header.
    const std::string again = written(wmf, DocFormat::Rtf);
    EXPECT_NE(again.find("\\wmetafile8"), std::string::npos);
    EXPECT_NE(again.find(hex(wmf_records())), std::string::npos) << again;
    // A formula's replacement picture in a format of the suite's own.
    const Document formula = read_as(
        flat_odt(R"(<text:p>Sum <draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="0.5cm"><draw:object/>)"
                 R"(<draw:image><office:binary-data>)"
                 + encoded(std::string("VCLMTF\x01\x00", 8) + std::string(40, '\0')) + R"(</office:binary-data></draw:image></draw:frame></text:p>)"),
        DocFormat::Odt);
    // The replacement picture has to be read as an image even though its frame also holds an
    // object.
    ASSERT_EQ(formula.images.size(), 1u);
    // The signature at the start of the bytes marks a format that RTF has no picture word for, so
    // the picture is dropped and named by that reason.
    EXPECT_EQ(warnings(formula, DocFormat::Rtf), "a picture in a format RTF cannot hold is left out\n");
}

// A page carries a metafile as it came, yet no browser draws one: HTML and
// Markdown name it, and a picture they show is not named.
TEST_F(CarriedOrNamed, AMetafileOnAPageIsNamed) {
    // The backslash before the placeholder belongs to the RTF, so the picture word is passed
    // without one: "emfblip" gives \pict\emfblip.
    auto shape = [](std::string_view blip, const std::string& bytes) {
        return fmt::format(R"({{\rtf1\ansi\pard {{\shp{{\*\shpinst{{\sp{{\sn shapeType}}{{\sv 75}}}}{{\sp{{\sn pib}}{{\sv {{\pict\{}\picwgoal600\pichgoal600 {}}}}}}}}}}}\par}})",
                           blip, hex(bytes));
    };
    const std::string wmf = shape("wmetafile8", wmf_records());
    const std::string emf = shape("emfblip", emf_bytes());
    const std::string png = shape("pngblip", test_support::tiny_png());
    // A suite's own metafile, as its letter templates hold one.
    const std::string svm = test_support::zip_of(
        {{"mimetype", "application/vnd.oasis.opendocument.text"},
         {"content.xml", flat_odt(R"(<text:p><draw:frame text:anchor-type="as-char" svg:width="1cm" svg:height="1cm">)"
                                  R"(<draw:image xlink:href="Pictures/lines.svm"/></draw:frame></text:p>)")},
         {"Pictures/lines.svm", std::string("VCLMTF\x01\x00", 8) + std::string(40, '\0')}});
    // The source is held by reference, so the strings have to be named variables that outlive the
    // loop; a temporary in its place would leave the reference dangling.
    struct Case {
        const std::string& source;
        DocFormat format;
        bool named;
    };
    // The PNG is the counter-example: without it, a warning given for every picture would pass as
    // well.
    for (const auto& [bytes, format, named] : {Case{wmf, DocFormat::Rtf, true}, Case{emf, DocFormat::Rtf, true},
                                               Case{svm, DocFormat::Odt, true}, Case{png, DocFormat::Rtf, false}}) {
        const Document source = read_as(bytes, format);
        ASSERT_EQ(source.images.size(), 1u) << format_name(format);
        for (DocFormat target : {DocFormat::Html, DocFormat::Markdown}) {
            // Searches for the one line and does not compare the whole text, since a target may
            // name other losses too, as Markdown does with a picture's size.
            const bool said = warnings(source, target).find("a metafile picture shows in no web browser\n") != std::string::npos;
            EXPECT_EQ(said, named) << source.images[0].media_type << " as " << format_name(target);
        }
        // The document formats carry the metafile for a program that can draw it, so no remark
        // about browsers belongs there.
        for (DocFormat target : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf})
            EXPECT_EQ(warnings(source, target).find("web browser"), std::string::npos) << format_name(target);
    }
}

std::string docx_cell(const std::string& inner) { return "<w:tc>" + inner + "</w:tc>"; }
// The text is not escaped, so it must not contain characters that mean something in XML.
std::string docx_text(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// Returns the first table found inside a cell of a top-level table, in reading order, or null. The
// pointer leads into the document passed in, so that document has to be kept in a variable for as
// long as the table is used.
const Table* first_nested(const Document& document) {
    for (const auto& block : document.blocks)
        if (const auto* table = std::get_if<Table>(&block))
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    for (const auto& paragraph : cell.paragraphs)
                        if (const Table* inner = nested_table(paragraph))
                            return inner;
    return nullptr;
}

// Each format that nests tables writes the inner one inside its cell and reads it back so.
TEST_F(CarriedOrNamed, ATableInsideATableArrivesInEveryFormatThatNestsThem) {
    Fixture fixture;
    // One row of two cells, so that the checks on what is read back can tell the inner table's
    // shape from its text.
    const std::string inner = "<w:tbl><w:tr>" + docx_cell(docx_text("inner one")) + docx_cell(docx_text("inner two")) + "</w:tr></w:tbl>";
    // The inner table stands between a paragraph with words and an empty one: the first shows that
    // text before it stays in the same cell, the second is the paragraph a DOCX cell has to end
    // with.
    fixture.body = "<w:tbl><w:tr>" + docx_cell(docx_text("outer one") + inner + "<w:p/>") + docx_cell(docx_text("outer two"))
                 + "</w:tr></w:tbl>" + docx_text("After.");
    const Document source = read_as(fixture.bytes(), DocFormat::Docx);
    // Without a nested table in the source, the rounds below would test nothing.
    ASSERT_TRUE(first_nested(source));
    struct Case {
        DocFormat format;
        std::vector<std::string> markup;
    };
    // Each piece is something the format writes for real nesting: in RTF the inner cells are at
    // depth 2 and end with \nestcell, and the outer cell closes at depth 1 after them; in HTML and
    // DOCX the inner table follows the outer paragraph directly.
    const Case cases[] = {
        {DocFormat::Odt, {"<table:table-cell", "<table:table ", "inner two"}},
        {DocFormat::Rtf, {"\\itap2 inner one\\nestcell", "\\nesttableprops", "\\nestrow", "\\itap1 \\cell"}},
        {DocFormat::Html, {"<td><p>outer one</p>\n<table>", "<td><p>inner two</p>"}},
        {DocFormat::Docx, {"<w:t>outer one</w:t></w:r></w:p><w:tbl>", "<w:t>inner two</w:t>"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(format_name(c.format));
        EXPECT_EQ(warnings(source, c.format), "");
        std::string bytes = written(source, c.format);
        // ODT and DOCX are compressed packages, so the part with the body is taken out before the
        // search. RTF and HTML are searched as they are.
        const std::string shown = c.format == DocFormat::Odt    ? test_support::entry_data(bytes, "content.xml")
                                : c.format == DocFormat::Docx ? test_support::entry_data(bytes, "word/document.xml")
                                                               : bytes;
        for (const auto& piece : c.markup)
            EXPECT_NE(shown.find(piece), std::string::npos) << piece << " in " << shown;
        const Document again = read_as(bytes, c.format);
        const Table* table = first_nested(again);
        ASSERT_TRUE(table);
        // One row and two cells again: an inner table merged into the outer one, or split in two,
        // would fail here even if its words were all present.
        ASSERT_EQ(table->rows.size(), 1u);
        ASSERT_EQ(table->rows[0].cells.size(), 2u);
        EXPECT_EQ(table->rows[0].cells[1].text(), "inner two");
    }
    // Markdown is the opposite case, where the nesting is lost and has to be named.
    EXPECT_EQ(warnings(source, DocFormat::Markdown), "a table inside a table becomes text\n");
    EXPECT_NE(written(source, DocFormat::Text).find("inner two"), std::string::npos);
}

// The first outer cell whose paragraphs hold a table.
std::vector<Paragraph>* cell_with_table(Document& document) {
    // Gives the cell's own paragraphs and not a copy, so that an edit through the pointer changes
    // the document. It is valid only as long as the document lives and its blocks are not
    // rearranged.
    for (auto& block : document.blocks)
        if (auto* table = std::get_if<Table>(&block))
            for (auto& row : table->rows)
                for (auto& cell : row.cells)
                    if (std::ranges::any_of(cell.paragraphs, [](const Paragraph& p) { return nested_table(p) != nullptr; }))
                        return &cell.paragraphs;
    return nullptr;
}

// A word typed right before or right after the table in a cell (the caret
// beside the table's object) is a paragraph of its own in every format that
// nests tables; the inner table keeps its cells, text and link.
TEST_F(CarriedOrNamed, AWordTypedBesideATableInACellLeavesTheTable) {
    Fixture fixture;
    fixture.rels = {{"rIdL", "hyperlink", "https://example.com/inner", true}};
    const std::string link = R"(<w:p><w:hyperlink r:id="rIdL"><w:r><w:t>inner link</w:t></w:r></w:hyperlink></w:p>)";
    // Two rows of two cells, with the link in the first row, so that a lost row, cell or link each
    // shows in a different check.
    const std::string inner = "<w:tbl><w:tr>" + docx_cell(docx_text("inner one")) + docx_cell(link) + "</w:tr><w:tr>"
                            + docx_cell(docx_text("inner three")) + docx_cell(docx_text("inner four")) + "</w:tr></w:tbl>";
    // The table comes first in its cell, with no paragraph of words before it, so a word typed
    // before it has no existing text to join.
    fixture.body = "<w:tbl><w:tr>" + docx_cell(inner + "<w:p/>") + docx_cell(docx_text("outer two")) + "</w:tr></w:tbl>" + docx_text("After.");
    const Document docx = read_as(fixture.bytes(), DocFormat::Docx);
    ASSERT_TRUE(first_nested(docx));
    for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf, DocFormat::Html}) {
        for (bool after : {true, false}) {
            SCOPED_TRACE(fmt::format("{}, word {} the table", format_name(format), after ? "after" : "before"));
            // Other formats are first written and read once, so the edit is made on the document
            // as that format's own reader builds it. Each round takes a new document, since the
            // insertion changes it.
            Document document = format == DocFormat::Docx ? docx : read_as(written(docx, format), format);
            auto* cell = cell_with_table(document);
            ASSERT_TRUE(cell);
            // The table's index is searched for and not assumed, because a format may bring its
            // own paragraphs around the table. cell_with_table() has already shown that there is
            // one, so the search cannot run past the end.
            const auto at = static_cast<std::size_t>(std::ranges::find_if(*cell, [](const Paragraph& p) { return nested_table(p); })
                                                     - cell->begin());
            // The table counts as a single position in its paragraph. Where it is first in the
            // cell its paragraph starts at 0, so 0 is the caret before the table and 1 the caret
            // after it.
            const std::size_t position = edit::paragraph_start(*cell, at) + (after ? 1 : 0);
            // The inserted word takes the style found at the caret, as typing would; that position
            // lies right beside the table's object.
            edit::insert(*cell, position, "Zqx", edit::style_at(*cell, position));
            Document again = read_as(written(document, format), format);
            const Table* table = first_nested(again);
            ASSERT_TRUE(table);
            ASSERT_EQ(table->rows.size(), 2u);
            ASSERT_EQ(table->rows[0].cells.size(), 2u);
            EXPECT_EQ(table->rows[0].cells[1].text(), "inner link");
            EXPECT_EQ(table->rows[1].cells[1].text(), "inner four");
            // at() throws where the cell has no paragraph, so a broken result fails the test
            // instead of reading past the end.
            const auto& runs = table->rows[0].cells[1].paragraphs.at(0).runs;
            ASSERT_FALSE(runs.empty());
            ASSERT_TRUE(runs[0].style.link);
            EXPECT_EQ(*runs[0].style.link->name(), "https://example.com/inner");
            // Only the word is new: a paragraph of its own beside the table
            // (the empty one a format's cell may need after a table aside).
            std::vector<std::string> texts;
            for (const auto& paragraph : *cell_with_table(again))
                texts.push_back(nested_table(paragraph) ? "[table]" : paragraph.text());
            // Trims empty paragraphs at the end alone. One before the word or between the word and
            // the table stays in the list and makes the comparison fail.
            while (!texts.empty() && texts.back().empty())
                texts.pop_back();
            const std::vector<std::string> want = after ? std::vector<std::string>{"[table]", "Zqx"} : std::vector<std::string>{"Zqx", "[table]"};
            EXPECT_EQ(texts, want);
        }
    }
}

TEST_F(CarriedOrNamed, PlainTextNamesWhatTheSourceHoldsByKind) {
    // RTF gives font sizes in half points, so \fs40 is 20 points, a size of its own that plain
    // text cannot keep.
    EXPECT_EQ(warnings(read_as(R"({\rtf1\ansi\pard\fs40 Big words\par})", DocFormat::Rtf), DocFormat::Text),
              "a font, size, colour or highlight is dropped\n");
    // Holds one of each kind: bold text, a heading, a table and a link. The two bold stretches are
    // parted by a plain word, so they count as 2, which is the number the warning below has to
    // show.
    const Document rich = read_as(R"({\rtf1\ansi\pard {\b bold} and {\b more bold} words\par)"
                                  R"(\pard\s1\outlinelevel0 Heading\par\trowd\cellx2000\cellx4000\pard\intbl a\cell b\cell\row)"
                                  R"(\pard {\field{\*\fldinst HYPERLINK "https://example.com"}{\fldrslt link}}\par})",
                                  DocFormat::Rtf);
    EXPECT_EQ(warnings(rich, DocFormat::Text),
              "a table becomes lines of cells separated by tabs\n"
              "2 stretches of bold, italic, underlined, struck, raised or code text become plain\n"
              "a heading, title, quote or code paragraph becomes an ordinary line\n"
              "a link keeps only its text\n");
    // The counterpart: a source with none of these kinds gives no warning, so the lines above are
    // not a fixed list for the target.
    EXPECT_EQ(warnings(read_as(R"({\rtf1\ansi\pard Words only\par})", DocFormat::Rtf), DocFormat::Text), "");
}

TEST_F(CarriedOrNamed, HtmlWritesThePageInAnAtPageRule) {
    // RTF measures in twentieths of a point: 12240 by 15840 is 612 by 792 points, and the side
    // margins of 1800 are 90. The top and bottom margins are not stated, so they take RTF's
    // default of 1440, which gives the 72 in the rule.
    const Document letter = read_as(R"({\rtf1\ansi\paperw12240\paperh15840\margl1800\margr1800\pard Page words\par})", DocFormat::Rtf);
    EXPECT_EQ(warnings(letter, DocFormat::Html), "");
    EXPECT_NE(written(letter, DocFormat::Html).find("@page{size:612pt 792pt;margin:72pt 90pt 72pt 90pt}"), std::string::npos);
    // Neither format has a place for a page, so the same source that HTML carries in full is named
    // here.
    for (DocFormat target : {DocFormat::Markdown, DocFormat::Text})
        EXPECT_EQ(warnings(letter, target), "the page size and margins are dropped\n") << format_name(target);
    // A source that states no page size or margins gets no rule, so a default is not passed off as
    // something the document asked for.
    EXPECT_EQ(written(read_as(R"({\rtf1\ansi\pard Default page\par})", DocFormat::Rtf), DocFormat::Html).find("@page"), std::string::npos);
}

} // namespace

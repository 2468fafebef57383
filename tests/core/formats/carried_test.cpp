// Converted from one word-processor format into another, a document keeps its
// list numbers and labels, its pictures in frames and text boxes, its text
// boxes' paragraphs and its drop caps, as LibreOffice shows the result; what
// the target cannot hold is named among the save's losses.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "core/package/native_helpers.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;

using formats_test::install_formats;

using test_support::tiny_png;

// Each group of up to three bytes is packed into the low 24 bits of n and read back as four 6-bit
// digits. A lone "M" (0x4D) gives n = 0x4D0000, digits 19 and 16, so "TQ" and then two '=' to fill
// the group. Empty input gives an empty string.
std::string base64(const std::string& bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Going through unsigned char matters from 0x80 up: a negative char widened to int would
        // bring sign bits along, and in the second or third byte those would overwrite the bytes
        // already placed above it. A PNG starts with 0x89, so the fixtures do hit this.
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            n |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        // The third digit carries bits of the second byte and the fourth only bits of the third,
        // so each is real only if its byte exists; otherwise '=' keeps the output length a
        // multiple of four.
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

// ---- DOCX sources ----

std::string docx_item(int num_id, int level, std::string_view text) {
    // num_id names a w:num, not the w:abstractNum behind it, and level counts from 0. The
    // arguments of fmt::format run level first, the reverse of the parameters, to follow the
    // markup. Text is pasted in unescaped, so it must hold no XML special characters.
    return fmt::format(R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="{}"/><w:numId w:val="{}"/></w:numPr></w:pPr><w:r><w:t>{}</w:t></w:r></w:p>)",
                       level, num_id, text);
}

// This is a whole block element, good for the body, a cell, a box or a header, but not for the
// inside of another paragraph or run. The text is not escaped.
std::string docx_paragraph(std::string_view text) { return fmt::format("<w:p><w:r><w:t>{}</w:t></w:r></w:p>", text); }

std::string docx_level(int level, std::string_view format, std::string_view text, int start = 1) {
    // In w:lvlText, %1 stands for the current number of the first level and %2 for that of the
    // second. "%1.%2." on level 1 therefore shows 1.1. for the first sub-item, while "SECTION %1"
    // shows its literal words before the number.
    return fmt::format(R"(<w:lvl w:ilvl="{}"><w:start w:val="{}"/><w:numFmt w:val="{}"/><w:lvlText w:val="{}"/></w:lvl>)", level,
                       start, format, text);
}

// Five lists cover a start value, letters, roman numerals, two-level numbers and a label with
// words. The labels they should show are spelled out in docx_list_lines, so a change to a format,
// start or item here needs the same change there.
std::string docx_lists() {
    std::string numbering;
    // A definition's index is its abstractNumId, and docx_item reaches it through numId = index +
    // 1. The fourth entry, index 3, is thus list 4, and it is the only one with two levels.
    const std::string abstracts[] = {
        docx_level(0, "decimal", "%1.", 2),
        docx_level(0, "lowerLetter", "%1."),
        docx_level(0, "lowerRoman", "%1."),
        docx_level(0, "decimal", "%1.") + docx_level(1, "decimal", "%1.%2."),
        docx_level(0, "decimal", "SECTION %1"),
    };
    // All definitions are written before the first w:num, the order the numbering schema demands.
    for (std::size_t i = 0; i < std::size(abstracts); ++i)
        numbering += fmt::format(R"(<w:abstractNum w:abstractNumId="{}">{}</w:abstractNum>)", i, abstracts[i]);
    // The instances count from 1 because numId 0 means "no numbering" in WordprocessingML; an item
    // pointing at 0 would lose its label.
    for (std::size_t i = 0; i < std::size(abstracts); ++i)
        numbering += fmt::format(R"(<w:num w:numId="{}"><w:abstractNumId w:val="{}"/></w:num>)", i + 1, i);
    Fixture fixture;
    // "Interruption." stands between items of the same list 2. They share a numId, so counting
    // goes on across the plain paragraph and "alpha three" must be labelled c., not a. again.
    fixture.body = docx_paragraph("Intro.") + docx_item(1, 0, "two") + docx_item(1, 0, "three")
                 + docx_item(2, 0, "alpha one") + docx_item(2, 0, "alpha two") + docx_paragraph("Interruption.")
                 + docx_item(2, 0, "alpha three") + docx_item(3, 0, "roman one") + docx_item(3, 0, "roman two")
                 + docx_item(4, 0, "top one") + docx_item(4, 1, "sub one") + docx_item(4, 1, "sub two")
                 + docx_item(5, 0, "first section");
    // Each entry is a relationship id, its type and its target. Nothing in the body refers to
    // rIdNum: the numbering part is found by the relationship's type alone.
    fixture.rels = {{"rIdNum", "numbering", "numbering.xml"}};
    fixture.parts = {{"word/numbering.xml", word_part("numbering", numbering)}};
    return fixture.bytes();
}

// Prefixes are free in XML and only these addresses identify the vocabulary, so they must match to
// the letter. Two of them also serve as the uri of a:graphicData, which says what kind of drawing
// follows.
constexpr std::string_view wps_ns = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
constexpr std::string_view wp_ns = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
constexpr std::string_view a_ns = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view pic_ns = "http://schemas.openxmlformats.org/drawingml/2006/picture";

// The run embeds the part that `rel` points to. Extents are in EMU, 12700 to the point, so 762000
// by 571500 is 60pt by 45pt, the size docx_vml_picture gives in its style. The w and r prefixes
// are not declared here, so the run belongs inside a part whose root declares them.
std::string inline_picture(std::string_view rel) {
    return fmt::format(
        R"(<w:r><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="762000" cy="571500"/><wp:docPr id="2" name="Picture"/>)"
        R"(<a:graphic xmlns:a="{1}"><a:graphicData uri="{2}"><pic:pic xmlns:pic="{2}"><pic:nvPicPr><pic:cNvPr id="2" name="p"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip r:embed="{3}"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)",
        wp_ns, a_ns, pic_ns, rel);
}

// A floating text box anchored in the paragraph, holding `content`.
std::string text_box(std::string_view content) {
    // The result is a run and has to be placed inside a w:p, while `content` must be whole
    // paragraphs or tables, since w:txbxContent holds blocks. Placeholder {2} is used twice, for
    // the graphicData uri and the wps namespace, which have to agree.
    return fmt::format(
        R"(<w:r><w:drawing><wp:anchor xmlns:wp="{0}" behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1" relativeHeight="2" simplePos="0" distT="0" distB="0" distL="0" distR="0">)"
        R"(<wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>)"
        R"(<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="2000000" cy="1500000"/>)"
        R"(<wp:wrapSquare wrapText="bothSides"/><wp:docPr id="1" name="Box"/><a:graphic xmlns:a="{1}"><a:graphicData uri="{2}">)"
        R"(<wps:wsp xmlns:wps="{2}"><wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2000000" cy="1500000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>)"
        R"(<wps:txbx><w:txbxContent>{3}</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>)",
        wp_ns, a_ns, wps_ns, content);
}

// The picture sits in a box paragraph of its own, with the caption in the next one. The box is
// anchored ahead of "Anchor text." within its paragraph, yet the cases expect the caption after
// that text: a box's paragraphs come out behind the paragraph that anchors them.
std::string docx_text_box_picture() {
    Fixture fixture;
    fixture.body = docx_paragraph("Before picture.")
                 + fmt::format("<w:p>{}<w:r><w:t>Anchor text.</w:t></w:r></w:p>",
                               text_box("<w:p>" + inline_picture("rIdPic") + "</w:p>" + docx_paragraph("Figure 1: A red box")))
                 + docx_paragraph("After picture.");
    // The picture is used inside the box but its relationship belongs to the document part, since
    // box content is stored inline there and has no relationships of its own.
    fixture.rels = {{"rIdPic", "image", "media/red.png"}};
    fixture.parts = {{"word/media/red.png", tiny_png()}};
    return fixture.bytes();
}

// Two paragraphs in one box have to come out as the two lines "2017" and "Using boxes". A
// conversion that gathered the box's text into one string would give "2017Using boxes" and match
// neither.
std::string docx_text_box_paragraphs() {
    Fixture fixture;
    fixture.body = fmt::format("<w:p><w:r><w:t>Body before box.</w:t></w:r>{}</w:p>",
                               text_box(docx_paragraph("2017") + docx_paragraph("Using boxes")))
                 + docx_paragraph("Body after box.");
    return fixture.bytes();
}

// In the older VML form the size lives in a CSS-like style string and the image reference is r:id
// on v:imagedata, so nothing here passes through w:drawing or a:blip as in inline_picture. The
// picture is alone in its paragraph, which leaves no text line between its neighbours.
std::string docx_vml_picture() {
    Fixture fixture;
    fixture.body = docx_paragraph("Before picture.")
                 + R"(<w:p><w:r><w:pict><v:shape xmlns:v="urn:schemas-microsoft-com:vml" id="s1" style="width:60pt;height:45pt" type="#_x0000_t75">)"
                   R"(<v:imagedata r:id="rIdVml" o:title="" xmlns:o="urn:schemas-microsoft-com:office:office"/></v:shape></w:pict></w:r></w:p>)"
                 + docx_paragraph("After picture.");
    fixture.rels = {{"rIdVml", "image", "media/red.png"}};
    fixture.parts = {{"word/media/red.png", tiny_png()}};
    return fixture.bytes();
}

// WordprocessingML keeps a drop cap as a framed paragraph of its own, followed by the rest of the
// text. "D" and "rop cap paragraph." are therefore two paragraphs in the source that the cases
// expect as the single line "Drop cap paragraph." The size is in half-points: 96 is 48pt.
std::string docx_drop_cap() {
    Fixture fixture;
    fixture.body = docx_paragraph("Opening.")
                 + R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="3" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/></w:pPr>)"
                   R"(<w:r><w:rPr><w:sz w:val="96"/></w:rPr><w:t>D</w:t></w:r></w:p>)"
                 + docx_paragraph("rop cap paragraph.") + docx_paragraph("Closing.");
    return fixture.bytes();
}

// An ellipse without a text body has nothing to show as text. The case for it expects the lines on
// both sides to survive and drawing_shapes to be named as lost.
std::string docx_shape() {
    Fixture fixture;
    fixture.body = fmt::format(
        R"(<w:p><w:r><w:t>Before shape.</w:t></w:r><w:r><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="900000" cy="900000"/><wp:docPr id="3" name="Oval"/>)"
        R"(<a:graphic xmlns:a="{1}"><a:graphicData uri="{2}"><wps:wsp xmlns:wps="{2}"><wps:spPr><a:prstGeom prst="ellipse"><a:avLst/></a:prstGeom></wps:spPr>)"
        R"(<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        wp_ns, a_ns, wps_ns) + docx_paragraph("After shape.");
    return fixture.bytes();
}

std::string docx_nested_table() {
    // The lambda nests by being handed its own output: the inner call's table becomes part of the
    // outer call's cell content.
    auto table = [](std::string_view content) {
        return fmt::format("<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>{}</w:tc></w:tr></w:tbl>", content);
    };
    Fixture fixture;
    // The empty paragraph after the inner table is required: a w:tc has to end with a paragraph,
    // and without it the cell would end with a table.
    fixture.body = docx_paragraph("Before table.") + table(docx_paragraph("Outer cell.") + table(docx_paragraph("Inner cell.")) + "<w:p/>")
                 + docx_paragraph("After table.");
    return fixture.bytes();
}

// ---- ODT sources (flat XML) ----

std::string fodt(std::string_view automatic, std::string_view body, std::string_view masters = {}) {
    // The result is one plain XML document rather than a zip package, and the tests read it as
    // DocFormat::Odt all the same. The arguments are passed as automatic, masters, body, since the
    // styles must precede office:body, although the parameters list body second. With no masters
    // the whole office:master-styles element is left out. The table prefix is not declared, so
    // sources with tables declare it themselves.
    return fmt::format(
        R"(<?xml version="1.0" encoding="UTF-8"?>)"
        R"(<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
        R"( xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">)"
        R"(<office:automatic-styles>{}</office:automatic-styles>{}<office:body><office:text>{}</office:text></office:body></office:document>)",
        automatic, masters.empty() ? std::string() : fmt::format("<office:master-styles>{}</office:master-styles>", masters), body);
}

// `attrs` is pasted right behind the closing quote of the style name, so a non-empty value has to
// begin with a space or the tag is malformed.
std::string odt_list(std::string_view style, std::string_view items, std::string_view attrs = {}) {
    return fmt::format(R"(<text:list text:style-name="{}"{}>{}</text:list>)", style, attrs, items);
}

// A list item holds paragraphs, not bare text, hence the inner text:p. Items with a sublist are
// written out by hand in odt_lists.
std::string odt_item(std::string_view text) { return fmt::format("<text:list-item><text:p>{}</text:p></text:list-item>", text); }

// ODT counts list levels from 1 where docx_level counts from 0. Passing `extra` replaces the
// default suffix instead of adding to it, so a caller that wants the dot repeats it. LSection
// leaves it out and its label is "SECTION 1" with no dot.
std::string odt_level(int level, std::string_view format, std::string_view extra = R"( style:num-suffix=".")") {
    return fmt::format(R"(<text:list-level-style-number text:level="{}" style:num-format="{}"{}/>)", level, format, extra);
}

// The lists are those of docx_lists in ODT terms, except that the first starts at 4, not 2.
// odt_list_lines holds the expected labels and has to be changed along with the styles or items
// here.
std::string odt_lists() {
    std::string styles = fmt::format(R"(<text:list-style style:name="LStart">{}</text:list-style>)",
                                     odt_level(1, "1", R"( style:num-suffix="." text:start-value="4")"))
                       + fmt::format(R"(<text:list-style style:name="LAlpha">{}</text:list-style>)", odt_level(1, "a"))
                       + fmt::format(R"(<text:list-style style:name="LRoman">{}</text:list-style>)", odt_level(1, "i"))
                       + fmt::format(R"(<text:list-style style:name="LMulti">{}{}</text:list-style>)", odt_level(1, "1"),
                                     odt_level(2, "1", R"( style:num-suffix="." text:display-levels="2")"))
                       + fmt::format(R"(<text:list-style style:name="LSection">{}</text:list-style>)",
                                     odt_level(1, "1", R"( style:num-prefix="SECTION ")"));
    // The second LAlpha list names the first by its xml:id in text:continue-list, which is what
    // makes "alpha three" c. instead of a. In LMulti the inner text:list names no style and takes
    // the outer one's; level 2 displays two levels, so its items read 1.1. and 1.2.
    std::string body = "<text:p>Intro.</text:p>" + odt_list("LStart", odt_item("four") + odt_item("five"))
                     + odt_list("LAlpha", odt_item("alpha one") + odt_item("alpha two"), R"( xml:id="cont1")")
                     + "<text:p>Interruption.</text:p>" + odt_list("LAlpha", odt_item("alpha three"), R"( text:continue-list="cont1")")
                     + odt_list("LRoman", odt_item("roman one") + odt_item("roman two"))
                     + odt_list("LMulti", "<text:list-item><text:p>top one</text:p><text:list>" + odt_item("sub one")
                                              + odt_item("sub two") + "</text:list></text:list-item>")
                     + odt_list("LSection", odt_item("first section"));
    return fodt(styles, body);
}

std::string odt_caption_frame() {
    // The image is anchored as a character between "Caption" and "Figure 1", inside one paragraph.
    // It leaves no break in the text, which is why the cases look for "CaptionFigure 1: A red box"
    // as one line.
    return fodt({}, fmt::format(R"(<text:p>Before picture.</text:p><text:p><draw:frame draw:name="Frame1" text:anchor-type="paragraph" svg:width="4cm">)"
                                R"(<draw:text-box><text:p>Caption<draw:frame draw:name="Image1" text:anchor-type="as-char" svg:width="3cm" svg:height="2cm">)"
                                R"(<draw:image><office:binary-data>{}</office:binary-data></draw:image></draw:frame>Figure 1: A red box</text:p>)"
                                R"(</draw:text-box></draw:frame>Anchor text.</text:p><text:p>After picture.</text:p>)",
                                base64(tiny_png())));
}

// A picture in a section of a text box, as letter templates hold their logo.
std::string odt_boxed_section_picture() {
    // Frames are nested here: the outer one holds a text box, the box a section, and the section a
    // paragraph with the picture's frame. A reader has to descend through all of them to find the
    // picture, and both floating_pictures and text_boxes are expected among the losses.
    return fmt::format(R"(<draw:frame draw:name="Logo box" text:anchor-type="paragraph" svg:width="4cm"><draw:text-box>)"
                       R"(<text:section text:name="Logo"><text:p>Boxed words</text:p><text:p><draw:frame draw:name="Logo")"
                       R"( text:anchor-type="paragraph" svg:width="3cm" svg:height="2cm"><draw:image><office:binary-data>{}</office:binary-data>)"
                       R"(</draw:image></draw:frame></text:p></text:section></draw:text-box></draw:frame>)",
                       base64(tiny_png()));
}

// A page-anchored frame stands in the body outside any paragraph.
std::string odt_page_frame_picture() {
    auto box = odt_boxed_section_picture();
    // find returns the first match, which is the outer frame; the picture inside keeps its
    // paragraph anchor. 28 is the length of the text searched for, so the two change together. If
    // the outer frame no longer held that text, find would give npos and replace would throw.
    box.replace(box.find(R"(text:anchor-type="paragraph")"), 28, R"(text:anchor-type="page" text:anchor-page-number="1")");
    return fodt({}, box + "<text:p>Body text.</text:p>");
}

std::string odt_header_box_picture() {
    // The box goes in as the third argument, the master styles, so it lies in the page header and
    // not in the body. That is why the cases list only "Body text." as a text line and look for
    // the header's words in the HTML export.
    return fodt({}, "<text:p>Body text.</text:p>",
                R"(<style:master-page style:name="Standard"><style:header><text:p>)" + odt_boxed_section_picture()
                    + "Header words</text:p></style:header></style:master-page>");
}

// A drop cap, a shape with no text and a table inside a table cell.
std::string odt_unshown() {
    // An ODT drop cap is a property of the paragraph style and the text stays whole, unlike the
    // split paragraph of docx_drop_cap. The shape is anchored as a character, so the text around
    // it is expected as the single line "Before shape.After shape." The table prefix declared on
    // the outer table covers the inner one too.
    return fodt(R"(<style:style style:name="PDrop" style:family="paragraph"><style:paragraph-properties>)"
                R"(<style:drop-cap style:lines="2"/></style:paragraph-properties></style:style>)",
                R"(<text:p text:style-name="PDrop">Drop cap paragraph.</text:p>)"
                R"(<text:p>Before shape.<draw:custom-shape draw:name="Oval" svg:width="2cm" svg:height="2cm" text:anchor-type="as-char"/>After shape.</text:p>)"
                R"(<table:table xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><table:table-column/><table:table-row><table:table-cell>)"
                R"(<text:p>Outer cell.</text:p><table:table><table:table-column/><table:table-row><table:table-cell><text:p>Inner cell.</text:p>)"
                R"(</table:table-cell></table:table-row></table:table></table:table-cell></table:table-row></table:table>)");
}

// ---- Notes, sections, fields and pictures other makers write ----

constexpr std::string_view rel_ns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Note text in the very run that holds the reference mark, as some makers write it.
std::string docx_notes_in_mark_run() {
    // A reader that skips the whole run because it holds the mark would lose the note's text.
    // Footnotes and endnotes have separate id ranges, so both can use 1 and the kind of reference
    // decides which part is meant.
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t>Body text.</w:t></w:r><w:r><w:footnoteReference w:id="1"/></w:r>)"
                   R"(<w:r><w:t xml:space="preserve"> More.</w:t></w:r><w:r><w:endnoteReference w:id="1"/></w:r></w:p>)";
    fixture.rels = {{"rIdFoot", "footnotes", "footnotes.xml"}, {"rIdEnd", "endnotes", "endnotes.xml"}};
    fixture.parts = {
        {"word/footnotes.xml", word_part("footnotes", R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/><w:t xml:space="preserve"> Footnote body</w:t></w:r></w:p></w:footnote>)")},
        {"word/endnotes.xml", word_part("endnotes", R"(<w:endnote w:id="1"><w:p><w:r><w:endnoteRef/><w:t xml:space="preserve"> Endnote body</w:t></w:r></w:p></w:endnote>)")}};
    return fixture.bytes();
}

std::string rtf_endnote() {
    // \ftnalt directly after \footnote turns the note into an endnote, and \chftn stands for the
    // automatic mark, once in the body and once in the note. The braces are single because this
    // string does not go through fmt::format.
    return R"({\rtf1\ansi\pard Body text.{\super\chftn}{\footnote\ftnalt\pard\plain{\super\chftn} Endnote body}\par})";
}

// The last section names no header: it shows the one the first section names.
std::string docx_inherited_header() {
    // A section's properties sit in the w:pPr of its last paragraph, except for the last section,
    // whose w:sectPr closes the body. The empty w:sectPr thus belongs to "Second section." The
    // cases expect the header's text exactly once in the HTML export, so it may be neither dropped
    // nor doubled.
    Fixture fixture;
    fixture.body = R"(<w:p><w:pPr><w:sectPr><w:headerReference w:type="default" r:id="rIdHead"/></w:sectPr></w:pPr><w:r><w:t>First section.</w:t></w:r></w:p>)"
                   R"(<w:p><w:r><w:t>Second section.</w:t></w:r></w:p><w:sectPr/>)";
    fixture.rels = {{"rIdHead", "header", "header1.xml"}};
    fixture.parts = {{"word/header1.xml", word_part("hdr", docx_paragraph("Inherited header"))}};
    return fixture.bytes();
}

// A table in the header is no table inside a table.
std::string docx_header_table() {
    // HeaderTableToOdt expects "Header cell" once and no nested_tables among the losses.
    // HeaderToMarkdown takes the same source and expects headers_footers to be named, with only
    // the body line remaining.
    Fixture fixture;
    fixture.body = docx_paragraph("Body text.") + R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdHead"/></w:sectPr>)";
    fixture.rels = {{"rIdHead", "header", "header1.xml"}};
    fixture.parts = {{"word/header1.xml",
                      word_part("hdr", "<w:tbl><w:tblGrid><w:gridCol w:w=\"4000\"/></w:tblGrid><w:tr><w:tc>" + docx_paragraph("Header cell")
                                           + "</w:tc></w:tr></w:tbl><w:p/>")}};
    return fixture.bytes();
}

// The inner table has two cells side by side, so a conversion that flattens it shows whether their
// texts stay apart: the office formats and HTML must give two lines, and Markdown
// "Leftcell<br>Rightcell" inside the outer cell.
std::string odt_nested_cells() {
    return fodt({}, R"(<table:table xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"><table:table-column/><table:table-row><table:table-cell>)"
                    R"(<text:p>Outer cell.</text:p><table:table><table:table-column table:number-columns-repeated="2"/><table:table-row>)"
                    R"(<table:table-cell><text:p>Leftcell</text:p></table:table-cell><table:table-cell><text:p>Rightcell</text:p></table:table-cell>)"
                    R"(</table:table-row></table:table></table:table-cell></table:table-row></table:table><text:p>After table.</text:p>)");
}

// The two digits are padded with a zero because picture data in RTF is read in pairs: 0x0A must be
// written 0a, or every digit after it would shift by one.
std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes)
        out += fmt::format("{:02x}", c);
    return out;
}

// A text box and a floating picture, as LibreOffice writes them.
std::string rtf_shapes() {
    // The braces are doubled because the text goes through fmt::format, and the one lone pair
    // takes the picture's digits. The space before it ends the control word \pichgoal450; without
    // it the first digits of the picture would be read as part of that number. The first shape
    // carries its text in \shptxt, the second its picture in the property pib.
    return fmt::format(R"({{\rtf1\ansi\pard Before box.\par\pard Anchor text.)"
                       R"({{\shp{{\*\shpinst\shpleft0\shptop0\shpright2000\shpbottom1000{{\sp{{\sn shapeType}}{{\sv 202}}}})"
                       R"({{\shptxt\pard Boxed text\par}}}}}}\par\pard Picture anchor.)"
                       R"({{\shp{{\*\shpinst\shpleft0\shptop0\shpright600\shpbottom450{{\sp{{\sn shapeType}}{{\sv 75}}}})"
                       R"({{\sp{{\sn pib}}{{\sv {{\pict\pngblip\picwgoal600\pichgoal450 {}}}}}}}}}}}\par\pard After shapes.\par}})",
                       hex(tiny_png()));
}

std::string rtf_bookmark() {
    // A backslash in RTF text is itself escaped, so \\l is the field switch \l, which names a
    // place in the same document. The cases expect the link as #mark_one and the bookmark under
    // that same name, whatever form the target gives it.
    return R"({\rtf1\ansi\pard{\*\bkmkstart mark_one}Target here{\*\bkmkend mark_one}\par)"
           R"(\pard{\field{\*\fldinst { HYPERLINK \\l "mark_one" }}{\fldrslt{Go to mark}}}\par})";
}

// Links written as fields: with a location, and one whose instruction a
// nested field interrupts.
std::string docx_field_links() {
    // Each lambda below makes one run, since a field is a sequence of runs: begin mark,
    // instruction, separate mark, shown text, end mark.
    auto run = [](std::string_view inner) { return fmt::format("<w:r>{}</w:r>", inner); };
    auto mark = [&](std::string_view type) { return run(fmt::format(R"(<w:fldChar w:fldCharType="{}"/>)", type)); };
    auto instruction = [&](std::string_view text) { return run(fmt::format(R"(<w:instrText xml:space="preserve">{}</w:instrText>)", text)); };
    auto text = [&](std::string_view shown) { return run(fmt::format(R"(<w:t xml:space="preserve">{}</w:t>)", shown)); };
    Fixture fixture;
    fixture.body = "<w:p>" + text("See ") + mark("begin") + instruction(R"( HYPERLINK "https://example.com/page" \l "part" )") + mark("separate")
                 + text("Field link") + mark("end") + text(" here.") + "</w:p>"
                 + "<w:p>" + mark("begin") + instruction(" HYPERLINK ") + mark("begin") + instruction(" QUOTE ") + mark("end")
                 + instruction(R"("https://example.org/other")") + mark("separate") + text("Other link") + mark("end") + "</w:p>";
    return fixture.bytes();
}

// The blip has r:link in place of r:embed, so the package holds no image data and only the address
// can be carried. The RTF case accordingly expects the address as a line of text and
// linked_pictures among the losses.
std::string docx_linked_picture() {
    Fixture fixture;
    fixture.body = docx_paragraph("Before picture.") + fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="762000" cy="571500"/><wp:docPr id="2" name="Picture"/>)"
        R"(<a:graphic xmlns:a="{1}"><a:graphicData uri="{2}"><pic:pic xmlns:pic="{2}"><pic:nvPicPr><pic:cNvPr id="2" name="p"/><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip r:link="rIdLink"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        wp_ns, a_ns, pic_ns) + docx_paragraph("After picture.");
    // The fourth value is set for targets that are addresses outside the package; entries for
    // parts leave it out.
    fixture.rels = {{"rIdLink", "image", "https://example.com/picture.png", true}};
    return fixture.bytes();
}

// That picture is a link itself, as office suites write a page's <a href><img></a>.
std::string docx_picture_link() {
    // The same link is given twice, on wp:docPr and on pic:cNvPr, and still has to come out once.
    // The one on wp:docPr declares the a prefix itself because it stands outside a:graphic, where
    // the prefix is declared again.
    Fixture fixture;
    fixture.body = docx_paragraph("Before picture.") + fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="762000" cy="571500"/><wp:docPr id="2" name="Picture">)"
        R"(<a:hlinkClick xmlns:a="{1}" r:id="rIdSite"/></wp:docPr><a:graphic xmlns:a="{1}"><a:graphicData uri="{2}"><pic:pic xmlns:pic="{2}">)"
        R"(<pic:nvPicPr><pic:cNvPr id="2" name="p"><a:hlinkClick r:id="rIdSite"/></pic:cNvPr><pic:cNvPicPr/></pic:nvPicPr>)"
        R"(<pic:blipFill><a:blip r:link="rIdLink"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        wp_ns, a_ns, pic_ns);
    fixture.rels = {{"rIdLink", "image", "https://example.com/picture.png", true}, {"rIdSite", "hyperlink", "https://example.com/site", true}};
    return fixture.bytes();
}

// Two pictures held in the file, each a link of its own, in runs with
// formatting of their own, as Word writes them.
std::string docx_styled_picture_links() {
    // `id` fills the drawing's id and name, which should differ between drawings, while `link` is
    // the relationship of the picture's own hyperlink. The run properties are there so that the
    // link has to survive beside other formatting.
    auto picture = [](int id, std::string_view link) {
        return fmt::format(
            R"(<w:r><w:rPr><w:noProof/><w:sz w:val="28"/></w:rPr><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="762000" cy="571500"/>)"
            R"(<wp:docPr id="{3}" name="Picture {3}"><a:hlinkClick xmlns:a="{1}" r:id="{4}"/></wp:docPr><a:graphic xmlns:a="{1}">)"
            R"(<a:graphicData uri="{2}"><pic:pic xmlns:pic="{2}"><pic:nvPicPr><pic:cNvPr id="{3}" name="p"/><pic:cNvPicPr/></pic:nvPicPr>)"
            R"(<pic:blipFill><a:blip r:embed="rIdPic"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>)",
            wp_ns, a_ns, pic_ns, id, link);
    };
    Fixture fixture;
    // The two picture runs touch with nothing between them, so links merged across neighbouring
    // runs would show: the case expects two images and each address in a link of its own exactly
    // once.
    fixture.body = docx_paragraph("Before pictures.") + "<w:p>" + picture(2, "rIdSite") + picture(3, "rIdOther") + "</w:p>"
                 + docx_paragraph("After pictures.");
    // Both pictures embed the same rIdPic, so one image part stands behind two places in the text.
    fixture.rels = {{"rIdPic", "image", "media/red.png"},
                    {"rIdSite", "hyperlink", "https://example.com/site", true},
                    {"rIdOther", "hyperlink", "https://example.org/other", true}};
    fixture.parts = {{"word/media/red.png", tiny_png()}};
    return fixture.bytes();
}

// A picture offered twice inside its drawing: a PDF for a platform whose
// namespace (Requires) no reader here knows, and a PNG as the Fallback,
// around the picture or around its blip.
std::string alternate_picture(bool around_blip) {
    // blip, picture and alternate are building blocks that the choice below nests in one of two
    // orders. The pic, ma and mc prefixes they use are declared on a:graphicData, so the pieces
    // are only well-formed there.
    auto blip = [](std::string_view rel) { return fmt::format(R"(<a:blip r:embed="{}"/>)", rel); };
    auto picture = [&](std::string_view fill) {
        return fmt::format(R"(<pic:pic><pic:nvPicPr><pic:cNvPr id="2" name="p"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>{}</pic:blipFill>)"
                           R"(<pic:spPr/></pic:pic>)",
                           fill);
    };
    auto alternate = [](std::string_view choice, std::string_view fallback) {
        return fmt::format(R"(<mc:AlternateContent><mc:Choice Requires="ma">{}</mc:Choice><mc:Fallback>{}</mc:Fallback></mc:AlternateContent>)",
                           choice, fallback);
    };
    // With around_blip there is one picture whose fill offers two blips. Without it there are two
    // complete pictures, one in each branch, of which just one may be read; the cases expect a
    // single image either way.
    const std::string content = around_blip ? picture(alternate(blip("rIdPdf"), blip("rIdPng")))
                                            : alternate(picture(blip("rIdPdf")), picture(blip("rIdPng")));
    Fixture fixture;
    fixture.body = docx_paragraph("Before picture.") + fmt::format(
        R"(<w:p><w:r><w:drawing><wp:inline xmlns:wp="{0}"><wp:extent cx="762000" cy="571500"/><wp:docPr id="2" name="Picture"/>)"
        R"(<a:graphic xmlns:a="{1}"><a:graphicData uri="{2}" xmlns:pic="{2}" xmlns:ma="http://schemas.microsoft.com/office/mac/drawingml/2011/main")"
        R"( xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">{3}</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
        wp_ns, a_ns, pic_ns, content) + docx_paragraph("After picture.");
    // The ids say which branch was taken. Had the PDF been chosen, the image/png type or the
    // \pngblip that the cases look for would be missing from the result.
    fixture.rels = {{"rIdPdf", "image", "media/image1.pdf"}, {"rIdPng", "image", "media/image2.png"}};
    fixture.parts = {{"word/media/image1.pdf", "%PDF-1.4\n%%EOF\n"}, {"word/media/image2.png", tiny_png()}};
    return fixture.bytes();
}
// These wrappers exist because Case::source is a plain pointer to a function without parameters,
// so the flag cannot be passed along.
std::string docx_alternate_picture() { return alternate_picture(false); }
std::string docx_alternate_blip() { return alternate_picture(true); }

// A comment on a few words, not on a point.
std::string docx_comment_range() {
    // The start, the end and the reference are tied together, and to the entry in comments.xml, by
    // the shared id 0. "Comment body" lives only in that other part, so the body line reads
    // "Before ranged words after."
    Fixture fixture;
    fixture.body = R"(<w:p><w:r><w:t xml:space="preserve">Before </w:t></w:r><w:commentRangeStart w:id="0"/><w:r><w:t>ranged words</w:t></w:r>)"
                   R"(<w:commentRangeEnd w:id="0"/><w:r><w:commentReference w:id="0"/></w:r><w:r><w:t xml:space="preserve"> after.</w:t></w:r></w:p>)";
    fixture.rels = {{"rIdComments", "comments", "comments.xml"}};
    fixture.parts = {{"word/comments.xml", word_part("comments", R"(<w:comment w:id="0" w:author="Ann">)" + docx_paragraph("Comment body") + "</w:comment>")}};
    return fixture.bytes();
}

// A linked picture inside a drawing link, as office suites write a page's <a href><img></a>.
std::string odt_picture_link() {
    // In ODT the link is an element around the frame, where DOCX has it inside the drawing's
    // properties. Going to DOCX the wrapper has to become a:hlinkClick.
    return fodt({}, R"(<text:p>Before picture.</text:p><text:p><draw:a xlink:type="simple" xlink:href="https://example.com/site">)"
                    R"(<draw:frame text:anchor-type="as-char" svg:width="2cm" svg:height="1cm"><draw:image xlink:href="https://example.com/picture.png"/>)"
                    R"(</draw:frame></draw:a></text:p>)");
}

// The opening annotation carries the author and the text, while the closing one has only the name,
// so c1 is all that pairs them. The annotation stands in the middle of the paragraph, and its own
// text:p must not leak into the body line.
std::string odt_comment_range() {
    return fodt({}, R"(<text:p>Before <office:annotation office:name="c1" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Ann</dc:creator>)"
                    R"(<text:p>Comment body</text:p></office:annotation>ranged words<office:annotation-end office:name="c1"/> after.</text:p>)");
}

// ---- The cases ----

struct Case {
    // It becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores, as gtest requires.
    std::string name;
    // Rows hold the builder and not its output; the document is built when the case runs.
    std::string (*source)();
    DocFormat from;
    DocFormat to;
    // Lines LibreOffice's text export of the result holds, in this order.
    std::vector<std::string> lines;
    std::size_t pictures = 0;  // images in LibreOffice's HTML export
    // Besides these, the test checks that the other keys in its own list are not named. A key
    // outside that list is not compared at all, so a new one has to be added there as well.
    std::vector<std::string_view> losses;  // keys the save names
    std::vector<std::string> once;  // texts LibreOffice's HTML export of the result holds exactly once
    // For DOCX and ODT this is the body part alone, as main_markup returns it; text in headers,
    // notes or styles cannot be found this way.
    std::vector<std::string> markup;  // what the result's own markup holds exactly once
};

// gtest finds this by its name and argument type and prints the case's name; without it a failure
// would show the struct as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The ending goes on the converted file, and LibreOffice uses file names as one hint when it
// detects a type. Formats without a case of their own are saved as txt.
std::string extension(DocFormat format) {
    switch (format) {
    case DocFormat::Docx: return "docx";
    case DocFormat::Odt: return "odt";
    case DocFormat::Rtf: return "rtf";
    case DocFormat::Html: return "html";
    case DocFormat::Markdown: return "md";
    default: return "txt";
    }
}

// Each entry is the label, a blank and the item's text, as the text export writes them. "Intro."
// is not listed, which is fine because the test skips lines it was not asked for. Only the first
// two entries differ from the DOCX list, since LStart begins at 4.
const std::vector<std::string> odt_list_lines = {"4. four",         "5. five",      "a. alpha one",   "b. alpha two",
                                                 "Interruption.",   "c. alpha three", "i. roman one",  "ii. roman two",
                                                 "1. top one",      "1.1. sub one", "1.2. sub two",   "SECTION 1 first section"};
// The first list starts at 2, as set by the last argument of its docx_level call.
const std::vector<std::string> docx_list_lines = {"2. two",        "3. three",     "a. alpha one",   "b. alpha two",
                                                  "Interruption.", "c. alpha three", "i. roman one", "ii. roman two",
                                                  "1. top one",    "1.1. sub one", "1.2. sub two",  "SECTION 1 first section"};
// The two-level and SECTION items are left out because their labels do not survive in HTML;
// OdtListsToHtml expects list_labels among the losses for that reason.
const std::vector<std::string> html_list_lines = {"4. four",       "5. five",        "a. alpha one", "b. alpha two",
                                                  "Interruption.", "c. alpha three", "i. roman one", "ii. roman two"};

// A row gives its values in the order of Case's fields, and the ones left off at the end are
// empty, so nothing is checked for them. An empty `lines` skips the line comparison, yet
// LibreOffice must still get some text out of the file.
std::vector<Case> cases() {
    // Several Markdown rows rely on `markup` for what they check. PageFramePictureToMarkdown, for
    // one, expects no <img in the HTML export but looks for the picture's data address in the
    // written file itself.
    return {
        {"OdtListsToDocx", odt_lists, DocFormat::Odt, DocFormat::Docx, odt_list_lines, 0, {}},
        {"OdtListsToRtf", odt_lists, DocFormat::Odt, DocFormat::Rtf, odt_list_lines, 0, {}},
        {"OdtListsToHtml", odt_lists, DocFormat::Odt, DocFormat::Html, html_list_lines, 0, {"list_labels"}},
        {"DocxListsToOdt", docx_lists, DocFormat::Docx, DocFormat::Odt, docx_list_lines, 0, {}},
        {"DocxListsToRtf", docx_lists, DocFormat::Docx, DocFormat::Rtf, docx_list_lines, 0, {}},
        {"TextBoxPictureToOdt", docx_text_box_picture, DocFormat::Docx, DocFormat::Odt,
         {"Before picture.", "Anchor text.", "Figure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"TextBoxPictureToHtml", docx_text_box_picture, DocFormat::Docx, DocFormat::Html,
         {"Before picture.", "Anchor text.", "Figure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"TextBoxPictureToRtf", docx_text_box_picture, DocFormat::Docx, DocFormat::Rtf,
         {"Before picture.", "Anchor text.", "Figure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"TextBoxParagraphsToOdt", docx_text_box_paragraphs, DocFormat::Docx, DocFormat::Odt,
         {"Body before box.", "2017", "Using boxes", "Body after box."}, 0, {"text_boxes"}},
        {"TextBoxParagraphsToRtf", docx_text_box_paragraphs, DocFormat::Docx, DocFormat::Rtf,
         {"Body before box.", "2017", "Using boxes", "Body after box."}, 0, {"text_boxes"}},
        {"VmlPictureToOdt", docx_vml_picture, DocFormat::Docx, DocFormat::Odt, {"Before picture.", "After picture."}, 1, {}},
        {"VmlPictureToHtml", docx_vml_picture, DocFormat::Docx, DocFormat::Html, {"Before picture.", "After picture."}, 1, {}},
        {"CaptionFrameToDocx", odt_caption_frame, DocFormat::Odt, DocFormat::Docx,
         {"Before picture.", "Anchor text.", "CaptionFigure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"CaptionFrameToRtf", odt_caption_frame, DocFormat::Odt, DocFormat::Rtf,
         {"Before picture.", "Anchor text.", "CaptionFigure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"CaptionFrameToHtml", odt_caption_frame, DocFormat::Odt, DocFormat::Html,
         {"Before picture.", "Anchor text.", "CaptionFigure 1: A red box", "After picture."}, 1, {"text_boxes"}},
        {"PageFramePictureToDocx", odt_page_frame_picture, DocFormat::Odt, DocFormat::Docx, {"Boxed words", "Body text."}, 1,
         {"floating_pictures", "text_boxes"}},
        {"PageFramePictureToRtf", odt_page_frame_picture, DocFormat::Odt, DocFormat::Rtf, {"Boxed words", "Body text."}, 1,
         {"floating_pictures", "text_boxes"}},
        {"PageFramePictureToHtml", odt_page_frame_picture, DocFormat::Odt, DocFormat::Html, {"Boxed words", "Body text."}, 1,
         {"floating_pictures", "text_boxes"}},
        {"PageFramePictureToMarkdown", odt_page_frame_picture, DocFormat::Odt, DocFormat::Markdown, {}, 0,
         {"floating_pictures", "text_boxes"}, {}, {"Boxed words", "![](data:image/png;base64,", "Body text."}},
        {"HeaderBoxPictureToDocx", odt_header_box_picture, DocFormat::Odt, DocFormat::Docx, {"Body text."}, 1,
         {"floating_pictures", "text_boxes"}, {"Header words", "Boxed words"}},
        {"HeaderBoxPictureToRtf", odt_header_box_picture, DocFormat::Odt, DocFormat::Rtf, {"Body text."}, 1,
         {"floating_pictures", "text_boxes"}, {"Header words", "Boxed words"}},
        {"DropCapToOdt", docx_drop_cap, DocFormat::Docx, DocFormat::Odt, {"Opening.", "Drop cap paragraph.", "Closing."}, 0, {"drop_caps"}},
        {"ShapeToOdt", docx_shape, DocFormat::Docx, DocFormat::Odt, {"Before shape.", "After shape."}, 0, {"drawing_shapes"}},
        {"NestedTableToHtml", docx_nested_table, DocFormat::Docx, DocFormat::Html,
         {"Before table.", "Outer cell.", "Inner cell.", "After table."}, 0, {}},
        {"OdtDropCapShapeNestedTableToRtf", odt_unshown, DocFormat::Odt, DocFormat::Rtf,
         {"Drop cap paragraph.", "Before shape.After shape.", "Outer cell.", "Inner cell."}, 0,
         {"drop_caps", "drawing_shapes"}},
        {"DropCapToHtml", docx_drop_cap, DocFormat::Docx, DocFormat::Html, {"Opening.", "Drop cap paragraph.", "Closing."}, 0, {"drop_caps"}},
        {"NoteTextInMarkRunToOdt", docx_notes_in_mark_run, DocFormat::Docx, DocFormat::Odt, {}, 0, {}, {"Footnote body", "Endnote body"}},
        {"NoteTextInMarkRunToRtf", docx_notes_in_mark_run, DocFormat::Docx, DocFormat::Rtf, {}, 0, {}, {"Footnote body", "Endnote body"}},
        {"NoteTextInMarkRunToHtml", docx_notes_in_mark_run, DocFormat::Docx, DocFormat::Html, {}, 0, {}, {"Footnote body", "Endnote body"}},
        {"RtfEndnoteToOdt", rtf_endnote, DocFormat::Rtf, DocFormat::Odt, {}, 0, {}, {"Endnote body"}},
        {"InheritedHeaderToOdt", docx_inherited_header, DocFormat::Docx, DocFormat::Odt, {"First section.", "Second section."}, 0, {}, {"Inherited header"}},
        {"InheritedHeaderToRtf", docx_inherited_header, DocFormat::Docx, DocFormat::Rtf, {"First section.", "Second section."}, 0, {}, {"Inherited header"}},
        {"HeaderTableToOdt", docx_header_table, DocFormat::Docx, DocFormat::Odt, {"Body text."}, 0, {}, {"Header cell"}},
        {"HeaderToMarkdown", docx_header_table, DocFormat::Docx, DocFormat::Markdown, {"Body text."}, 0, {"headers_footers"}},
        {"NestedCellsToDocx", odt_nested_cells, DocFormat::Odt, DocFormat::Docx, {"Outer cell.", "Leftcell", "Rightcell", "After table."}, 0, {}},
        {"NestedCellsToRtf", odt_nested_cells, DocFormat::Odt, DocFormat::Rtf, {"Outer cell.", "Leftcell", "Rightcell", "After table."}, 0, {}},
        {"NestedCellsToHtml", odt_nested_cells, DocFormat::Odt, DocFormat::Html, {"Outer cell.", "Leftcell", "Rightcell", "After table."}, 0, {}},
        {"NestedCellsToMarkdown", odt_nested_cells, DocFormat::Odt, DocFormat::Markdown, {}, 0, {"nested_tables"}, {}, {"Leftcell<br>Rightcell"}},
        {"RtfShapesToDocx", rtf_shapes, DocFormat::Rtf, DocFormat::Docx, {"Before box.", "Anchor text.", "Boxed text", "Picture anchor.", "After shapes."}, 1, {"text_boxes"}, {"Boxed text"}},
        {"RtfShapesToOdt", rtf_shapes, DocFormat::Rtf, DocFormat::Odt, {"Before box.", "Anchor text.", "Boxed text", "Picture anchor.", "After shapes."}, 1, {"text_boxes"}, {"Boxed text"}},
        {"RtfShapesToHtml", rtf_shapes, DocFormat::Rtf, DocFormat::Html, {"Before box.", "Anchor text.", "Boxed text", "Picture anchor.", "After shapes."}, 1, {"text_boxes"}, {"Boxed text"}},
        {"RtfBookmarkToDocx", rtf_bookmark, DocFormat::Rtf, DocFormat::Docx, {"Target here", "Go to mark"}, 0, {}, {R"(href="#mark_one")"}, {R"(w:name="mark_one")"}},
        {"RtfBookmarkToOdt", rtf_bookmark, DocFormat::Rtf, DocFormat::Odt, {"Target here", "Go to mark"}, 0, {}, {R"(href="#mark_one")"},
         {R"(<text:bookmark-start text:name="mark_one"/>Target here<text:bookmark-end text:name="mark_one"/>)"}},
        {"RtfBookmarkToHtml", rtf_bookmark, DocFormat::Rtf, DocFormat::Html, {"Target here", "Go to mark"}, 0, {}, {R"(href="#mark_one")"}, {R"(id="mark_one")"}},
        {"FieldLinksToOdt", docx_field_links, DocFormat::Docx, DocFormat::Odt, {"See Field link here.", "Other link"}, 0, {},
         {"https://example.com/page#part", "https://example.org/other"}},
        {"FieldLinksToRtf", docx_field_links, DocFormat::Docx, DocFormat::Rtf, {"See Field link here.", "Other link"}, 0, {},
         {"https://example.com/page#part", "https://example.org/other"}},
        {"FieldLinksToHtml", docx_field_links, DocFormat::Docx, DocFormat::Html, {"See Field link here.", "Other link"}, 0, {},
         {"https://example.com/page#part", "https://example.org/other"}},
        {"FieldLinksToMarkdown", docx_field_links, DocFormat::Docx, DocFormat::Markdown, {}, 0, {},
         {"https://example.com/page#part", "https://example.org/other"}},
        {"CommentRangeToOdt", docx_comment_range, DocFormat::Docx, DocFormat::Odt, {"Before ranged words after."}, 0, {}, {"Comment body"},
         {"<office:annotation ", "ranged words<office:annotation-end "}},
        {"OdtCommentRangeToDocx", odt_comment_range, DocFormat::Odt, DocFormat::Docx, {"Before ranged words after."}, 0, {}, {"Comment body"},
         {R"(<w:commentRangeStart w:id="0"/><w:r><w:t>ranged words</w:t></w:r><w:commentRangeEnd w:id="0"/>)", "<w:commentReference "}},
        {"OdtCommentRangeToRtf", odt_comment_range, DocFormat::Odt, DocFormat::Rtf, {"Before ranged words after."}, 0, {}, {"Comment body"},
         {R"({\*\atrfstart c1}ranged words{\*\atrfend c1})", "\\chatn"}},
        // A picture linked to stays linked where the target links pictures; RTF names it by its address.
        {"LinkedPictureToOdt", docx_linked_picture, DocFormat::Docx, DocFormat::Odt, {"Before picture.", "After picture."}, 1, {}, {},
         {R"(xlink:href="https://example.com/picture.png")"}},
        {"LinkedPictureToHtml", docx_linked_picture, DocFormat::Docx, DocFormat::Html, {"Before picture.", "After picture."}, 1, {}, {},
         {R"(src="https://example.com/picture.png")"}},
        {"LinkedPictureToMarkdown", docx_linked_picture, DocFormat::Docx, DocFormat::Markdown, {"Before picture.", "After picture."}, 0, {},
         {}, {"![](https://example.com/picture.png)"}},
        {"LinkedPictureToRtf", docx_linked_picture, DocFormat::Docx, DocFormat::Rtf,
         {"Before picture.", "https://example.com/picture.png", "After picture."}, 0, {"linked_pictures"}},
        // The link on a picture (a:hlinkClick) is kept in every target, on the picture or its address.
        {"PictureLinkToOdt", docx_picture_link, DocFormat::Docx, DocFormat::Odt, {"Before picture."}, 1, {}, {R"(<a href="https://example.com/site">)"}},
        {"PictureLinkToHtml", docx_picture_link, DocFormat::Docx, DocFormat::Html, {"Before picture."}, 1, {}, {R"(<a href="https://example.com/site">)"}},
        {"PictureLinkToRtf", docx_picture_link, DocFormat::Docx, DocFormat::Rtf, {"https://example.com/picture.png"}, 0, {"linked_pictures"},
         {R"(<a href="https://example.com/site">)"}},
        {"StyledPictureLinksToOdt", docx_styled_picture_links, DocFormat::Docx, DocFormat::Odt, {"Before pictures.", "After pictures."}, 2,
         {}, {R"(<a href="https://example.com/site">)", R"(<a href="https://example.org/other">)"}},
        // Of a picture offered in two forms the Fallback is read, since no Choice's namespace is known.
        {"AlternatePictureToOdt", docx_alternate_picture, DocFormat::Docx, DocFormat::Odt, {"Before picture.", "After picture."}, 1, {}, {},
         {R"(draw:mime-type="image/png")"}},
        {"AlternateBlipToOdt", docx_alternate_blip, DocFormat::Docx, DocFormat::Odt, {"Before picture.", "After picture."}, 1, {}, {},
         {R"(draw:mime-type="image/png")"}},
        {"AlternatePictureToRtf", docx_alternate_picture, DocFormat::Docx, DocFormat::Rtf, {"Before picture.", "After picture."}, 1, {}, {},
         {R"(\pngblip)"}},
        {"OdtPictureLinkToDocx", odt_picture_link, DocFormat::Odt, DocFormat::Docx, {"Before picture."}, 1, {},
         {R"(<a href="https://example.com/site"> <img)"}, {"<a:hlinkClick "}},
        {"PictureLinkToMarkdown", docx_picture_link, DocFormat::Docx, DocFormat::Markdown, {}, 0, {}, {},
         {"[![](https://example.com/picture.png)](https://example.com/site)"}},
    };
}

// The text lines of a file as LibreOffice exports it, blanks trimmed, empty ones left out.
std::vector<std::string> office_lines(const fs::path& dir, const fs::path& file) {
    // An empty result stands for a failed conversion as well as for a file without text, and the
    // test treats both as a failure. The text goes to a folder of its own, apart from the HTML
    // export.
    auto out = test_support::soffice_convert(dir, file, "txt:Text (encoded):UTF8", "txt", dir / "text");
    if (!out)
        return {};
    std::vector<std::string> lines;
    std::istringstream in(test_support::read_file(*out));
    for (std::string line; std::getline(in, line);) {
        // A byte order mark at the start of the export would otherwise stick to the first line and
        // make it differ from the expected text.
        if (line.starts_with("\xEF\xBB\xBF"))
            line.erase(0, 3);
        // std::getline leaves a \r from Windows line ends, so it is trimmed with the blanks. For
        // "\t1. one " first is 1 and last is 6, so six characters are kept: "1. one". A line of
        // nothing but blanks has no first and is dropped.
        auto first = line.find_first_not_of(" \t\r");
        auto last = line.find_last_not_of(" \t\r");
        if (first != std::string::npos)
            lines.push_back(line.substr(first, last - first + 1));
    }
    return lines;
}

// LibreOffice's HTML export, each stretch of white space one space: it wraps long lines.
std::string office_html(const fs::path& dir, const fs::path& file) {
    auto out = test_support::soffice_convert(dir, file, "html", "html", dir / "html");
    std::string html;
    // A failed conversion is read as an empty string, so every count made on the result is 0 and
    // any expected text or picture fails.
    for (char c : out ? test_support::read_file(*out) : std::string()) {
        // "Footnote\n  body" becomes "Footnote body", so an expected text is found even where the
        // export broke the line. White space at the very start is dropped.
        bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!blank)
            html += c;
        else if (!html.empty() && html.back() != ' ')
            html += ' ';
    }
    return html;
}

// The part of a written file its body is in.
std::string main_markup(const Bytes& written, DocFormat format) {
    // HTML, RTF and Markdown are a single text and are returned whole. DOCX and ODT are zip
    // packages whose raw bytes are compressed, so their body part has to be unpacked before it can
    // be searched.
    std::string bytes(reinterpret_cast<const char*>(written.data()), written.size());
    if (format != DocFormat::Docx && format != DocFormat::Odt)
        return bytes;
    auto package = core::document::package::Package::open(std::span(written.data(), written.size()));
    // An unreadable package gives empty markup, which any expected text then fails to match once.
    if (!package)
        return {};
    auto part = package->read(format == DocFormat::Docx ? "word/document.xml" : "content.xml");
    // There are two things to check before the text can be used: whether the read succeeded and
    // whether it holds anything. The text is copied into a string because part and package both
    // end with this function.
    return part && *part ? std::string(**part) : std::string();
}

std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    // The search resumes one character after the last match, so overlapping matches count: "aa"
    // occurs twice in "aaa". `part` should not be empty, as that matches at every position and at
    // the end, giving 3 for "ab".
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

class Carried : public testing::TestWithParam<Case> {
protected:
    // This runs once, before the first case, since read and write need the formats installed.
    static void SetUpTestSuite() { install_formats(); }
    // gtest makes a new fixture object for each case, so every conversion has its own directory
    // and the fixed name "converted" cannot collide with that of another case.
    test_support::TempDir m_dir;
};

// The source is read, written in the target format and handed to LibreOffice, whose text export is
// checked for lines and order and whose HTML export for pictures and single occurrences. Then the
// written file's own markup and the reported losses are compared.
TEST_P(Carried, LibreOfficeFindsWhatTheSourceShows) {
    const Case& c = GetParam();
    auto source = c.source();
    auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), c.from);
    // ASSERT ends the test here, which the code below depends on: it dereferences document, and
    // later written, without checking again.
    ASSERT_TRUE(document) << document.error().text();
    auto written = write(*document, c.to);
    ASSERT_TRUE(written) << written.error().text();
    auto path = m_dir.path() / ("converted." + extension(c.to));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LibreOffice opens it. Binary mode keeps line ends and packed bytes as they are.
    std::ofstream(path, std::ios::binary) << std::string(reinterpret_cast<const char*>(written->data()), written->size());

    auto lines = office_lines(m_dir.path(), path);
    // This holds for cases without expected lines too; otherwise a file LibreOffice cannot open
    // could pass as having no text, no pictures and nothing to compare.
    ASSERT_FALSE(lines.empty()) << "LibreOffice could not open the " << extension(c.to);
    // `at` is the index just behind the last line found, so each search covers only what follows
    // it. A match at index 0 sets it to 1, and a line that appears too early is reported as
    // missing.
    std::size_t at = 0;
    for (const auto& wanted : c.lines) {
        auto found = std::find(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(), wanted);
        EXPECT_NE(found, lines.end()) << "missing or out of order: \"" << wanted << "\" in\n" << fmt::format("{}", fmt::join(lines, "\n"));
        // After a miss the position stays where it was, so one lost line gives one failure and the
        // lines behind it are still looked for.
        if (found != lines.end())
            at = static_cast<std::size_t>(found - lines.begin()) + 1;
    }
    auto html = office_html(m_dir.path(), path);
    // The count must be exact, which catches a picture written twice, say in its box and again in
    // the text, as well as one that was lost.
    EXPECT_EQ(occurrences(html, "<img"), c.pictures);
    for (const auto& text : c.once)
        EXPECT_EQ(occurrences(html, text), 1u) << text << " in\n" << html;
    auto markup = main_markup(*written, c.to);
    for (const auto& text : c.markup)
        EXPECT_EQ(occurrences(markup, text), 1u) << text << " in\n" << markup;

    // The kinds these conversions may lose are named exactly when lost.
    auto losses = losses_as(*document, c.to);
    // Every key here is checked in every case, so a loss that is reported without cause fails just
    // like one that goes unreported.
    for (std::string_view key : {"list_labels", "drop_caps", "drawing_shapes", "nested_tables", "linked_pictures", "headers_footers",
                                 "floating_pictures", "text_boxes"}) {
        // The losses are worked out from the document as read and the target format, not from the
        // written file.
        bool named = std::ranges::any_of(losses.entries(), [&](const Losses::Entry& e) { return e.kind->key == key; });
        EXPECT_EQ(named, std::ranges::find(c.losses, key) != c.losses.end()) << key;
    }
}

// The generator uses the case's name in place of gtest's running number, so a single conversion
// can be selected by name.
INSTANTIATE_TEST_SUITE_P(Conversions, Carried, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Saved again in its own format, a document with text boxes, drop caps, VML
// pictures, shapes and nested tables writes each once, where it stood, and
// loses none of them.
TEST(CarriedSameFormat, DocxWritesTextBoxesDropCapsAndVmlPicturesOnce) {
    // These tests do not use the Carried fixture, so each installs the formats itself and can be
    // run alone.
    install_formats();
    // The names share one function type, so the braced list gives plain pointers that are called
    // one after the other. A failing ASSERT in the loop ends the whole test, and the sources after
    // it are not tried.
    for (auto* make : {docx_text_box_picture, docx_text_box_paragraphs, docx_vml_picture, docx_drop_cap, docx_shape, docx_nested_table,
                       docx_notes_in_mark_run, docx_inherited_header, docx_field_links, docx_linked_picture, docx_comment_range,
                       docx_alternate_picture}) {
        auto source = make();
        auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), DocFormat::Docx);
        ASSERT_TRUE(document);
        auto written = write(*document, DocFormat::Docx);
        ASSERT_TRUE(written);
        auto again = read(std::span(written->data(), written->size()), DocFormat::Docx);
        ASSERT_TRUE(again);
        // The comparison is between the first and the second reading. A box written both as its
        // kept markup and as body paragraphs would double its text here, and the paragraph and
        // image counts below guard against the same thing.
        EXPECT_EQ(again->plain_text(), document->plain_text());
        EXPECT_EQ(again->images.size(), document->images.size());
        EXPECT_EQ(again->body_paragraphs().size(), document->body_paragraphs().size());
        auto losses = losses_as(*document, DocFormat::Docx);
        // The three kinds are compared by address, so their names can be printed when one of them
        // is reported as lost.
        for (const auto* kind : {&docx::drop_caps, &docx::drawing_shapes, &docx::nested_tables})
            EXPECT_FALSE(losses.has(*kind)) << kind->key;
    }
}

// A drop cap that ends a table cell opens nothing in the next cell.
TEST(CarriedDropCap, StaysInItsStory) {
    // The letter of a DOCX drop cap belongs to the paragraph after it, but here its cell ends
    // first. If it were carried on, the neighbouring cell would read "DNext cell.", or the text
    // behind the table "DAfter table."
    install_formats();
    Fixture fixture;
    fixture.body = R"(<w:tbl><w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid><w:tr><w:tc>)"
                   R"(<w:p><w:pPr><w:framePr w:dropCap="drop" w:lines="2"/></w:pPr><w:r><w:t>D</w:t></w:r></w:p></w:tc>)"
                   R"(<w:tc>)" + docx_paragraph("Next cell.") + "</w:tc></w:tr></w:tbl>" + docx_paragraph("After table.");
    auto source = fixture.bytes();
    auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), DocFormat::Docx);
    ASSERT_TRUE(document);
    // std::get and at throw if the block is not a table or the cell is missing, so a wrong
    // structure fails the test rather than being read past its end.
    const auto& table = std::get<Table>(document->blocks.at(0));
    EXPECT_EQ(table.rows.at(0).cells.at(1).text(), "Next cell.");
    EXPECT_EQ(std::get<Paragraph>(document->blocks.at(1)).text(), "After table.");
}

TEST(CarriedSameFormat, OdtKeepsDropCapsShapesAndNestedTables) {
    install_formats();
    auto source = odt_unshown();
    auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), DocFormat::Odt);
    ASSERT_TRUE(document);
    // Nothing is written here: losses_as is asked what a save to ODT would lose. The same source
    // does report drop_caps and drawing_shapes when the target is RTF.
    auto losses = losses_as(*document, DocFormat::Odt);
    for (const auto* kind : {&docx::drop_caps, &docx::drawing_shapes, &docx::nested_tables})
        EXPECT_FALSE(losses.has(*kind)) << kind->key;
}

TEST(CarriedSameFormat, OdtWritesFramedPicturesOnce) {
    install_formats();
    // Between them the sources place the framed picture in a paragraph's frame, in a page-anchored
    // frame outside any paragraph, and in a box in the page header.
    for (auto* make : {odt_caption_frame, odt_page_frame_picture, odt_header_box_picture}) {
        auto source = make();
        auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), DocFormat::Odt);
        ASSERT_TRUE(document);
        // Each source holds one picture, so a count of 2 would mean it was taken up twice, for
        // example from the frame and from the box's content. After the round trip the count has to
        // be 1 again.
        EXPECT_EQ(document->images.size(), 1u);
        auto written = write(*document, DocFormat::Odt);
        ASSERT_TRUE(written);
        auto again = read(std::span(written->data(), written->size()), DocFormat::Odt);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->plain_text(), document->plain_text());
        EXPECT_EQ(again->images.size(), 1u);
    }
}

// A box's paragraph the user edits is written with the edit in its own
// format too: the box's kept markup holds only the text as read.
TEST(CarriedSameFormat, AnEditedBoxParagraphKeepsTheEdit) {
    install_formats();
    // This small struct hides the larger Case of the parameterised tests within this function; it
    // only pairs a source with its format.
    struct Case {
        std::string (*make)();
        DocFormat format;
    };
    for (const auto& [make, format] : {Case{docx_text_box_paragraphs, DocFormat::Docx}, Case{odt_caption_frame, DocFormat::Odt}}) {
        auto source = make();
        auto document = read(std::span(reinterpret_cast<const std::byte*>(source.data()), source.size()), format);
        ASSERT_TRUE(document);
        // The search finds the first top-level paragraph that was copied out of a box and still
        // counts as unedited for this format. In the DOCX source that should be a paragraph of the
        // box, not one of the body paragraphs around it.
        auto copy = std::ranges::find_if(document->blocks, [&](const Block& block) {
            const auto* paragraph = std::get_if<Paragraph>(&block);
            return paragraph && package::is_unedited_copy(*paragraph, format);
        });
        // Without this check the line below would dereference the end iterator if reading no
        // longer produced such copies.
        ASSERT_NE(copy, document->blocks.end()) << format_name(format);
        // Only the runs are replaced; the paragraph keeps its place and whatever else it holds, as
        // it would after typing over its text. The writer has to notice the change and not fall
        // back on the kept markup.
        std::get<Paragraph>(*copy).runs = {Run::plain("Typed over the box")};
        auto written = write(*document, format);
        ASSERT_TRUE(written);
        auto again = read(std::span(written->data(), written->size()), format);
        ASSERT_TRUE(again);
        EXPECT_NE(again->plain_text().find("Typed over the box"), std::string::npos) << format_name(format);
    }
}

} // namespace

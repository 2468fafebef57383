// A package in Strict's vocabulary reads as its Transitional twin does, and
// what a save adds to it speaks Strict.
#include <gtest/gtest.h>

#include "core/docx/docx.hpp"
#include "core/docx/outline.hpp"
#include "docx_fixture.hpp"
#include "office_fixture.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/strict_package.hpp"

namespace core::document::docx {
namespace {

using testing_fixture::as_bytes;
using testing_fixture::entry;
using testing_fixture::Fixture;
using testing_fixture::word_part;

// The main namespace of Strict word processing parts. Finding it in the converted package shows
// that the conversion took place.
constexpr std::string_view strict_word = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// One thing of every part the reader finds by relationship type.
Fixture every_part() {
    // The two theme fonts differ so that a reading reveals which one was picked. The default style
    // asks for the minor font, so the text must be set in Georgia; Impact would mean that the
    // major font was taken.
    const std::string theme =
        R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="T"><a:themeElements>)"
        R"(<a:fontScheme name="F"><a:majorFont><a:latin typeface="Impact"/></a:majorFont>)"
        R"(<a:minorFont><a:latin typeface="Georgia"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>)";
    // The pieces hang together by id: the r:id values in the body match the rels, list items use
    // numId 1, which leads to abstract definition 0, and the notes and the comment are referenced
    // by the ids in their parts. The rels carry short type names, which the second test compares
    // against. Settings contribute two visible effects: separate even pages, and endnotes marked
    // "I" through upperRoman.
    return Fixture{
        .body = R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>)"
                R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item one</w:t></w:r></w:p>)"
                R"(<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr></w:pPr><w:r><w:t>item two</w:t></w:r></w:p>)"
                R"(<w:p><w:commentRangeStart w:id="0"/><w:r><w:t>noted</w:t></w:r><w:commentRangeEnd w:id="0"/>)"
                R"(<w:r><w:commentReference w:id="0"/></w:r><w:r><w:footnoteReference w:id="1"/></w:r>)"
                R"(<w:r><w:endnoteReference w:id="1"/></w:r></w:p>)"
                R"(<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:headerReference w:type="even" r:id="rIdE"/>)"
                R"(<w:footerReference w:type="default" r:id="rIdF"/></w:sectPr>)",
        .rels = {{"rIdS", "styles", "styles.xml"},
                 {"rIdN", "numbering", "numbering.xml"},
                 {"rIdFn", "footnotes", "footnotes.xml"},
                 {"rIdEn", "endnotes", "endnotes.xml"},
                 {"rIdC", "comments", "comments.xml"},
                 {"rIdH", "header", "header1.xml"},
                 {"rIdE", "header", "header2.xml"},
                 {"rIdF", "footer", "footer1.xml"},
                 {"rIdSe", "settings", "settings.xml"},
                 {"rIdT", "theme", "theme/theme1.xml"},
                 {"rIdFt", "fontTable", "fontTable.xml"}},
        .parts = {
            {"word/styles.xml",
             word_part("styles", R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:asciiTheme="minorHAnsi" w:hAnsiTheme="minorHAnsi"/>)"
                                 R"(</w:rPr></w:rPrDefault></w:docDefaults>)"
                                 R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/>)"
                                 R"(<w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/></w:rPr></w:style>)")},
            {"word/numbering.xml",
             word_part("numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:start w:val="1"/>)"
                                    R"(<w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/></w:lvl></w:abstractNum>)"
                                    R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)")},
            {"word/footnotes.xml",
             word_part("footnotes", R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>a footnote</w:t></w:r></w:p></w:footnote>)")},
            {"word/endnotes.xml",
             word_part("endnotes", R"(<w:endnote w:id="1"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t>an endnote</w:t></w:r></w:p></w:endnote>)")},
            {"word/comments.xml",
             word_part("comments", R"(<w:comment w:id="0" w:author="Ann"><w:p><w:r><w:t>a comment</w:t></w:r></w:p></w:comment>)")},
            {"word/header1.xml", word_part("hdr", "<w:p><w:r><w:t>odd header</w:t></w:r></w:p>")},
            {"word/header2.xml", word_part("hdr", "<w:p><w:r><w:t>even header</w:t></w:r></w:p>")},
            {"word/footer1.xml", word_part("ftr", "<w:p><w:r><w:t>a footer</w:t></w:r></w:p>")},
            {"word/settings.xml",
             word_part("settings", R"(<w:evenAndOddHeaders/><w:endnotePr><w:numFmt w:val="upperRoman"/></w:endnotePr>)")},
            {"word/theme/theme1.xml", theme},
            {"word/fontTable.xml", word_part("fonts", R"(<w:font w:name="Georgia"><w:family w:val="roman"/></w:font>)")},
        }};
}

// What a reader makes of a package, as far as a test can see it.
std::string seen(const Document& document) {
    // The outline is the base, and the lines added below cover endnotes, even pages, fonts in use
    // and the font table. Comparing two documents through one string keeps a mismatch readable in
    // the test output.
    std::string out = outline(document);
    for (const auto& endnote : document.endnotes)
        for (const Paragraph& paragraph : endnote.paragraphs)
            out += "endnote " + endnote.mark + " " + paragraph.text() + "\n";
    out += document.section.even ? "even pages differ\n" : "one band for all pages\n";
    // Blocks that are not paragraphs, and paragraphs without a font, add no line. The name
    // reported comes from the theme by way of the default style, so this line depends on both
    // parts having been found.
    for (const Block& block : document.blocks)
        if (const auto* paragraph = std::get_if<Paragraph>(&block); paragraph && paragraph->format.look->font)
            out += "set in " + *paragraph->format.look->font->name() + "\n";
    // This records whether a family was read, not which one it is.
    for (const FontEntry& font : document.fonts)
        out += "font " + font.name + (font.family ? " of a family" : "") + "\n";
    return out;
}

TEST(DocxStrict, ReadsAsItsTransitionalTwin) {
    const std::string transitional = every_part().bytes();
    const std::string strict = test_support::strict_package(transitional);
    // If the conversion changed nothing, both readings would come from the same kind of package
    // and their equality would prove nothing.
    ASSERT_NE(entry(strict, "word/document.xml").find(strict_word), std::string::npos);
    auto plain = read(as_bytes(transitional));
    auto twin = read(as_bytes(strict));
    ASSERT_TRUE(plain) << plain.error().text();
    ASSERT_TRUE(twin) << twin.error().text();
    // The Transitional reading sets the expectation. It is first checked for a trace of the parts,
    // since two readings that both missed a part would also be equal.
    const std::string expected = seen(*plain);
    // Every part counts: the twin is compared with a reading that found them all.
    for (std::string_view shown : {"numbered list", "item two", "a footnote", "endnote I an endnote", "a comment", "odd header", "even header",
                                   "a footer", "endnote I", "even pages differ", "set in Georgia", "font Georgia of a family"})
        EXPECT_NE(expected.find(shown), std::string::npos) << shown << "\n" << expected;
    EXPECT_EQ(seen(*twin), expected);
}

// Takes the footer and the numbering away, converts the package to Strict, then makes edits that
// need both again. What the save creates must use Strict names, and a second read must find it.
TEST(DocxStrict, WhatASaveAddsSpeaksStrict) {
    Fixture fixture = every_part();
    // No footer and no numbering part: the save adds both.
    std::erase_if(fixture.rels, [](const auto& rel) { return rel.type == "footer" || rel.type == "numbering"; });
    // The numbering part itself is removed, while word/footer1.xml stays in the package with no
    // relationship leading to it. The two list paragraphs in the body still name numId 1.
    std::erase_if(fixture.parts, [](const auto& part) { return part.first == "word/numbering.xml"; });
    // This text must match the reference in every_part() exactly. If it is not found, the erase
    // below gets npos as its position and throws std::out_of_range. The reference has to go
    // because its relationship rIdF is gone as well.
    const std::string body_end = R"(<w:footerReference w:type="default" r:id="rIdF"/>)";
    fixture.body.erase(fixture.body.find(body_end), body_end.size());
    // The conversion works on finished bytes, so it comes after the changes to the fixture.
    const std::string strict = test_support::strict_package(fixture.bytes());
    auto document = read(as_bytes(strict));
    ASSERT_TRUE(document) << document.error().text();
    document->section.bands.footer = {Paragraph::plain("new footer")};
    Paragraph listed = Paragraph::plain("listed");
    // A numbered item at level 0 needs a definition to point at, which makes the save create a
    // numbering part.
    listed.format.list = ListItem{ListKind::Numbered, 0};
    document->blocks.push_back(std::move(listed));
    auto written = write(*document);
    ASSERT_TRUE(written) << written.error().text();
    const std::string saved = testing_fixture::as_text(*written);

    const std::string rels = entry(saved, "word/_rels/document.xml.rels");
    // The search string includes "officeDocument" because a relationships part keeps its own
    // namespace under schemas.openxmlformats.org/package in Strict too. A search for the host
    // alone would fail on a correct file.
    EXPECT_EQ(rels.find("schemas.openxmlformats.org/officeDocument"), std::string::npos) << rels;
    // The absence of Transitional types would also hold if no footer had been added, so the Strict
    // footer type is looked for as well.
    EXPECT_NE(rels.find("http://purl.oclc.org/ooxml/officeDocument/relationships/footer"), std::string::npos) << rels;
    for (const auto& stored : test_support::stored_entries(saved)) {
        const std::string& name = stored.name;
        const std::string& text = stored.data;
        // Relationship parts end in ".rels" and are passed over here; the document's own was
        // searched above.
        if (!name.ends_with(".xml") || name == "[Content_Types].xml")
            continue;
        // Two namespaces are ruled out in each part: the one of the w: elements, and below it the
        // one behind r: attributes such as r:id. A part written from a Transitional template would
        // be caught by either.
        EXPECT_EQ(text.find("http://schemas.openxmlformats.org/wordprocessingml"), std::string::npos) << name << "\n" << text;
        EXPECT_EQ(text.find("http://schemas.openxmlformats.org/officeDocument"), std::string::npos) << name << "\n" << text;
    }
    auto again = read(*written);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_EQ(again->section.bands.footer.size(), 1u);
    EXPECT_EQ(again->section.bands.footer[0].text(), "new footer");
    // Finding the item by its list kind and level, and not just by its text, shows that the new
    // numbering part was found and understood on the way back.
    EXPECT_NE(outline(*again).find("numbered list level 0] listed"), std::string::npos) << outline(*again);
}

} // namespace
} // namespace core::document::docx

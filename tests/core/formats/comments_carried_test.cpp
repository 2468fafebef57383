// Comments reach the other word-processor formats as the source has them: a
// picture comment with its pictures, a comment inside a content control, one
// whose range leaves a table; what a target cannot hold is named.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/document/conversion_losses.hpp"
#include "core/document/io.hpp"
#include "core/docx/docx.hpp"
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
using formats_test::install_formats;
using formats_test::read_as;
using formats_test::written;

// The prefixes wp, a, pic and v are bound on the root of the comments part, because the picture
// fragments below use them without declaring them. Each piece but the last ends in a space, so the
// joined attributes stay apart.
constexpr std::string_view drawing_ns = R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
                                        R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                                        R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" )"
                                        R"(xmlns:v="urn:schemas-microsoft-com:vml")";

// Counts matches that don't overlap: the search resumes after the whole match, so "aa" is found
// twice in "aaaa". The part must not be empty, since an empty one matches again at the same place
// and the loop would not end.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The comments part, its root declaring `namespaces` too, with the relationships its content needs.
void add_comments(Fixture& fixture, std::string_view comments, std::string_view namespaces = {}, std::string_view comment_rels = {}) {
    // The relationship's target is relative to word/, so it names the word/comments.xml added
    // next; the two must agree. The root also binds r, which r:embed and r:id in the pictures
    // need.
    fixture.rels.push_back({"rIdComments", "comments", "comments.xml"});
    fixture.parts.emplace_back("word/comments.xml", fmt::format(R"(<w:comments xmlns:w="{}" xmlns:r="r" {}>{}</w:comments>)",
                                                                docx::testing_fixture::word_ns, namespaces, comments));
    // Ids used inside the comments part resolve against that part's own relationships, not the
    // main document's. Comments of plain text need none, and then no such part is written.
    if (!comment_rels.empty())
        fixture.parts.emplace_back("word/_rels/comments.xml.rels",
                                   fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{}</Relationships>)",
                                               comment_rels));
}

// The id must match the one given to the range and reference marks in the body. The content is
// whole w:p paragraphs and goes in unescaped, so it has to be well-formed XML already.
std::string comment(std::string_view id, std::string_view content) {
    return fmt::format(R"(<w:comment w:id="{}" w:author="Ann Lee" w:date="2024-03-01T10:00:00Z">{}</w:comment>)", id, content);
}

// Gives one run of text its range start, range end and reference, all from the same argument {0},
// so the three ids can't drift apart. The text keeps its outer spaces through xml:space, as "Inked
// " needs, and is not escaped.
std::string marked(std::string_view id, std::string_view text) {
    return fmt::format(R"(<w:commentRangeStart w:id="{0}"/><w:r><w:t xml:space="preserve">{1}</w:t></w:r><w:commentRangeEnd w:id="{0}"/>)"
                       R"(<w:r><w:commentReference w:id="{0}"/></w:r>)",
                       id, text);
}

// An ink comment (a DrawingML picture alone) and a scanned one (text, then a VML picture).
std::string picture_comments() {
    Fixture fixture;
    fixture.body = "<w:p>" + marked("0", "Inked ") + marked("1", "scanned") + "</w:p>";
    // An extent of 254000 EMU is 20 points at 12700 EMU to the point, the same size as the VML
    // shape below. The picture is found through r:embed.
    const std::string inline_picture =
        R"(<w:drawing><wp:inline><wp:extent cx="254000" cy="254000"/><wp:docPr id="1" name="Ink"/><a:graphic>)"
        R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:blipFill><a:blip r:embed="rIdInk"/>)"
        R"(</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>)";
    // VML names its picture by r:id on v:imagedata instead of r:embed on a:blip, so a reader has
    // to follow a second route to the same kind of relationship.
    const std::string vml_picture = R"(<w:pict><v:shape style="width:20pt;height:20pt"><v:imagedata r:id="rIdScan"/></v:shape></w:pict>)";
    // Comment 1 puts its picture in a second paragraph of its own, which is why its text is later
    // expected to end in a newline. Comment 0 has no text at all.
    const std::string comments = comment("0", "<w:p><w:r>" + inline_picture + "</w:r></w:p>")
                               + comment("1", "<w:p><w:r><w:t>Scanned note</w:t></w:r></w:p><w:p><w:r>" + vml_picture + "</w:r></w:p>");
    add_comments(fixture, comments, drawing_ns,
                 fmt::format(R"(<Relationship Id="rIdInk" Type="{0}image" Target="media/ink.png"/>)"
                             R"(<Relationship Id="rIdScan" Type="{0}image" Target="media/scan.png"/>)",
                             docx::testing_fixture::rel_type));
    // Both parts hold the same bytes under different names, so each comment has its own
    // relationship and target while the tests can compare against one size.
    fixture.parts.emplace_back("word/media/ink.png", test_support::tiny_png());
    fixture.parts.emplace_back("word/media/scan.png", test_support::tiny_png());
    return fixture.bytes();
}

class PictureComments : public testing::Test {
protected:
    // Runs once before the first test of the suite. Each suite installs the formats itself, so
    // either can be run alone.
    static void SetUpTestSuite() { install_formats(); }
};

TEST_F(PictureComments, ReachOdtAndRtfWithTheirPictures) {
    const Document source = read_as(picture_comments(), DocFormat::Docx);
    ASSERT_EQ(source.comments.size(), 2u);
    // A comment holds references into the document's images, not the pictures themselves. The
    // assertion on the size comes before images[0] is used, and at() throws if the reference leads
    // nowhere.
    for (const auto& read : source.comments) {
        ASSERT_EQ(read.images.size(), 1u) << read.text;
        EXPECT_EQ(source.images.at(read.images[0]).data.size(), test_support::tiny_png().size());
    }
    EXPECT_EQ(source.comments[1].text, "Scanned note\n");

    // ODT: each annotation frames its picture, which the package holds.
    const std::string odt = written(source, DocFormat::Odt);
    const std::string content = test_support::entry_data(odt, "content.xml");
    std::size_t framed = 0;
    // The search text is only the start of a tag, so it finds annotations with or without
    // attributes, and the end marks of ranges too.
    for (auto at = content.find("<office:annotation"); at != std::string::npos; at = content.find("<office:annotation", at + 1)) {
        // "<office:annotation-end" is 22 characters long. Such a mark closes a range and has no
        // content, so looking for a closing tag from it would run on into a later annotation.
        if (content.compare(at, 22, "<office:annotation-end") == 0)
            continue;
        auto end = content.find("</office:annotation>", at);
        ASSERT_NE(end, std::string::npos);
        // Pictures are counted only between an annotation's opening and closing tags, so one
        // written into the body instead would leave the total short of 2.
        framed += occurrences(std::string_view(content).substr(at, end - at), "<draw:image ");
    }
    EXPECT_EQ(framed, 2u) << content;
    const Document odt_back = read_as(odt, DocFormat::Odt);
    ASSERT_EQ(odt_back.comments.size(), 2u);
    for (const auto& back : odt_back.comments) {
        ASSERT_EQ(back.images.size(), 1u);
        EXPECT_EQ(odt_back.images.at(back.images[0]).data.size(), test_support::tiny_png().size());
    }

    // RTF: each annotation closes with its \pict.
    const std::string rtf = written(source, DocFormat::Rtf);
    // The body has no pictures of its own, so both \pict groups must come from the comments. The
    // order check below then shows that the first one follows the start of an annotation.
    EXPECT_EQ(occurrences(rtf, "\\pict"), 2u) << rtf;
    const auto annotation = rtf.find("{\\*\\annotation");
    ASSERT_NE(annotation, std::string::npos);
    EXPECT_LT(annotation, rtf.find("\\pict"));
    const Document rtf_back = read_as(rtf, DocFormat::Rtf);
    ASSERT_EQ(rtf_back.comments.size(), 2u);
    EXPECT_EQ(rtf_back.comments[1].text, "Scanned note\n");
    for (const auto& back : rtf_back.comments)
        EXPECT_EQ(back.images.size(), 1u);

    // Pages and Markdown drop the comments, and name their pictures with them.
    for (DocFormat target : {DocFormat::Html, DocFormat::Markdown}) {
        // Two comments with one picture each must give 2 dropped comments and 2 dropped pictures:
        // losing the comment does not hide the loss of what it held.
        const Losses losses = losses_as(source, target);
        EXPECT_EQ(losses.count(dropped_comments), 2u) << format_name(target);
        EXPECT_EQ(losses.count(dropped_pictures), 2u) << format_name(target);
    }
    EXPECT_EQ(losses_as(source, DocFormat::Odt).count(dropped_pictures), 0u);
}

// A block content control round the paragraph a comment ends in, as a
// data-bound invoice template has it: the control holds that comment's end
// and reference, one comment whole, a footnote, an endnote, an insertion and
// a bookmark;
// a table's row and cell in controls hold comments too.
std::string control_comments() {
    Fixture fixture;
    // Wraps whatever it is given, so the same control serves round a paragraph, a table row and a
    // single cell. Only the id differs between the three.
    const auto control = [](std::string_view id, std::string_view content) {
        return fmt::format(R"(<w:sdt><w:sdtPr><w:alias w:val="Payment"/><w:id w:val="{}"/></w:sdtPr><w:sdtContent>{}</w:sdtContent></w:sdt>)", id,
                           content);
    };
    // Comment 1 starts in a plain paragraph and ends inside control 11, so its range crosses the
    // control's edge. Control 12 wraps a whole row and control 13 one cell with a plain cell after
    // it; both rows keep two cells, as the grid has. Comment 1, footnote 1 and endnote 1 share a
    // number but are looked up in separate parts. Endnote 2 comes after the table, which lets the
    // tests check the numbering order.
    fixture.body = R"(<w:p><w:commentRangeStart w:id="1"/><w:r><w:t xml:space="preserve">Terms: </w:t></w:r></w:p>)"
                 + control("11", R"(<w:p><w:r><w:t xml:space="preserve">Payment instructions </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>bold</w:t></w:r>)"
                                 R"(<w:commentRangeEnd w:id="1"/><w:r><w:commentReference w:id="1"/></w:r>)"
                                 R"(<w:r><w:footnoteReference w:id="1"/></w:r><w:r><w:endnoteReference w:id="1"/></w:r>)"
                                 R"(<w:ins w:id="20" w:author="Bob" w:date="2024-03-02T10:00:00Z"><w:r><w:t xml:space="preserve"> added</w:t></w:r></w:ins>)"
                                 R"(<w:bookmarkStart w:id="30" w:name="pay"/><w:r><w:t xml:space="preserve"> marked</w:t></w:r><w:bookmarkEnd w:id="30"/>)"
                           + marked("2", " inner") + "</w:p>")
                 + "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
                 + control("12", "<w:tr><w:tc><w:p>" + marked("3", "row") + "</w:p></w:tc><w:tc><w:p/></w:tc></w:tr>")
                 + "<w:tr>" + control("13", "<w:tc><w:p>" + marked("4", "cell") + "</w:p></w:tc>") + "<w:tc><w:p/></w:tc></w:tr></w:tbl>"
                 + R"(<w:p><w:r><w:t>Due</w:t></w:r><w:r><w:endnoteReference w:id="2"/></w:r></w:p>)";
    add_comments(fixture, comment("1", "<w:p><w:r><w:t>Ends in the control</w:t></w:r></w:p>")
                              + comment("2", "<w:p><w:r><w:t>Inside the control</w:t></w:r></w:p>")
                              + comment("3", "<w:p><w:r><w:t>In a row control</w:t></w:r></w:p>")
                              + comment("4", "<w:p><w:r><w:t>In a cell control</w:t></w:r></w:p>"));
    // The footnotes part also holds a separator entry with id -1, which no reference in the body
    // names. Only footnote 1 is expected among the notes read back.
    fixture.rels.push_back({"rIdFoot", "footnotes", "footnotes.xml"});
    fixture.parts.emplace_back("word/footnotes.xml",
                               docx::testing_fixture::word_part(
                                   "footnotes", R"(<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>)"
                                                R"(<w:footnote w:id="1"><w:p><w:r><w:footnoteRef/><w:t xml:space="preserve"> Pay by the 5th</w:t></w:r></w:p></w:footnote>)"));
    fixture.rels.push_back({"rIdEnd", "endnotes", "endnotes.xml"});
    fixture.parts.emplace_back("word/endnotes.xml",
                               docx::testing_fixture::word_part(
                                   "endnotes", R"(<w:endnote w:id="1"><w:p><w:r><w:endnoteRef/><w:t xml:space="preserve"> Paid on receipt</w:t></w:r></w:p></w:endnote>)"
                                               R"(<w:endnote w:id="2"><w:p><w:r><w:endnoteRef/><w:t xml:space="preserve"> In full</w:t></w:r></w:p></w:endnote>)"));
    return fixture.bytes();
}

class CarriedComments : public testing::Test {
protected:
    static void SetUpTestSuite() { install_formats(); }
    // GoogleTest builds a new fixture object for each test, so each test writes its files to its
    // own directory.
    test_support::TempDir m_dir;
};

// The comment texts a document's comments hold, in order.
std::vector<std::string> comment_texts(const Document& document) {
    // Comparing the whole list at once catches a comment that is missing, doubled, out of order or
    // changed in its text.
    std::vector<std::string> out;
    for (const auto& held : document.comments)
        out.push_back(held.text);
    return out;
}

TEST_F(CarriedComments, InsideAContentControlReachOdtAndRtfAsOutsideOne) {
    const Document source = read_as(control_comments(), DocFormat::Docx);
    const std::vector<std::string> texts{"Ends in the control", "Inside the control", "In a row control", "In a cell control"};
    ASSERT_EQ(comment_texts(source), texts);

    const std::string odt = written(source, DocFormat::Odt);
    const std::string content = test_support::entry_data(odt, "content.xml");
    // Matching the tag with either ">" or a space after its name leaves out
    // "<office:annotation-end", so ranged comments are not counted twice.
    EXPECT_EQ(occurrences(content, "<office:annotation>") + occurrences(content, "<office:annotation "), 4u) << content;
    // One sample for each thing the control holds: the footnote, the endnote, the bookmark, the
    // insertion and a comment.
    for (std::string_view held : {"Pay by the 5th", "Paid on receipt", "text:bookmark-start text:name=\"pay\"", "<text:insertion>", "Ends in the control"})
        EXPECT_NE(content.find(held), std::string::npos) << held << " in\n" << content;
    const Document odt_back = read_as(odt, DocFormat::Odt);
    EXPECT_EQ(comment_texts(odt_back), texts);
    // The source has one footnote and two endnotes; the endnotes do not add to this count.
    EXPECT_EQ(odt_back.notes.size(), 1u);

    const std::string rtf = written(source, DocFormat::Rtf);
    EXPECT_EQ(occurrences(rtf, "{\\*\\annotation"), 4u) << rtf;
    // The last sample ties the start of range 1 to the text right after it, "Terms: ", which
    // stands before the control although the range ends within it.
    for (std::string_view held : {"Pay by the 5th", "Paid on receipt", "{\\*\\bkmkstart pay}", "\\revised", "{\\*\\atrfstart 1}Terms: "})
        EXPECT_NE(rtf.find(held), std::string::npos) << held << " in\n" << rtf;
    const Document rtf_back = read_as(rtf, DocFormat::Rtf);
    EXPECT_EQ(comment_texts(rtf_back), texts);
    EXPECT_EQ(rtf_back.notes.size(), 1u);

    // No comment may be lost, and none may shrink from a range to a point, even the one that
    // crosses into the control.
    for (DocFormat target : {DocFormat::Odt, DocFormat::Rtf}) {
        const Losses losses = losses_as(source, target);
        EXPECT_EQ(losses.count(dropped_comments), 0u) << format_name(target);
        EXPECT_EQ(losses.count(comment_points), 0u) << format_name(target);
    }
    EXPECT_EQ(losses_as(source, DocFormat::Markdown).count(endnotes_as_text), 2u);
    // The control's endnote comes first, numbered so.
    const std::string markdown = written(source, DocFormat::Markdown);
    // The control's text must keep its place ahead of the paragraph that follows the table.
    // Endnotes take small roman numerals in the order of their references, so the one in the
    // control is i and the one after "Due" is ii; the brackets are escaped in the Markdown.
    EXPECT_LT(markdown.find("bold"), markdown.find("Due")) << markdown;
    EXPECT_NE(markdown.find("\\[i\\]  Paid on receipt"), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("\\[ii\\]  In full"), std::string::npos) << markdown;

    // LibreOffice finds every comment in both.
    for (const auto& [name, bytes] : {std::pair{"control.odt", odt}, std::pair{"control.rtf", rtf}}) {
        const auto path = m_dir.path() / name;
        // The stream is a temporary, closed and flushed at the end of this statement, so the file
        // is complete before LibreOffice opens it.
        std::ofstream(path, std::ios::binary) << bytes;
        // Converting to docx puts the comments LibreOffice understood into word/comments.xml,
        // where their texts can be searched. The result is checked before it is dereferenced.
        auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
        ASSERT_TRUE(office) << name;
        const auto comments = test_support::entry_data(test_support::read_file(*office), "word/comments.xml");
        for (std::string_view text : {"Ends in the control", "Inside the control", "In a row control", "In a cell control"})
            EXPECT_NE(comments.find(text), std::string::npos) << name << ": " << text << " in\n" << comments;
    }
}

// Comment ranges round a table: one from its last cell to a later
// paragraph, which RTF readers drop, one from cell to cell and one from
// before the table to after it, which they keep.
std::string ranges_round_a_table() {
    Fixture fixture;
    // Start and end are built apart here, unlike in marked, because each range has to open in one
    // paragraph or cell and close in another.
    const auto start = [](std::string_view id) { return fmt::format(R"(<w:commentRangeStart w:id="{}"/>)", id); };
    const auto end = [](std::string_view id) {
        return fmt::format(R"(<w:commentRangeEnd w:id="{0}"/><w:r><w:commentReference w:id="{0}"/></w:r>)", id);
    };
    // Range 6 runs from "Before" to "After" and so encloses the table, range 5 from A1 to B1
    // within the first row, and range 4 from "last" in the final cell to "More", two paragraphs
    // past the table.
    fixture.body = "<w:p>" + start("6") + "<w:r><w:t>Before</w:t></w:r></w:p>"
                 + "<w:tbl><w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>"
                 + "<w:tr><w:tc><w:p>" + start("5") + "<w:r><w:t>A1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B1</w:t></w:r>" + end("5")
                 + "</w:p></w:tc></w:tr>"
                 + "<w:tr><w:tc><w:p><w:r><w:t>A2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t xml:space=\"preserve\">B2 </w:t></w:r>" + start("4")
                 + "<w:r><w:t>last</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                 + "<w:p><w:r><w:t>After</w:t></w:r>" + end("6") + "</w:p><w:p><w:r><w:t>More</w:t></w:r>" + end("4") + "</w:p>";
    add_comments(fixture, comment("4", "<w:p><w:r><w:t>Leaves the table</w:t></w:r></w:p>")
                              + comment("5", "<w:p><w:r><w:t>Cell to cell</w:t></w:r></w:p>")
                              + comment("6", "<w:p><w:r><w:t>Round the table</w:t></w:r></w:p>"));
    return fixture.bytes();
}

TEST_F(CarriedComments, ARangeLeavingATableIsAPointInRtf) {
    const Document source = read_as(ranges_round_a_table(), DocFormat::Docx);
    ASSERT_EQ(source.comments.size(), 3u);
    const std::string rtf = written(source, DocFormat::Rtf);
    EXPECT_EQ(occurrences(rtf, "{\\*\\annotation"), 3u) << rtf;
    // Comment 4 is still written as an annotation, counted among the three above, but without a
    // range start, so it marks a point only.
    EXPECT_EQ(rtf.find("{\\*\\atrfstart 4}"), std::string::npos) << rtf;
    for (std::string_view kept : {"{\\*\\atrfstart 5}A1", "{\\*\\atrfend 5}", "{\\*\\atrfstart 6}", "{\\*\\atrfend 6}"})
        EXPECT_NE(rtf.find(kept), std::string::npos) << kept << " in\n" << rtf;
    // The point falls where the range ended: the comment's text comes after "More", not back in
    // the table cell.
    EXPECT_LT(rtf.find("More"), rtf.find("Leaves the table")) << rtf;
    // Just comment 4 is reported. Ranges 5 and 6 also touch the table, but keep both their marks
    // and so count as no loss.
    EXPECT_EQ(losses_as(source, DocFormat::Rtf).count(comment_points), 1u);
    EXPECT_EQ(read_as(rtf, DocFormat::Rtf).comments.size(), 3u);

    // LibreOffice reads all three.
    const auto path = m_dir.path() / "table.rtf";
    std::ofstream(path, std::ios::binary) << rtf;
    auto office = test_support::soffice_convert(m_dir.path(), path, "docx", "docx", m_dir.path() / "office");
    ASSERT_TRUE(office);
    const auto comments = test_support::entry_data(test_support::read_file(*office), "word/comments.xml");
    for (std::string_view text : {"Leaves the table", "Cell to cell", "Round the table"})
        EXPECT_NE(comments.find(text), std::string::npos) << text << " in\n" << comments;
}

} // namespace

// Bookmarks and comments that cover text keep what they cover from one
// word-processor format to another and back: DOCX bookmark starts and ends,
// ODT bookmark starts and ends and RTF bookmark and annotation range groups,
// read and written as ranges, also by LibreOffice, from one paragraph to a
// later one too. A bookmark whose end the target cannot place is a point
// where it starts, a comment one at its reference.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/document/conversion_losses.hpp"
#include "core/document/io.hpp"
#include "tests/core/docx/docx_fixture.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace core::document;
using docx::testing_fixture::Fixture;
using docx::testing_fixture::word_part;
using formats_test::as_bytes;
using formats_test::as_string;
using formats_test::install_formats;

std::string run(std::string_view text) { return "<w:r><w:t xml:space=\"preserve\">" + std::string(text) + "</w:t></w:r>"; }
std::string start(int id, std::string_view name) {
    return "<w:bookmarkStart w:id=\"" + std::to_string(id) + "\" w:name=\"" + std::string(name) + "\"/>";
}
std::string end(int id) { return "<w:bookmarkEnd w:id=\"" + std::to_string(id) + "\"/>"; }
std::string comment_start(int id) { return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>"; }
std::string comment_end(int id) {
    return "<w:commentRangeEnd w:id=\"" + std::to_string(id) + "\"/><w:r><w:commentReference w:id=\"" + std::to_string(id)
         + "\"/></w:r>";
}
std::string comment(int id, std::string_view text) {
    return "<w:comment w:id=\"" + std::to_string(id) + "\" w:author=\"Ann Lee\"><w:p><w:r><w:t>" + std::string(text)
         + "</w:t></w:r></w:p></w:comment>";
}

// "middle" covers a word of a paragraph, "across" two paragraphs from the
// first one's start to the second one's end, "cell" runs from the body into
// a table's cell, "outer" holds "inner"; comment 7 covers "Noted", comment 8
// runs from one paragraph into the next, comment 9 from a paragraph of its
// own into the list of the one after and comment 10 from the body into a cell.
std::string docx_source() {
    Fixture fixture;
    fixture.body = "<w:p>" + run("Top ") + start(1, "middle") + run("line") + end(1) + run(" rest") + "</w:p>"
                 + "<w:p>" + start(2, "across") + run("Begin") + "</w:p><w:p>" + run("End") + end(2) + "</w:p>"
                 + "<w:p>" + run("Outside ") + start(3, "cell") + run("here") + "</w:p>"
                 + "<w:tbl><w:tr><w:tc><w:p>" + run("Inside") + end(3) + "</w:p></w:tc></w:tr></w:tbl>"
                 + "<w:p>" + start(4, "outer") + run("Two ") + start(5, "inner") + run("words") + end(5) + end(4) + "</w:p>"
                 + "<w:p>" + run("Say ") + comment_start(7) + run("Noted") + comment_end(7) + run(" done") + "</w:p>"
                 + "<w:p>" + run("Open ") + comment_start(8) + run("here") + "</w:p><w:p>" + run("and shut") + comment_end(8)
                 + run(" end") + "</w:p>"
                 + "<w:p>" + comment_start(9) + run("Whole") + "</w:p><w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/>"
                 + "<w:numId w:val=\"1\"/></w:numPr></w:pPr>" + run("item") + comment_end(9) + "</w:p>"
                 + "<w:p>" + run("From ") + comment_start(10) + run("body") + "</w:p>"
                 + "<w:tbl><w:tr><w:tc><w:p>" + run("to cell") + comment_end(10) + "</w:p></w:tc></w:tr></w:tbl>";
    fixture.rels = {{"rIdComments", "comments", "comments.xml"}, {"rIdNum", "numbering", "numbering.xml"}};
    fixture.parts = {{"word/comments.xml", word_part("comments", comment(7, "Remark") + comment(8, "Spread")
                                                                   + comment(9, "Listed") + comment(10, "Celled"))},
                     {"word/numbering.xml", word_part("numbering", R"(<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0">)"
                                                                   R"(<w:numFmt w:val="bullet"/><w:lvlText w:val="-"/></w:lvl>)"
                                                                   R"(</w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>)")}};
    return fixture.bytes();
}

std::string strip(std::string text, const std::string& markup) {
    text = std::regex_replace(text, std::regex(markup), "");
    return std::regex_replace(text, std::regex("\\s+"), "");
}

// The text between a range's start and end, markup and blanks left out; none
// without both. Each format names its ranges in its own way.
std::optional<std::string> between(const std::string& text, const std::string& opening, const std::string& closing,
                                   const std::string& markup) {
    auto from = text.find(opening);
    auto to = from == std::string::npos ? from : text.find(closing, from);
    if (to == std::string::npos)
        return std::nullopt;
    return strip(text.substr(from + opening.size(), to - from - opening.size()), markup);
}

std::optional<std::string> docx_covered(const std::string& main, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(main, found, std::regex("<w:bookmarkStart w:id=\"([0-9]+)\" w:name=\"" + name + "\"/>")))
        return std::nullopt;
    return between(main, found.str(0), "<w:bookmarkEnd w:id=\"" + found.str(1) + "\"/>", "<[^>]*>");
}

std::optional<std::string> odt_covered(const std::string& content, const std::string& name) {
    return between(content, "<text:bookmark-start text:name=\"" + name + "\"/>", "<text:bookmark-end text:name=\"" + name + "\"/>",
                   "<[^>]*>");
}

std::optional<std::string> rtf_covered(const std::string& rtf, const std::string& opening, const std::string& closing) {
    return between(rtf, opening, closing, "\\{\\\\\\*\\\\[a-z]+ [^}]*\\}|\\\\[a-z]+-?[0-9]* ?|\\\\'[0-9a-f]{2}|\\\\\\*|[{}]");
}

// The text an ODT annotation's range covers: from after the annotation (its
// own paragraphs left out) to its end of the same name.
std::optional<std::string> odt_comment_covered(const std::string& content, const std::string& name) {
    auto opening = content.find("<office:annotation office:name=\"" + name + "\"");
    if (opening == std::string::npos)
        return std::nullopt;
    return between(content.substr(opening), "</office:annotation>", "<office:annotation-end office:name=\"" + name + "\"/>",
                   "<office:annotation .*?</office:annotation>|<[^>]*>");
}

// What a comment's range covers in the main text of a written file, the
// comment named by its id.
std::optional<std::string> comment_covered(const std::string& bytes, DocFormat format, const std::string& id) {
    switch (format) {
    case DocFormat::Docx:
        return between(test_support::entry_data(bytes, "word/document.xml"), "<w:commentRangeStart w:id=\"" + id + "\"/>",
                       "<w:commentRangeEnd w:id=\"" + id + "\"/>", "<[^>]*>");
    case DocFormat::Odt: return odt_comment_covered(test_support::entry_data(bytes, "content.xml"), id);
    default: return rtf_covered(bytes, "{\\*\\atrfstart " + id + "}", "{\\*\\atrfend " + id + "}");
    }
}

// What every comment range of a DOCX main part covers, in order, whatever the ids.
std::vector<std::string> docx_comment_ranges(const std::string& main) {
    std::vector<std::string> out;
    const std::regex opening("<w:commentRangeStart w:id=\"([0-9]+)\"/>");
    for (auto it = std::sregex_iterator(main.begin(), main.end(), opening); it != std::sregex_iterator(); ++it) {
        if (auto text = between(main, it->str(0), "<w:commentRangeEnd w:id=\"" + it->str(1) + "\"/>", "<[^>]*>"))
            out.push_back(*text);
    }
    return out;
}

// What the ranges of LibreOffice's annotations cover (it names them itself).
std::vector<std::string> office_comment_ranges(const std::string& content) {
    std::vector<std::string> out;
    const std::regex opening("<office:annotation office:name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), opening); it != std::sregex_iterator(); ++it) {
        if (auto text = odt_comment_covered(content, it->str(1)))
            out.push_back(*text);
    }
    return out;
}

// What a range covers in the main text of a written file.
std::optional<std::string> covered(const std::string& bytes, DocFormat format, const std::string& name) {
    switch (format) {
    case DocFormat::Docx: return docx_covered(test_support::entry_data(bytes, "word/document.xml"), name);
    case DocFormat::Odt: return odt_covered(test_support::entry_data(bytes, "content.xml"), name);
    default: return rtf_covered(bytes, "{\\*\\bkmkstart " + name + "}", "{\\*\\bkmkend " + name + "}");
    }
}

std::string converted(const std::string& bytes, const std::vector<DocFormat>& path) {
    std::string current = bytes;
    for (std::size_t i = 1; i < path.size(); ++i) {
        auto document = core::document::read(as_bytes(current), path[i - 1]);
        EXPECT_TRUE(document) << document.error().debug();
        if (!document)
            return {};
        auto written = core::document::write(*document, path[i]);
        EXPECT_TRUE(written);
        if (!written)
            return {};
        current = as_string(*written);
    }
    return current;
}

class Ranges : public testing::Test {
protected:
    void SetUp() override { install_formats(); }
};

TEST_F(Ranges, BookmarkAndCommentRangesGoThroughEveryOfficeFormatAndBack) {
    struct Case {
        const char* name;
        std::vector<DocFormat> path;
    };
    const Case cases[] = {
        {"docx to odt", {DocFormat::Docx, DocFormat::Odt}},
        {"docx to rtf", {DocFormat::Docx, DocFormat::Rtf}},
        {"odt back to docx", {DocFormat::Docx, DocFormat::Odt, DocFormat::Docx}},
        {"rtf back to docx", {DocFormat::Docx, DocFormat::Rtf, DocFormat::Docx}},
        {"odt to rtf", {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}},
        {"rtf to odt", {DocFormat::Docx, DocFormat::Rtf, DocFormat::Odt}},
        {"odt saved as odt", {DocFormat::Docx, DocFormat::Odt, DocFormat::Odt}},
        {"rtf saved as rtf", {DocFormat::Docx, DocFormat::Rtf, DocFormat::Rtf}},
    };
    const auto source = docx_source();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = converted(source, c.path);
        const auto to = c.path.back();
        EXPECT_EQ(covered(bytes, to, "middle"), "line");
        EXPECT_EQ(covered(bytes, to, "across"), "BeginEnd");
        EXPECT_EQ(covered(bytes, to, "inner"), "words");
        EXPECT_EQ(comment_covered(bytes, to, "7"), "Noted");
        EXPECT_EQ(comment_covered(bytes, to, "8"), "hereandshut");
        EXPECT_EQ(comment_covered(bytes, to, "9"), "Wholeitem");
    }
}

// A range from the body into a cell: ODT cannot end it there, so a bookmark
// is a point where it starts, a comment one at its reference; RTF and DOCX
// keep them whole. RTF readers take an end for the last bookmark's started,
// so there a range holding another's start is a point. All are named.
TEST_F(Ranges, AnEndTheTargetCannotPlaceLeavesAPoint) {
    const auto source = docx_source();
    auto document = core::document::read(as_bytes(source), DocFormat::Docx);
    ASSERT_TRUE(document);
    EXPECT_EQ(losses_as(*document, DocFormat::Odt).count(bookmark_points), 1u);
    EXPECT_EQ(losses_as(*document, DocFormat::Rtf).count(bookmark_points), 1u);
    EXPECT_FALSE(losses_as(*document, DocFormat::Docx).has(bookmark_points));
    const auto rtf = converted(source, {DocFormat::Docx, DocFormat::Rtf});
    EXPECT_NE(rtf.find("{\\*\\bkmkstart outer}{\\*\\bkmkend outer}"), std::string::npos) << rtf;
    EXPECT_EQ(covered(converted(source, {DocFormat::Docx, DocFormat::Odt}), DocFormat::Odt, "outer"), "Twowords");

    const auto odt = test_support::entry_data(converted(source, {DocFormat::Docx, DocFormat::Odt}), "content.xml");
    EXPECT_NE(odt.find("Outside <text:bookmark text:name=\"cell\"/>here"), std::string::npos) << odt;
    EXPECT_EQ(odt.find("bookmark-start text:name=\"cell\""), std::string::npos) << odt;
    EXPECT_EQ(odt.find("bookmark-end text:name=\"cell\""), std::string::npos) << odt;
    EXPECT_EQ(covered(converted(source, {DocFormat::Docx, DocFormat::Rtf}), DocFormat::Rtf, "cell"), "hereInside");
    EXPECT_EQ(covered(converted(source, {DocFormat::Docx, DocFormat::Rtf, DocFormat::Docx}), DocFormat::Docx, "cell"),
              "hereInside");

    EXPECT_EQ(losses_as(*document, DocFormat::Odt).count(comment_points), 1u);
    EXPECT_FALSE(losses_as(*document, DocFormat::Rtf).has(comment_points));
    EXPECT_FALSE(losses_as(*document, DocFormat::Docx).has(comment_points));
    EXPECT_EQ(odt.find("<office:annotation-end office:name=\"10\"/>"), std::string::npos) << odt;
    EXPECT_NE(odt.find("to cell<office:annotation office:name=\"10\">"), std::string::npos) << odt;
    for (const auto& path : {std::vector{DocFormat::Docx, DocFormat::Rtf}, {DocFormat::Docx, DocFormat::Rtf, DocFormat::Docx}}) {
        SCOPED_TRACE(path.size());
        EXPECT_EQ(comment_covered(converted(source, path), path.back(), "10"), "bodytocell");
    }
}

// An RTF annotation's range: the text between its range groups, whose tag
// the annotation's reference names; across paragraphs too, and one range
// inside another.
TEST_F(Ranges, CommentRangesGoThroughRtf) {
    const std::string rtf = R"({\rtf1\ansi\pard Before {\*\atrfstart 5}ranged words{\*\atrfend 5})"
                            R"({\*\atnid AL}{\*\atnauthor Ann Lee}\chatn{\*\annotation{\*\atnref 5}Rtf remark} after.\par)"
                            R"(\pard Open {\*\atrfstart 6}here\par\pard and shut{\*\atrfend 6})"
                            R"({\*\atnid B}{\*\atnauthor Bo}\chatn{\*\annotation{\*\atnref 6}Spread} end.\par)"
                            R"(\pard A {\*\atrfstart 8}{\*\atrfstart 9}nested{\*\atrfend 9})"
                            R"({\*\atnid C}{\*\atnauthor Cy}\chatn{\*\annotation{\*\atnref 9}Inner}{\*\atrfend 8})"
                            R"({\*\atnid C}{\*\atnauthor Cy}\chatn{\*\annotation{\*\atnref 8}Outer} one.\par})";
    const std::pair<const char*, const char*> ranges[] = {{"5", "rangedwords"}, {"6", "hereandshut"}, {"8", "nested"}, {"9", "nested"}};
    for (auto to : {DocFormat::Docx, DocFormat::Odt}) {
        const auto bytes = converted(rtf, {DocFormat::Rtf, to});
        for (const auto& [id, text] : ranges)
            EXPECT_EQ(comment_covered(bytes, to, id), text) << (to == DocFormat::Odt ? "odt " : "docx ") << id;
    }
    const auto docx = test_support::entry_data(converted(rtf, {DocFormat::Rtf, DocFormat::Docx}), "word/document.xml");
    EXPECT_NE(docx.find("<w:commentRangeEnd w:id=\"6\"/><w:r><w:commentReference w:id=\"6\"/>"), std::string::npos) << docx;

    const auto again = converted(rtf, {DocFormat::Rtf, DocFormat::Rtf});
    EXPECT_EQ(rtf_covered(again, "{\\*\\atrfstart 5}", "{\\*\\atrfend 5}"), "rangedwords") << again;
    EXPECT_EQ(rtf_covered(again, "{\\*\\atrfstart 6}", "{\\*\\atrfend 6}"), "hereandshut") << again;

    const auto from_docx = converted(docx_source(), {DocFormat::Docx, DocFormat::Rtf});
    EXPECT_EQ(rtf_covered(from_docx, "{\\*\\atrfstart 7}", "{\\*\\atrfend 7}"), "Noted") << from_docx;
    EXPECT_NE(from_docx.find("{\\*\\atrfend 7}{{\\*\\atnid AL}{\\*\\atnauthor Ann Lee}\\chatn{\\*\\annotation{\\*\\atnref 7}"),
              std::string::npos)
        << from_docx;
}

// LibreOffice finds the ranges in the ODT and RTF written (its own ODT of
// them holds them), and the RTF and ODT it writes of them read back with them.
TEST_F(Ranges, LibreOfficeFindsTheRanges) {
    using testing::Contains;
    test_support::TempDir dir;
    const auto source = docx_source();
    for (auto format : {DocFormat::Odt, DocFormat::Rtf}) {
        const std::string extension = format == DocFormat::Odt ? "odt" : "rtf";
        SCOPED_TRACE(extension);
        auto file = dir / ("ours." + extension);
        test_support::write_file(file, converted(source, {DocFormat::Docx, format}));
        auto office = test_support::soffice_convert(dir.path(), file, "fodt", "fodt", dir / extension);
        ASSERT_TRUE(office);
        const auto content = test_support::read_file(*office);
        EXPECT_EQ(odt_covered(content, "middle"), "line") << content;
        EXPECT_EQ(odt_covered(content, "across"), "BeginEnd") << content;
        const auto office_ranges = office_comment_ranges(content);
        EXPECT_THAT(office_ranges, Contains("Noted")) << content;
        EXPECT_THAT(office_ranges, Contains("hereandshut")) << content;
        EXPECT_THAT(office_ranges, Contains("Wholeitem")) << content;

        for (auto office_format : {DocFormat::Rtf, DocFormat::Odt}) {
            const std::string office_extension = office_format == DocFormat::Odt ? "odt" : "rtf";
            SCOPED_TRACE("office's " + office_extension);
            auto office_file = test_support::soffice_convert(dir.path(), file, office_extension, office_extension,
                                                             dir / (office_extension + "-of-" + extension));
            ASSERT_TRUE(office_file);
            const auto back = converted(test_support::read_file(*office_file), {office_format, DocFormat::Docx});
            EXPECT_EQ(covered(back, DocFormat::Docx, "middle"), "line");
            EXPECT_EQ(covered(back, DocFormat::Docx, "across"), "BeginEnd");
            const auto back_ranges = docx_comment_ranges(test_support::entry_data(back, "word/document.xml"));
            EXPECT_THAT(back_ranges, Contains("Noted"));
            EXPECT_THAT(back_ranges, Contains("hereandshut"));
            EXPECT_THAT(back_ranges, Contains("Wholeitem"));
        }
    }
}

} // namespace

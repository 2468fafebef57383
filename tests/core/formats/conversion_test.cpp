// Converting between the word-processor formats and the pages: comments,
// hidden text, symbols, link targets and endnotes reach the target whole,
// as LibreOffice then finds them, or the save names what it loses. A DOCX
// written has decimal ids only, each reference pointing at its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/document/conversion_losses.hpp"
#include "core/document/io.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;

using formats_test::as_bytes;
using formats_test::as_string;
using formats_test::install_formats;

// A flat ODT as LibreOffice reads it: two comments (one unnamed), a bookmark
// and links to it and to a fragment, a footnote and an endnote.
const std::string odt_source = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
<text:p>Alpha <office:annotation office:name="__Annotation__6_1234"><dc:creator>Ann Author</dc:creator><dc:date>2024-01-02T03:04:05</dc:date><text:p>First remark</text:p></office:annotation>word<office:annotation-end office:name="__Annotation__6_1234"/> beta.</text:p>
<text:p>Gamma <office:annotation><dc:creator>Bob</dc:creator><text:p>Second remark</text:p></office:annotation>delta.</text:p>
<text:p>See <text:a xlink:type="simple" xlink:href="#target">the target</text:a> and <text:a xlink:type="simple" xlink:href="https://example.com/README.html#synopsis">synopsis</text:a>.</text:p>
<text:p>Note<text:note text:id="ftn1" text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>A footnote body.</text:p></text:note-body></text:note> and end<text:note text:id="edn1" text:note-class="endnote"><text:note-citation>i</text:note-citation><text:note-body><text:p>An endnote body.</text:p></text:note-body></text:note>.</text:p>
</office:text></office:body></office:document>)";

// An annotation named by text, hidden text, a link to a bookmark and an endnote.
const std::string rtf_source = "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\n"
                               "\\pard Remark{\\*\\atnid AB}{\\*\\atnauthor Ann}\\chatn{\\*\\annotation{\\*\\atnref c-one}Annotation text}.\\par\n"
                               "\\pard Visible {\\v secret} text.\\par\n"
                               "\\pard See {\\field{\\*\\fldinst HYPERLINK \\\\l \"bookmark_1\"}{\\fldrslt here}} now.\\par\n"
                               "\\pard End{\\super\\chftn{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} Endnote body.}}.\\par}";

// A symbol-font character, a link with a fragment, bookmarks and a link to one, and a comment.
std::string docx_source() {
    // The ids tie the snippets to the other parts: comment 7 is defined in the comments part and
    // rId9 in the relationships. Bookmark "middle" lies inside "top", so both end at the same
    // place and have to be matched by id.
    const std::string body =
        R"(<w:p><w:r><w:t xml:space="preserve">Arrow </w:t></w:r><w:r><w:sym w:font="Symbol" w:char="F0AE"/></w:r>)"
        R"(<w:r><w:t xml:space="preserve"> then </w:t></w:r><w:hyperlink r:id="rId9" w:anchor="synopsis"><w:r><w:t>synopsis</w:t></w:r></w:hyperlink>)"
        R"(<w:r><w:t xml:space="preserve"> and </w:t></w:r><w:hyperlink w:anchor="top"><w:r><w:t>top</w:t></w:r></w:hyperlink></w:p>)"
        R"(<w:p><w:bookmarkStart w:id="3" w:name="top"/><w:r><w:t xml:space="preserve">Top </w:t></w:r>)"
        R"(<w:bookmarkStart w:id="4" w:name="middle"/><w:r><w:t>line</w:t></w:r><w:bookmarkEnd w:id="4"/><w:bookmarkEnd w:id="3"/></w:p>)"
        R"(<w:p><w:commentRangeStart w:id="7"/><w:r><w:t>Noted</w:t></w:r><w:commentRangeEnd w:id="7"/>)"
        R"(<w:r><w:commentReference w:id="7"/></w:r></w:p>)";
    const std::string document =
        R"(<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)" + body + "</w:body></w:document>";
    // The comment's id has to equal the 7 used by the range marks and the reference in the body.
    const std::string comments = test_support::word_part(
        "w:comments", R"(<w:comment w:id="7" w:author="Cy"><w:p><w:r><w:t>Docx remark</w:t></w:r></w:p></w:comment>)");
    // The external link's address is held here, while its fragment stands in the body as w:anchor.
    // Converted files are expected to show the two joined, as in README.html#synopsis.
    const std::string rels = test_support::relationships(
        test_support::relationship("rId8", "comments", "comments.xml")
        + R"(<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" )"
          R"(Target="https://example.com/README.html" TargetMode="External"/>)");
    // The two overrides name the parts whose content type is more specific than the plain XML
    // default for their extension.
    const std::string types =
        R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
        R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
        R"(<Default Extension="xml" ContentType="application/xml"/>)"
        R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
        R"(<Override PartName="/word/comments.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/>)"
        R"(</Types>)";
    return test_support::zip_of({{"[Content_Types].xml", types},
                                 {"_rels/.rels", test_support::package_rels},
                                 {"word/document.xml", document},
                                 {"word/_rels/document.xml.rels", rels},
                                 {"word/comments.xml", comments}});
}

// Returns the first capture group of each match, in text order and with duplicates kept, so a
// pattern needs a group to give anything useful. Text without a match gives an empty list.
std::vector<std::string> all_matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> out;
    const std::regex re(pattern);
    // The iterator refers to the regex without copying it, so the regex has to be a named object
    // that lives through the loop.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str());
    return out;
}

// Every w:id of the package's word parts is a decimal number, comment ids are
// unique, and each comment, footnote and endnote reference names one that exists.
void expect_valid_ids(const std::string& package) {
    // The parts are joined because the number rule is the same for all of them. The checks on
    // references below read each part separately.
    std::string words;
    for (const char* part : {"word/document.xml", "word/comments.xml", "word/footnotes.xml", "word/endnotes.xml"})
        words += test_support::entry_data(package, part);
    // The custom raw-string delimiter is needed because the pattern itself contains a parenthesis
    // followed by a quote, which would end a plain raw string. Names carried over from the
    // sources, such as "c-one" from RTF or "__Annotation__6_1234" from ODT, would fail this check;
    // a leading minus is allowed.
    for (const auto& id : all_matches(words, R"re(w:id="([^"]*)")re"))
        EXPECT_TRUE(std::regex_match(id, std::regex("-?[0-9]+"))) << "w:id=\"" << id << "\"";
    const auto main = test_support::entry_data(package, "word/document.xml");
    const auto comment_ids = all_matches(test_support::entry_data(package, "word/comments.xml"), R"re(<w:comment w:id="([^"]*)")re");
    // A set drops duplicates, so the sizes differ as soon as two comments share an id.
    EXPECT_EQ(std::set<std::string>(comment_ids.begin(), comment_ids.end()).size(), comment_ids.size());
    // All three marks have to lead to an existing comment. The check runs one way: a comment that
    // nothing refers to passes.
    for (const char* marker : {"commentReference", "commentRangeStart", "commentRangeEnd"}) {
        for (const auto& id : all_matches(main, std::string("<w:") + marker + R"re( w:id="([^"]*)")re"))
            EXPECT_NE(std::ranges::find(comment_ids, id), comment_ids.end()) << marker << " " << id;
    }
    // The kind builds both the part name and the element names: "footnote" gives
    // word/footnotes.xml, <w:footnote and <w:footnoteReference. Other attributes may precede the
    // id in a body element, but in a reference the id has to come first. Without references the
    // inner loop checks nothing.
    for (const char* kind : {"footnote", "endnote"}) {
        const auto bodies = all_matches(test_support::entry_data(package, std::string("word/") + kind + "s.xml"),
                                        std::string("<w:") + kind + R"re([^>]* w:id="([^"]*)")re");
        for (const auto& id : all_matches(main, std::string("<w:") + kind + R"re(Reference w:id="([^"]*)")re"))
            EXPECT_NE(std::ranges::find(bodies, id), bodies.end()) << kind << " " << id;
    }
}

// One conversion of the table. The lists default to empty, so a row can leave out those at its
// end.
struct Case {
    const char* name;
    DocFormat from;
    DocFormat to;
    // What LibreOffice's HTML export of the result holds (word-processor targets).
    std::vector<std::string> office = {};
    // What the written file itself holds.
    std::vector<std::string> written = {};
    // Holds the addresses of the loss kinds, which the test compares as pointers. Of the four
    // kinds it checks, those not listed here must be absent from the result.
    std::vector<const LossKind*> warned = {};
};

// Reached just for cases that have LibreOffice expectations, so the converted files get the
// extension of their real format.
const char* extension(DocFormat format) {
    switch (format) {
    case DocFormat::Docx: return "docx";
    case DocFormat::Odt: return "odt";
    case DocFormat::Rtf: return "rtf";
    case DocFormat::Html: return "html";
    default: return "md";
    }
}

class Conversion : public testing::Test {
protected:
    // Runs before each test, so both tests below can rely on the readers and writers being there.
    void SetUp() override { install_formats(); }
};

TEST_F(Conversion, CarriesCommentsSymbolsLinksHiddenTextAndEndnotesOrNamesTheLoss) {
    // One list per source, shared by its word-processor targets: DOCX and RTF made from the same
    // ODT have to look alike to LibreOffice. Its HTML export writes comments as HTML comments,
    // which is why the remarks are searched in that form.
    const std::string odt_notes_office[] = {"<!-- First remark -->", "<!-- Second remark -->", "href=\"#target\"",
                                            "href=\"https://example.com/README.html#synopsis\"", "sdfootnote1",
                                            "A footnote body.", "sdendnote1", "An endnote body."};
    const std::vector<std::string> odt_office(std::begin(odt_notes_office), std::end(odt_notes_office));
    // The hidden word is not listed here; the rows for RTF check it in the written file instead,
    // as a vanish or display property.
    const std::vector<std::string> rtf_office = {"<!-- Annotation text -->", "href=\"#bookmark_1\"", "sdendnote1",
                                                 "Endnote body."};
    const std::vector<std::string> docx_office = {"<!-- Docx remark -->", "href=\"https://example.com/README.html#synopsis\"",
                                                  "href=\"#top\"", "name=\"top\"", "name=\"middle\""};
    // An empty fourth element skips the LibreOffice step, as for HTML and Markdown. Those targets
    // have to name their losses instead: from DOCX both drop comments, but just Markdown also
    // drops bookmarks, since HTML writes them as anchors.
    const std::vector<Case> cases = {
        {"odt to docx", DocFormat::Odt, DocFormat::Docx, odt_office},
        {"odt to rtf", DocFormat::Odt, DocFormat::Rtf, odt_office, {"\\atnauthor Ann Author", "\\ftnalt"}},
        {"odt to html", DocFormat::Odt, DocFormat::Html, {}, {"href=\"#target\"", "README.html#synopsis"},
         {&dropped_comments, &endnotes_as_text}},
        {"odt to markdown", DocFormat::Odt, DocFormat::Markdown, {}, {"(#target)", "README.html#synopsis"},
         {&dropped_comments, &endnotes_as_text}},
        {"rtf to docx", DocFormat::Rtf, DocFormat::Docx, rtf_office, {"w:anchor=\"bookmark_1\"", "<w:vanish/>"}},
        {"rtf to odt", DocFormat::Rtf, DocFormat::Odt, rtf_office, {"text:display=\"none\"", "secret"}},
        {"rtf to html", DocFormat::Rtf, DocFormat::Html, {}, {"href=\"#bookmark_1\""},
         {&dropped_comments, &dropped_hidden_text, &endnotes_as_text}},
        {"rtf to markdown", DocFormat::Rtf, DocFormat::Markdown, {}, {"(#bookmark_1)"},
         {&dropped_comments, &dropped_hidden_text, &endnotes_as_text}},
        {"docx to odt", DocFormat::Docx, DocFormat::Odt, docx_office, {"Symbol", "<text:bookmark-start text:name=\"middle\"/>line<text:bookmark-end text:name=\"middle\"/>"}},
        {"docx to rtf", DocFormat::Docx, DocFormat::Rtf, docx_office, {"Symbol;", "\\annotation", "{\\*\\bkmkstart top}"}},
        {"docx to html", DocFormat::Docx, DocFormat::Html, {},
         {"font-family:'Symbol'", "README.html#synopsis", "href=\"#top\"", "<a id=\"top\"></a>", "<a id=\"middle\"></a>"},
         {&dropped_comments}},
        {"docx to markdown", DocFormat::Docx, DocFormat::Markdown, {}, {"README.html#synopsis", "(#top)"},
         {&dropped_comments, &dropped_bookmarks}},
    };

    // Declared outside the loop, so the symbol's page and all the converted files share one
    // directory. The loop's output goes into "pages", apart from "source".
    test_support::TempDir dir;
    const std::map<DocFormat, std::string> sources = {
        {DocFormat::Odt, odt_source}, {DocFormat::Rtf, rtf_source}, {DocFormat::Docx, docx_source()}};
    // The symbol as LibreOffice shows the source's own w:sym.
    std::string symbol;
    {
        // The source itself goes through LibreOffice first, so the expected character is learned
        // from its own export and not fixed in the test.
        test_support::write_file(dir / "symbol.docx", sources.at(DocFormat::Docx));
        auto page = test_support::soffice_convert(dir.path(), dir / "symbol.docx", "html", "html", dir / "source");
        ASSERT_TRUE(page);
        const auto html = test_support::read_file(*page);
        auto from = html.find("Arrow ");
        // Searched from the first hit onwards. If "Arrow " was not found, this search starts at
        // npos and fails as well, and the assertions below stop the test before either position is
        // used.
        auto to = html.find(" then", from);
        ASSERT_NE(from, std::string::npos);
        ASSERT_NE(to, std::string::npos);
        // Cuts out what lies between "Arrow ", which is 6 characters long, and " then". Removing
        // tags and white space leaves just the character, whatever font markup surrounds it.
        symbol = std::regex_replace(html.substr(from + 6, to - from - 6), std::regex("<[^>]*>|\\s"), "");
        // An empty string is found in any text, so without this the symbol check at the end of the
        // loop would pass for every file.
        ASSERT_FALSE(symbol.empty());
    }

    for (const Case& c : cases) {
        // Adds the case's name to each failure in this round, including those raised inside
        // expect_valid_ids.
        SCOPED_TRACE(c.name);
        auto document = core::document::read(as_bytes(sources.at(c.from)), c.from);
        // A failed ASSERT leaves the whole test, so the remaining cases do not run; the EXPECT
        // checks further down let the loop go on.
        ASSERT_TRUE(document) << document.error().debug();
        auto written = core::document::write(*document, c.to);
        ASSERT_TRUE(written);
        const std::string bytes = as_string(*written);
        // What the expected strings are searched in. RTF, HTML and Markdown are read as written,
        // while the packages have to be unpacked first. For DOCX the relationships are appended,
        // as the addresses of external links are there and not in the document part.
        std::string readable = bytes;
        if (c.to == DocFormat::Docx)
            readable = test_support::entry_data(bytes, "word/document.xml") + test_support::entry_data(bytes, "word/_rels/document.xml.rels");
        else if (c.to == DocFormat::Odt)
            readable = test_support::entry_data(bytes, "content.xml");
        for (const auto& held : c.written)
            EXPECT_NE(readable.find(held), std::string::npos) << held << "\n" << readable;
        // Checks just that the reader accepts the output, not that the content is equal.
        EXPECT_TRUE(core::document::read(*written, c.to)) << "the result reads back";

        const auto losses = losses_as(*document, c.to);
        // Checked both ways: a listed kind has to be reported, and one that is not listed must not
        // be. RTF to DOCX, for example, expects none of the four.
        for (const auto* kind : {&dropped_comments, &dropped_hidden_text, &endnotes_as_text, &dropped_bookmarks}) {
            bool wanted = std::ranges::find(c.warned, kind) != c.warned.end();
            EXPECT_EQ(losses.has(*kind), wanted) << kind->key;
        }
        if (c.to == DocFormat::Docx) {
            expect_valid_ids(bytes);
            // A link to a bookmark belongs in w:anchor. Written as a relationship, its target
            // would end in #bookmark_1 followed by the TargetMode attribute, and the appended
            // relationships would show it.
            EXPECT_EQ(readable.find("#bookmark_1\" TargetMode"), std::string::npos) << "an internal link is no relationship";
        }
        // From here on the result is opened in LibreOffice, which applies just to the rows that
        // say what its export holds.
        if (c.office.empty())
            continue;
        // The name comes from the case with its first blank replaced, so "odt to docx" gives
        // "odt_to docx.docx". Case names are distinct, so no file overwrites another.
        auto file = dir / (std::string(c.name).replace(std::string(c.name).find(' '), 1, "_") + "." + extension(c.to));
        test_support::write_file(file, bytes);
        auto page = test_support::soffice_convert(dir.path(), file, "html", "html", dir / "pages");
        ASSERT_TRUE(page);
        // LibreOffice wraps its lines anywhere.
        const auto html = std::regex_replace(test_support::read_file(*page), std::regex("\\s+"), " ");
        for (const auto& held : c.office)
            EXPECT_NE(html.find(held), std::string::npos) << held << "\n" << html;
        // The symbol occurs in the DOCX source alone. Its exported form has to match what
        // LibreOffice showed for the source itself.
        if (c.from == DocFormat::Docx) {
            EXPECT_NE(html.find(symbol), std::string::npos) << symbol << "\n" << html;
        }
    }
}

// A document read from DOCX keeps its comment ids and its links' anchors and
// relationships; saving what was saved changes nothing.
TEST_F(Conversion, DocxIdsAndLinksAsReadStay) {
    // Kept in a variable because the written package is compared with this one part by part.
    const auto source = docx_source();
    auto document = core::document::read(as_bytes(source), DocFormat::Docx);
    ASSERT_TRUE(document);
    auto written = core::document::write(*document, DocFormat::Docx);
    ASSERT_TRUE(written);
    const auto bytes = as_string(*written);
    const auto main = test_support::entry_data(bytes, "word/document.xml");
    // Matching whole tags fixes the ids together with the attribute order, so renumbering 3 or 7,
    // or splitting the link differently, would fail.
    for (const char* held : {"<w:bookmarkStart w:id=\"3\" w:name=\"top\"/>", "<w:commentRangeStart w:id=\"7\"/>", "<w:commentReference w:id=\"7\"/>",
                             // As the source writes it: an unedited paragraph is written as read.
                             "<w:hyperlink r:id=\"rId9\" w:anchor=\"synopsis\">", "<w:hyperlink w:anchor=\"top\">",
                             "<w:sym w:font=\"Symbol\" w:char=\"F0AE\"/>"})
        EXPECT_NE(main.find(held), std::string::npos) << held << "\n" << main;
    // These two parts have to come back byte for byte, including rId8 and rId9, on which the
    // references in the body depend.
    EXPECT_EQ(test_support::entry_data(bytes, "word/comments.xml"), test_support::entry_data(source, "word/comments.xml"));
    EXPECT_EQ(test_support::entry_data(bytes, "word/_rels/document.xml.rels"),
              test_support::entry_data(source, "word/_rels/document.xml.rels"));
    // The second round starts from the saved bytes. The whole package is compared this time, so
    // the order of its entries and anything else the writer produces has to be repeatable too.
    auto again = core::document::read(*written, DocFormat::Docx);
    ASSERT_TRUE(again);
    auto twice = core::document::write(*again, DocFormat::Docx);
    ASSERT_TRUE(twice);
    EXPECT_EQ(as_string(*twice), bytes);
}

} // namespace

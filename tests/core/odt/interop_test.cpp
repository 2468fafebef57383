// Files made by LibreOffice and pandoc, read, saved unedited and read again,
// checked against what those programs make of them.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>
#include <sstream>

#include "core/package/zip_package.hpp"
#include "tests/core/odt/odt_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::bytes_of;
using odt_fixture::text_of;

// The tests below look for these very words: the "Lists" heading, "nested one", "second", "wide
// cell", "Fifth level" and a count of one image. Change them together.
const char* const page_html = R"(<html><head><meta charset="utf-8"><title>t</title></head><body>
<h1>Main heading</h1><p>Intro with <b>bold</b>, <i>italic</i>, <u>under</u> and <a href="http://example.com/">a link</a>.</p>
<h2>Lists</h2><ul><li>one<ul><li>nested one</li><li>nested two</li></ul></li><li>two</li></ul>
<ol><li>first</li><li>second</li></ol>
<h3>Table</h3><table border="1"><tr><td colspan="2">wide cell</td><td>c</td></tr><tr><td>a</td><td>b</td><td>c</td></tr></table>
<h5>Fifth level</h5><p>Picture: <img src="data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAAEElEQVR4nGP4z8DAwMDAAAAPAQH/3FJzCQAAAABJRU5ErkJggg==" width="40" height="20"></p>
<p style="text-align:center">Centered text</p></body></html>)";

// Covers what HTML cannot: header, footer, footnote, comment, and tracked insertion and deletion.
// The page is given in twips, twenty to a point: 16838 x 11906 is about 841.9 x 595.3 pt, the size
// the dump test expects.
const char* const notes_rtf = R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}}
{\*\revtbl{Unknown;}{Alice;}}
\paperw16838\paperh11906\landscape\margl1134\margr1134\margt1134\margb1134
{\header\pard\plain Header text\par}
{\footer\pard\plain Footer text\par}
\pard\plain Body with a footnote{\super\chftn{\footnote\pard\plain{\super\chftn} The footnote text.}} here.\par
\pard\plain Commented {\*\atnid A}{\*\atnauthor Ann}\chatn{\*\annotation\pard\plain A comment.}word.\par
\pard\plain Tracked {\revised\revauth1\revdttm0 inserted }text and {\deleted\revauthdel1\revdttmdel0 removed }end.\par
})";

// Goes through pandoc instead of LibreOffice, so the reader also meets a footnote, a nested list
// and a table without a header row as another program writes them.
const char* const report_md = R"(# Report

Some *italic* and **bold** text with a footnote.[^1] And a [link](http://example.com).

- bullet one
    - nested a
- bullet two

-------  ------
 1        2
 3        4
-------  ------

[^1]: The note text.
)";

// Cuts text into words so that line breaks, indents and column padding do not count, and removes
// what pandoc's plain text adds to the content. Whole words such as "-", "-------", "1.", "[]" and
// "[1]" are dropped, while "1.5" stays because the marker must match the entire word.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    std::string word;
    static const std::regex marker(R"(^(-+|\d+\.|\[\]|\[\d+\])$)");
    static const std::regex reference(R"(\^?\(?\[\d+\]\)?)");
    while (in >> word) {
        if (std::regex_match(word, marker))
            continue;
        // A note reference may cling to a word: "footnote.[1]" becomes "footnote.". A word that
        // was only a reference, such as "^[2]", ends up empty and is left out.
        word = std::regex_replace(word, reference, "");
        if (!word.empty())
            out.push_back(word);
    }
    return out;
}

// Shows a paragraph as a reader sees it with changes accepted: inserted text stays, deleted text
// goes, and the placeholder runs that stand for pictures and notes are skipped. The closing
// newline keeps the last word from joining the next paragraph's first.
void append_visible(const Paragraph& paragraph, std::string& out) {
    for (const auto& run : paragraph.runs) {
        bool deleted = run.revision && run.revision->kind == RevisionKind::Deletion;
        if (run.text != atom_text && !deleted)
            out += run.text;
    }
    out += '\n';
}

// Body text then footnotes, as pandoc's plain text orders them.
std::string reading_text(const Document& document) {
    std::string out;
    for (const auto& block : document.blocks) {
        for (const auto* paragraph : Document::block_paragraphs(block))
            append_visible(*paragraph, out);
    }
    // Headers, footers and comments are not added here; the dump of marked.fodt checks those.
    for (const auto& note : document.notes) {
        for (const auto& paragraph : note.paragraphs)
            append_visible(paragraph, out);
    }
    return out;
}

// Compares the content alone. Other members, such as the document's origin, may differ without
// failing a round trip.
bool same_model(const Document& a, const Document& b) {
    return a.blocks == b.blocks && a.images == b.images && a.section == b.section && a.notes == b.notes
        && a.comments == b.comments;
}

// The office conversions run once for the suite, and all its tests, including the DOCX one further
// down, share the folder. Tests may add files to it but must not change the sources, since another
// test may read them later.
class OdtInterop : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new test_support::TempDir("ravilo-odt-");
        const auto& dir = s_dir->path();
        test_support::write_file(dir / "page.html", page_html);
        test_support::write_file(dir / "notes.rtf", notes_rtf);
        test_support::write_file(dir / "report.md", report_md);
        run(soffice() + " --convert-to odt page.html notes.rtf");
        run(soffice() + " --convert-to docx notes.rtf");
        // The rename has to come before the next conversion: from notes.docx, LibreOffice would
        // write notes.odt and replace the one made straight from the RTF.
        std::filesystem::rename(dir / "notes.docx", dir / "wordnotes.docx");
        run(soffice() + " --convert-to odt wordnotes.docx");
        run(soffice() + " --convert-to fodt notes.rtf");
        run("pandoc report.md -o pandoc.odt");
        // A byte order mark and blank lines before the XML, which the reader must step over. Needs
        // the notes.fodt made above.
        test_support::write_file(dir / "marked.fodt", "\xEF\xBB\xBF\r\n\n" + test_support::read_file(dir / "notes.fodt"));
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    static std::string soffice() { return test_support::soffice(s_dir->path()); }
    // Runs inside the shared folder, which is why commands use bare file names. Error output is
    // thrown away; normal output goes to the caller if asked for.
    static int run(const std::string& command, std::string* output = nullptr) {
        return test_support::run_in(s_dir->path(), command + " 2>/dev/null", output);
    }
    static const std::filesystem::path& dir() { return s_dir->path(); }

    static test_support::TempDir* s_dir;
};

test_support::TempDir* OdtInterop::s_dir = nullptr;

const std::string_view corpus[] = {"page.odt", "notes.odt", "wordnotes.odt", "notes.fodt", "marked.fodt", "pandoc.odt"};

// Takes each file through read, write and read again, then has outside tools judge the saved copy:
// xmllint for well-formed XML, the zip listing for untouched entries and LibreOffice for the text
// it shows.
TEST_F(OdtInterop, UneditedSavesKeepTheModelAndTheOtherEntries) {
    std::string sources, outputs;
    for (auto name : corpus) {
        SCOPED_TRACE(std::string(name));
        auto source = test_support::read_file(dir() / name);
        ASSERT_FALSE(source.empty());
        auto document = read(bytes_of(source));
        ASSERT_TRUE(document) << document.error().text();
        auto first = write(*document);
        ASSERT_TRUE(first) << first.error().text();
        auto again = read(*first);
        ASSERT_TRUE(again) << again.error().text();
        EXPECT_TRUE(same_model(*document, *again));
        // Saving a second time must give the same bytes, so repeated saves do not drift.
        EXPECT_EQ(text_of(write(*again).value()), text_of(*first));
        auto out_name = "saved-" + std::string(name);
        test_support::write_file(dir() / out_name, text_of(*first));
        sources += " " + std::string(name);
        outputs += " " + out_name;

        // A flat file is one XML document with no package inside, so the entry checks below do not
        // apply.
        if (name.ends_with(".fodt")) {
            EXPECT_EQ(run("xmllint --noout " + out_name), 0);
            continue;
        }
        auto before = test_support::zipinfo_fields(dir() / name);
        auto after = test_support::zipinfo_fields(dir() / out_name);
        for (const auto& [entry, fields] : before) {
            // These three may be rewritten by a save; all other entries of the source must keep
            // their listed fields.
            if (entry == "content.xml" || entry == "styles.xml" || entry == "META-INF/manifest.xml")
                continue;
            // An entry lost in saving gets blank fields from the lookup, and so fails here too.
            EXPECT_EQ(after[entry], fields) << entry;
        }
        auto package = package::Package::open(text_of(*first)).value();
        for (const auto& entry : {"content.xml", "styles.xml", "META-INF/manifest.xml"}) {
            auto part = package.read(entry).value();
            // The read itself can succeed without finding the entry, hence this second check.
            ASSERT_TRUE(part) << entry;
            test_support::write_file(dir() / "part.xml", *part);
            EXPECT_EQ(run("xmllint --noout part.xml"), 0) << entry;
        }
    }
    ASSERT_EQ(run(soffice() + " --convert-to txt:Text --outdir txt" + sources + outputs), 0);
    for (auto name : corpus) {
        // LibreOffice itself takes a flat file behind a mark and blank lines for plain text.
        if (name == "marked.fodt")
            continue;
        auto stem = std::filesystem::path(name).stem().string();
        auto theirs = test_support::read_file(dir() / "txt" / (stem + ".txt"));
        // Without this, two empty exports would count as equal.
        EXPECT_FALSE(theirs.empty()) << name;
        EXPECT_EQ(test_support::read_file(dir() / "txt" / ("saved-" + stem + ".txt")), theirs) << name;
    }
}

// Pandoc judges the words and our own dump the structure. Flat files are left out of the first
// part, as pandoc is told to expect an ODT package.
TEST_F(OdtInterop, TextMatchesPandocsAndTheDumpShowsTheStructure) {
    for (auto name : corpus) {
        if (!name.ends_with(".odt"))
            continue;
        SCOPED_TRACE(std::string(name));
        std::string plain;
        ASSERT_EQ(run("pandoc -f odt -t plain --wrap=none " + std::string(name), &plain), 0);
        auto document = read(bytes_of(test_support::read_file(dir() / name))).value();
        EXPECT_EQ(words(reading_text(document)), words(plain));
    }
    std::string dump;
    ASSERT_EQ(run(std::string(RAVILO_CLI_PATH) + " doc dump page.odt", &dump), 0);
    // List levels count from 0, so "nested one" is at level 1 and "second" at level 0.
    for (auto line : {"paragraph [heading 2] Lists", "paragraph [normal, bullet list level 1] nested one",
                      "paragraph [normal, numbered list level 0] second", "cell 1,1 span 2: wide cell", "images 1"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
    ASSERT_EQ(run(std::string(RAVILO_CLI_PATH) + " doc dump marked.fodt", &dump), 0);
    for (auto line : {"header [normal] Header text", "footer [normal] Footer text", "comment  by Ann: A comment.",
                      "page 841.89 x 595.30 pt"})
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\n" << dump;
}

// Adds a bulleted header, a footnote and two more uses of the one picture, then looks for them in
// the PDF that LibreOffice makes, so the result does not rest on our own reader.
TEST_F(OdtInterop, WrittenHeaderListNoteAndPictureShowInLibreOffice) {
    auto document = read(bytes_of(test_support::read_file(dir() / "page.odt"))).value();
    ASSERT_EQ(document.images.size(), 1u);
    auto header = Paragraph::plain("Header bullet");
    header.format.list = ListItem{ListKind::Bullet, 0};
    document.section.bands.header = {header};
    // The note goes in first because the run below refers to it by its index, the last in the
    // list.
    document.notes.push_back(Note{{Paragraph::plain("Footnote body")}, std::nullopt});
    auto extra = Paragraph::plain("Twice:");
    // Runs point to images by index, so one stored picture can appear several times: once from the
    // page and twice here.
    extra.runs.push_back(document::Run::image_atom(0));
    extra.runs.push_back(document::Run::note_atom(document.notes.size() - 1));
    extra.runs.push_back(document::Run::image_atom(0));
    document.blocks.push_back(extra);
    auto written = write(document).value();
    test_support::write_file(dir() / "edited.odt", text_of(written));
    ASSERT_EQ(run(soffice() + " --convert-to pdf edited.odt"), 0);
    std::string text, images;
    ASSERT_EQ(run("pdftotext -layout edited.pdf -", &text), 0);
    EXPECT_NE(text.find("\xE2\x80\xA2"), std::string::npos) << text;  // the header's bullet
    EXPECT_NE(text.find("Header bullet"), std::string::npos);
    // The note must start a line of its own and carry the number 1.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(\n\s*1\s*Footnote body)"))) << text;
    ASSERT_EQ(run("pdfimages -list edited.pdf", &images), 0);
    EXPECT_GE(std::ranges::count(images, '\n'), 2 + 3) << images;  // two heading lines, then the original and two more
    auto back = read(written).value();
    auto content = package::Package::open(text_of(written)).value().read("content.xml").value().value();
    // The edits must leave the rest alone: the <h5> heading keeps outline level 5.
    EXPECT_NE(content.find(R"(text:outline-level="5">Fifth level)"), std::string::npos);
    EXPECT_EQ(back.section.bands.header.at(0).format.list, header.format.list);
}

} // namespace
} // namespace core::document::odt

namespace core::document::odt {
namespace {

// Converts in both directions with the command-line tool, then lets LibreOffice export originals
// and results in one run and compares their text. The exports are named after the file stem, so
// every input needs its own stem, and they go to "conv", apart from the other test's "txt".
TEST_F(OdtInterop, ConversionsToAndFromDocxKeepTheText) {
    const std::string cli = RAVILO_CLI_PATH;
    ASSERT_EQ(run(cli + " doc convert wordnotes.docx from-docx.odt"), 0);
    ASSERT_EQ(run(cli + " doc convert page.odt from-odt.docx"), 0);
    ASSERT_EQ(run(cli + " doc convert pandoc.odt from-pandoc.docx"), 0);
    ASSERT_EQ(run(soffice() + " --convert-to txt:Text --outdir conv wordnotes.docx from-docx.odt page.odt from-odt.docx pandoc.odt from-pandoc.docx"), 0);
    // Trailing blank lines aside: a body ending in a table gains an empty paragraph in DOCX.
    auto txt = [&](std::string_view stem) {
        auto text = test_support::read_file(dir() / "conv" / (std::string(stem) + ".txt"));
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    };
    // Guards the comparison below against passing on two empty texts.
    EXPECT_FALSE(txt("wordnotes").empty());
    EXPECT_EQ(txt("from-docx"), txt("wordnotes"));
    EXPECT_EQ(txt("from-odt"), txt("page"));
    EXPECT_EQ(txt("from-pandoc"), txt("pandoc"));
}

} // namespace
} // namespace core::document::odt

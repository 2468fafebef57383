// Read a file, change one word, write it in its own format: what the user did
// not touch comes back as it was, or the document says that saving loses
// something (the screen then asks first).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;

using formats_test::as_bytes;
using formats_test::as_string;
using formats_test::install_formats;

// Changes the first occurrence and leaves later ones alone, as change_word does in the document,
// so a test can build the expected file from the source text. Both must land on the same word: a
// source with "word" in its markup ahead of the edited paragraph would be changed there instead,
// and the comparison would fail.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    auto at = text.find(from);
    // A text without `from` comes back unchanged; replace() at npos would throw std::out_of_range.
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// What the user does: "word" in the first paragraph holding it becomes "term".
bool change_word(Document& document) {
    // A block that is not a Paragraph is passed over whole, so a word inside a table, say, is not
    // found. The sources here keep theirs in a top-level paragraph.
    for (Block& block : document.blocks) {
        auto* paragraph = std::get_if<Paragraph>(&block);
        if (!paragraph)
            continue;
        for (Run& run : paragraph->runs) {
            // The word has to lie whole within one plain run; one split over two runs is passed
            // over. That puts a demand on the readers too: the HTML source with a script between
            // "wo" and "rd" has to arrive with "word" in a single run, or read_changed fails the
            // case.
            if (run.is_plain() && run.text.find("word") != std::string::npos) {
                run.text = replaced(run.text, "word", "term");
                // Stopping here limits the edit to one occurrence, the same number that replaced()
                // changes in the expected text.
                return true;
            }
        }
    }
    // False means nothing was edited. Callers check it, because a file written from an unedited
    // document says nothing about what an edit does to its surroundings.
    return false;
}

// Makes a comparison blind to the number of blank lines and to a newline at the end, and to
// nothing else: a kept line is copied whole, with its indentation, trailing spaces and any
// carriage return. For example "a\n\nb\n" and "a\nb" both give {"a", "b"}.
std::vector<std::string> non_blank_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Spaces, tabs and carriage returns count as blank, so the empty line of a CRLF file,
        // which is "\r" after the split at "\n", is dropped as well.
        if (line.find_first_not_of(" \t\r") != std::string_view::npos)
            lines.emplace_back(line);
        // The last line has no newline after it. Without this exit, npos + 1 would wrap to 0,
        // remove_prefix would take nothing away and the loop would never end.
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Kept asks for two things: no loss reported and the unchanged lines written back. Lossy asks for
// a reported loss and leaves the written file unchecked.
enum class Outcome { Kept, Lossy };

// One source file and what is expected of it. The construct's name labels failures; the source is
// the whole file, including the paragraph that change_word edits.
struct Case {
    const char* construct;
    DocFormat format;
    std::string source;
    Outcome outcome;
    // Kept: what the written file must hold besides the unchanged lines (Markdown).
    std::string holds = {};
};

// Reads the source and edits it in one step, so the caller gets a document that already differs
// from its file. It uses EXPECT and not ASSERT because a fatal assertion can't be used in a
// function that returns a value.
Document read_changed(const Case& c, const Bytes& bytes) {
    auto document = core::document::read(bytes, c.format);
    EXPECT_TRUE(document) << c.construct;
    // A failed read gives an empty document, so the caller runs on with nothing in it; the EXPECT
    // above has already failed the test.
    if (!document)
        return {};
    EXPECT_TRUE(change_word(*document)) << c.construct;
    // The move is needed: the expression is the value inside the read result, not a local
    // variable, so a plain return would copy the whole document.
    return std::move(*document);
}

class Untouched : public testing::Test {
protected:
    // Runs before each test body. FromLibreOffice overrides it and has to call it itself.
    void SetUp() override { install_formats(); }
};

TEST_F(Untouched, MarkdownAndHtmlKeepWhatTheyCannotModelOrSayTheyLoseIt) {
    // Stands first in each Markdown source, so that the first "word" in the file and in the
    // document is this one and the construct under test lies in a block the edit does not touch.
    const std::string change = "Change this word here.\n\n";
    const std::vector<Case> cases = {
        {"code span", DocFormat::Markdown, change + "Use `make` and ``a ` tick`` now.\n", Outcome::Kept},
        {"code span in a list", DocFormat::Markdown, change + "- run `ls -l` first\n- then `x`\n", Outcome::Kept},
        {"fence language", DocFormat::Markdown, change + "```cpp\nint main() {}\n```\n", Outcome::Kept},
        {"reference links", DocFormat::Markdown,
         change + "See [the guide][r1], [Ref] and [r1][].\n\n[r1]: http://example.org/a \"A\"\n[ref]: http://example.org/b\n",
         Outcome::Kept},
        {"task boxes", DocFormat::Markdown, change + "- [ ] open task\n- [x] done task\n", Outcome::Kept},
        {"footnote labels", DocFormat::Markdown, change + "A note[^n] and[^long].\n\n[^n]: The note.\n\n[^long]: Two.\n",
         Outcome::Kept},
        {"raw HTML block", DocFormat::Markdown, change + "<div class=\"box\">\n<b>raw</b> html\n</div>\n\nAfter.\n",
         Outcome::Kept},
        {"HTML comment", DocFormat::Markdown, change + "<!-- a\n\nremark -->\n\nAfter.\n", Outcome::Kept},
        {"link title", DocFormat::Markdown, change + "[site](http://example.com \"Site title\")\n", Outcome::Kept},
        // Markup around the changed text is written as read, in its paragraph too; inside the changed words it goes with them.
        {"script", DocFormat::Html, "<p>Change this word here.</p><script>var x = 1;</script>", Outcome::Kept},
        {"script beside the changed text", DocFormat::Html, "<p>Change this word <script>var x = 1;</script>here.</p>",
         Outcome::Kept},
        {"script in the changed text", DocFormat::Html, "<p>Change this wo<script>var x = 1;</script>rd here.</p>",
         Outcome::Lossy},
        {"style sheet", DocFormat::Html, "<head><style>p{color:red}</style></head><p>Change this word here.</p>",
         Outcome::Kept},
        {"form and input", DocFormat::Html, "<p>Change this word here.</p><form action=\"/s\"><input name=\"q\"></form>",
         Outcome::Kept},
        {"class", DocFormat::Html, "<p>Change this word here.</p>\n<p class=\"note\">Aside</p>\n", Outcome::Kept},
        {"class of the changed paragraph", DocFormat::Html, "<p class=\"lead\">Change this word here.</p>\n", Outcome::Kept},
        {"title", DocFormat::Html, "<title>Page</title><h1>Report</h1><p>Change this word here.</p>", Outcome::Kept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.construct);
        Document document = read_changed(c, as_bytes(c.source));
        // Asked after the edit, so that a loss the edit itself causes is counted too, as with the
        // script inside the changed word.
        const auto losses = losses_as(document, c.format);
        // Fails in both directions: a Kept case that reports a loss, and a Lossy case that reports
        // none.
        EXPECT_EQ(!losses.empty(), c.outcome == Outcome::Lossy);
        // There is no expected text to compare for a lossy case. In its source "word" is cut in
        // two by the script, so replaced() would find nothing to change.
        if (c.outcome == Outcome::Lossy)
            continue;
        auto written = write(document, c.format);
        ASSERT_TRUE(written);
        // The lines must match in order and character for character; blank lines between blocks
        // may differ in number.
        EXPECT_EQ(non_blank_lines(as_string(*written)), non_blank_lines(replaced(c.source, "word", "term")));
    }
}

// Starts from a document built in memory, not from a source text. The first write makes the page,
// and reading, editing and writing that page again must repeat it exactly except for the one word.
TEST_F(Untouched, OurOwnPagesAndTextsLoseNothing) {
    Document document = Document::from_paragraphs({Paragraph::plain("Report"), Paragraph::plain("Change this word here."),
                                                   Paragraph::plain("Last one.")});
    std::get<Paragraph>(document.blocks[0]).format.role = Role::heading(1);
    for (DocFormat format : {DocFormat::Html, DocFormat::Markdown}) {
        SCOPED_TRACE(format_name(format));
        auto page = write(document, format);
        ASSERT_TRUE(page);
        auto back = core::document::read(*page, format);
        ASSERT_TRUE(back);
        // Checked before the edit: a page this program wrote must not make it warn about losses
        // when that page is opened and saved again.
        EXPECT_FALSE(back->is_lossy_as(format)) << as_string(*page);
        ASSERT_TRUE(change_word(*back));
        auto again = write(*back, format);
        ASSERT_TRUE(again);
        // Compares whole files, blank lines included, which is stricter than the line comparison
        // used for foreign sources. It also relies on the written page having no "word" ahead of
        // the paragraph, for instance in a style sheet.
        EXPECT_EQ(as_string(*again), replaced(as_string(*page), "word", "term"));
    }
}

TEST_F(Untouched, RtfHiddenTextComesBack) {
    // The second paragraph holds two hidden groups. The first has escaped braces in its text; the
    // second has two spaces after \v, of which the first ends the control word and the second is
    // text.
    const std::string source = "{\\rtf1\\ansi{\\fonttbl\\f0 Arial;}\\pard Change this word here.\\par"
                               "\\pard Visible {\\v secret \\{note\\}} text{\\v  more}.\\par}";
    Document document = read_changed({"hidden text", DocFormat::Rtf, source, Outcome::Kept}, as_bytes(source));
    // The same document is lossless in one format and lossy in another, because hidden text has a
    // place in RTF but is reported as lost for HTML.
    EXPECT_FALSE(document.is_lossy_as(DocFormat::Rtf));
    EXPECT_TRUE(document.is_lossy_as(DocFormat::Html));
    // Hidden text is left out of the plain text, while the visible spaces on both sides of the
    // first group stay. That is why two spaces stand between "Visible" and "text".
    EXPECT_EQ(document.plain_text(), "Change this term here.\nVisible  text.");
    auto written = write(document, DocFormat::Rtf);
    ASSERT_TRUE(written);
    const std::string rtf = as_string(*written);
    EXPECT_NE(rtf.find("{\\v secret \\{note\\}}"), std::string::npos) << rtf;
    // Both spaces must be written. With one, a reader would take it as the end of the control word
    // and the hidden text would become "more" without its leading space.
    EXPECT_NE(rtf.find("{\\v  more}"), std::string::npos) << rtf;
    auto again = core::document::read(*written, DocFormat::Rtf);
    ASSERT_TRUE(again);
    // Both sides hold the edited word, so equality shows that writing and reading again changes
    // nothing further in the blocks, hidden runs included.
    EXPECT_EQ(again->blocks, document.blocks);
}

TEST_F(Untouched, TextKeepsTheBytesOfUntouchedLines) {
    struct TextCase {
        const char* name;
        std::string source;
    };
    const std::vector<TextCase> cases = {
        {"malformed byte", "\xD0\x91\xD1\x83 \xD1\x9E\xD0\xB7\xD0\xB1\xD0\xB5\xD0\xBA \xD0\xBC\xD0\xB0\xD1\x82\xD0\xBD\xD0\xB8.\n"
                           "\xD0\x91\xD1\x83 \xFF \xD0\xBC\xD0\xB0\xD1\x82\xD0\xBD\xD0\xB8 \xD1\x9E\xD0\xB7\xD0\xB1\xD0\xB5\xD0\xBA.\n"
                           "Change this word here.\n"},
        {"malformed byte, CRLF and a mark", "\xEF\xBB\xBF" "bad \xC3 cut\r\nChange this word here.\r\nlast \xFE"},
        {"malformed bytes after the change", "Change this word here.\n\xD1\x9E\xD0\xB7\xD0\xB1\xD0\xB5\xD0\xBA \x80\x80 "
                                             "\xD0\xBC\xD0\xB0\xD1\x82\xD0\xBD\xD0\xB8 \xD0\xBC\xD0\xB0\xD1\x82\xD0\xBD\xD0\xB8\n"},
        // Each line keeps its own end, the edited one too.
        {"mixed line ends", "First line\r\nChange this word here.\rthird\nfourth\r\nlast"},
        {"mixed line ends and a mark", "\xEF\xBB\xBF" "one\rtwo\r\nChange this word here.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes source = as_bytes(c.source);
        auto decoded = core::text::decode(source);
        // The malformed bytes must not turn the detection to another encoding, since the expected
        // results below are the UTF-8 source with one ASCII word changed.
        ASSERT_TRUE(decoded.encoding.is_utf8());
        const std::string edited = replaced(decoded.text, "word", "term");
        // The source bytes are passed along with the edited text, because the decoded text alone
        // can't tell which malformed byte or which line end stood in a line. Lines that did not
        // change have to come back exactly as they are in the source.
        EXPECT_EQ(as_string(text::encode_keeping(edited, decoded.file_encoding(), source)),
                  replaced(c.source, "word", "term"));
        // With no edit at all the whole source must come back, byte order mark and mixed line ends
        // included.
        EXPECT_EQ(as_string(text::encode_keeping(decoded.text, decoded.file_encoding(), source)), c.source);
    }
    // A valid file of one line end saves as the encoding writes it.
    const Bytes valid = as_bytes("a\r\nb\r\nc");
    auto decoded = core::text::decode(valid);
    EXPECT_EQ(text::encode_keeping(decoded.text, decoded.file_encoding(), valid),
              core::text::encode(decoded.text, decoded.file_encoding()));
    // Another line ending chosen for mixed ones makes them all that.
    const Bytes mixed = as_bytes("a\r\nb\r\nc\nd");
    decoded = core::text::decode(mixed);
    auto lf = decoded.file_encoding();
    // Only the line ending differs from what was decoded. The source has two CRLF ends and one LF,
    // and all three come out as LF: a line ending the caller chooses wins over the ones in the
    // source.
    lf.line_ending = core::text::LineEnding::Lf;
    EXPECT_EQ(as_string(text::encode_keeping(decoded.text, lf, mixed)), "a\nb\nc\nd");
}

// Files LibreOffice makes, read, changed and written back.
class FromLibreOffice : public Untouched {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp and the test body is not run, so a machine without soffice
        // skips these tests and does not fail them.
        if (!test_support::succeeds("command -v soffice"))
            GTEST_SKIP() << "LibreOffice is part of the test setup";
        Untouched::SetUp();
    }
    // Writes the flat XML into the test's directory and has soffice turn it into a real package
    // under "out". The name becomes the input's file name, so two conversions in one test need
    // different names. A failed conversion fails the test and returns an empty path.
    fs::path convert(std::string_view name, std::string_view fodt, std::string_view filter, std::string_view extension) {
        const fs::path input = m_dir / (std::string(name) + ".fodt");
        test_support::write_file(input, fodt);
        auto out = test_support::soffice_convert(m_dir.path(), input, filter, extension, m_dir / "out");
        EXPECT_TRUE(out) << name;
        return out.value_or(fs::path());
    }
    // As with read_changed, a failed read yields an empty document and the test runs on. Callers
    // that index blocks or comments assert the size first.
    Document read_file(const fs::path& path, DocFormat format) {
        auto document = read_path(path, format);
        EXPECT_TRUE(document) << path;
        return document ? std::move(*document) : Document{};
    }
    test_support::TempDir m_dir{"ravilo-untouched-"};
};

// Attributes of the root element. A prefix used in a head or body passed to fodt() has to be
// declared here, or the XML is not namespace-well-formed.
constexpr std::string_view namespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"";

// The head goes in front of office:body, where styles belong, and the body becomes the children of
// office:text. Both are inserted as they are, so callers pass finished XML with its special
// characters escaped.
std::string fodt(std::string_view head, std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document " + std::string(namespaces) + ">" +
           std::string(head) + "<office:body><office:text>" + std::string(body) + "</office:text></office:body></office:document>";
}

// A 1 x 1 PNG.
constexpr std::string_view dot =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC";

// Cuts the text element out of content.xml, from its start tag up to its end tag, so that styles
// and font declarations around it play no part in a comparison. If either tag is missing the
// result is empty.
std::string office_text(const fs::path& odt) {
    const std::string content = test_support::entry_data(test_support::read_file(odt), "content.xml");
    auto start = content.find("<office:text");
    auto end = content.find("</office:text>");
    return start == std::string::npos || end == std::string::npos ? std::string() : content.substr(start, end - start);
}

TEST_F(FromLibreOffice, OdtCaptionsStayAndSectionsAreALoss) {
    const fs::path caption = convert(
        "caption", fodt("", "<text:sequence-decls><text:sequence-decl text:display-outline-level=\"0\" text:name=\"Illustration\"/></text:sequence-decls>"
                            "<text:p>Change this word here.</text:p><text:p><draw:frame draw:name=\"Frame1\" text:anchor-type=\"as-char\" svg:width=\"3cm\">"
                            "<draw:text-box fo:min-height=\"1cm\"><text:p text:style-name=\"Illustration\"><draw:frame draw:name=\"Image1\" "
                            "text:anchor-type=\"as-char\" svg:width=\"1cm\" svg:height=\"1cm\"><draw:image><office:binary-data>" +
                                std::string(dot) +
                                "</office:binary-data></draw:image></draw:frame><text:line-break/>Illustration <text:sequence "
                                "text:ref-name=\"refIllustration0\" text:name=\"Illustration\" text:formula=\"ooow:Illustration+1\" "
                                "style:num-format=\"1\">1</text:sequence>: A red dot</text:p></draw:text-box></draw:frame></text:p>"
                                "<text:p>Last one.</text:p>"),
        "odt", "odt");
    Document document = read_file(caption, DocFormat::Odt);
    EXPECT_FALSE(document.is_lossy_as(DocFormat::Odt));
    ASSERT_TRUE(change_word(document));
    const fs::path saved = m_dir / "saved.odt";
    ASSERT_TRUE(save(document, saved, DocFormat::Odt));
    // Compares with the file LibreOffice made, not with the flat source, since its export may
    // phrase the same content differently. The frame, picture and sequence field must come back
    // character for character.
    EXPECT_EQ(office_text(saved), replaced(office_text(caption), "word", "term"));

    const fs::path section = convert(
        "section", fodt("<office:automatic-styles><style:style style:name=\"Sect1\" style:family=\"section\"><style:section-properties>"
                        "<style:columns fo:column-count=\"2\" fo:column-gap=\"0.5cm\"/></style:section-properties></style:style>"
                        "</office:automatic-styles>",
                        "<text:p>Change this word here.</text:p><text:section text:style-name=\"Sect1\" text:name=\"Section1\">"
                        "<text:p>Left</text:p><text:p>Right</text:p></text:section>"),
        "odt", "odt");
    // Two columns in a section are enough to make the save lossy. The check looks for this one
    // loss by its kind, and nothing is edited or written.
    EXPECT_TRUE(losses_as(read_file(section, DocFormat::Odt), DocFormat::Odt).has(odt::sections));
}

TEST_F(FromLibreOffice, CommentsWithoutADateStayWithout) {
    const std::string source =
        fodt("", "<text:p>Commented<office:annotation><dc:creator>Ann</dc:creator><text:p>A remark</text:p></office:annotation> "
                 "word here.</text:p>");
    // Each format is paired with soffice's filter argument and the file extension. For DOCX the
    // two differ, because the filter is named after the colon.
    const std::vector<std::pair<DocFormat, std::pair<std::string, std::string>>> formats = {
        {DocFormat::Odt, {"odt", "odt"}}, {DocFormat::Docx, {"docx:MS Word 2007 XML", "docx"}}, {DocFormat::Rtf, {"rtf", "rtf"}}};
    for (const auto& [format, filter] : formats) {
        SCOPED_TRACE(format_name(format));
        // The extension serves as the file name too, which keeps the three inputs apart in the one
        // directory.
        const fs::path made = convert(filter.second, source, filter.first, filter.second);
        Document document = read_file(made, format);
        ASSERT_EQ(document.comments.size(), 1u);
        EXPECT_EQ(document.comments[0].author, "Ann");
        // A missing date must stay missing in the model; one filled in while reading would be
        // written out as if the file had held it.
        EXPECT_EQ(document.comments[0].date, std::nullopt);
        // The DOCX and RTF files test reading alone; the edit and the save that follow are for
        // ODT.
        if (format != DocFormat::Odt)
            continue;
        ASSERT_TRUE(change_word(document));
        const fs::path saved = m_dir / "dateless.odt";
        ASSERT_TRUE(save(document, saved, DocFormat::Odt));
        EXPECT_EQ(office_text(saved).find("dc:date"), std::string::npos) << office_text(saved);
    }
}

TEST_F(FromLibreOffice, DocxHeadingOutlineThatNumbersNothingIsNoList) {
    // The outline level has an empty number format, so the heading belongs to an outline but shows
    // no number. A reader that went by the outline alone would take the heading for a list item.
    const fs::path docx = convert(
        "heading",
        fodt("<office:styles><style:style style:name=\"Heading_20_1\" style:display-name=\"Heading 1\" style:family=\"paragraph\" "
             "style:default-outline-level=\"1\" style:class=\"text\"/><text:outline-style style:name=\"Outline\">"
             "<text:outline-level-style text:level=\"1\" style:num-format=\"\"/></text:outline-style></office:styles>",
             "<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Annual review</text:h>"
             "<text:p>Change this word here.</text:p>"),
        "docx:MS Word 2007 XML", "docx");
    Document document = read_file(docx, DocFormat::Docx);
    ASSERT_GE(document.blocks.size(), 2u);
    const auto& heading = std::get<Paragraph>(document.blocks[0]);
    EXPECT_EQ(heading.format.role, Role::heading(1));
    EXPECT_FALSE(heading.format.list.has_value());
    auto markdown = write(document, DocFormat::Markdown);
    ASSERT_TRUE(markdown);
    // Written before the edit, from the document as it was read. A heading taken for a list item
    // would have a list marker at this place.
    EXPECT_TRUE(as_string(*markdown).starts_with("# Annual review\n")) << as_string(*markdown);
    // Saved again as DOCX, the heading keeps its style's outline and gets no numbering of its own.
    ASSERT_TRUE(change_word(document));
    auto written = write(document, DocFormat::Docx);
    ASSERT_TRUE(written);
    const std::string body = test_support::entry_data(as_string(*written), "word/document.xml");
    // numPr is the element that ties a paragraph to a numbering. It must be absent from the whole
    // body, which has no list.
    EXPECT_EQ(body.find("numPr"), std::string::npos) << body;
    auto again = core::document::read(*written, DocFormat::Docx);
    ASSERT_TRUE(again);
    EXPECT_FALSE(std::get<Paragraph>(again->blocks[0]).format.list.has_value());
}

} // namespace

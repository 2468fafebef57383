/*
 * Small hand-written XML parts are scanned with the Word, OpenDocument and drawing vocabularies,
 * and the paragraphs found are checked for text, grouping, table places and byte ranges. Word
 * snippets are wrapped into a full document by word_part and scanned by scan_word, which records a
 * failure and then returns an empty list. The function shape folds a paragraph into a short
 * string, so that many cases fit in one table. Range checks cut the source string at the reported
 * offsets, so they need the very string that was scanned. The last test takes the same path with a
 * document converted from HTML.
 */
#include "core/doc_translate/scan.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "core/doc_translate/package.hpp"
#include "office_fixture.hpp"

namespace core::doc_translate::scan {
namespace {

using locate::FixedLocator;
using locate::Section;

constexpr std::string_view word_ns = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string word_part(std::string_view body) {
    // Binds w and mc and nothing else; the test for undeclared prefixes relies on v being unknown
    // here. The body is inserted unescaped.
    return fmt::format(R"(<w:document xmlns:w="{}" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)"
                       "<w:body>{}</w:body></w:document>",
                       word_ns, body);
}

std::vector<Scanned> scan_word(const std::string& xml) {
    FixedLocator locator(Section{Section::Body{}}, false);
    auto found = scan(xml, word_vocabulary(), locator);
    EXPECT_TRUE(found) << found.error().text();
    // A failed scan looks the same as a part without text to the caller, so tests assert the size
    // before they index into the list.
    return found ? std::move(*found) : std::vector<Scanned>{};
}

// Spans joined by "|", atoms as "#": enough to see grouping and atoms.
std::string shape(const markup::Paragraph& paragraph) {
    std::string out;
    for (const auto& item : paragraph.items()) {
        // The separator depends on the output so far and not on the item's index, so an empty span
        // at the start would leave no trace.
        if (!out.empty())
            out += '|';
        if (const auto* span = std::get_if<markup::Span>(&item))
            out += span->text();
        else
            out += '#';
    }
    return out;
}

struct ShapeCase {
    const char* name;
    std::string body;
    std::vector<std::string> shapes;
};

TEST(ScanWord, GroupsRunsByFormattingThatMatters) {
    // Each case lists one shape per paragraph returned, in the order the paragraphs start: Outer
    // comes before Inner although its tail is read later. Revision ids, language and noProof do
    // not split a run, while bold does. Field characters and instructions leave no atom behind, so
    // b and c join into one span across two runs. A paragraph with digits alone counts as
    // textless, and one that only holds alternate content gives no entry of its own.
    const std::vector<ShapeCase> cases = {
        {"bold runs merge",
         R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">Hello </w:t></w:r>)"
         R"(<w:r><w:rPr><w:b/></w:rPr><w:t>world</w:t></w:r></w:p>)",
         {"Hello world"}},
        {"volatile properties ignored",
         R"(<w:p><w:r w:rsidR="00A1"><w:rPr><w:lang w:val="en-US"/><w:b/></w:rPr><w:t xml:space="preserve">One </w:t></w:r>)"
         R"(<w:r w:rsidR="00B2"><w:rPr w:rsidRPr="0F"><w:b/><w:noProof/></w:rPr><w:t>two</w:t></w:r></w:p>)",
         {"One two"}},
        {"bold differs",
         R"(<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Big</w:t></w:r><w:r><w:t>small</w:t></w:r></w:p>)",
         {"Big|small"}},
        {"hyperlink is its own span",
         R"(<w:p><w:r><w:t>See </w:t></w:r><w:hyperlink><w:r><w:t>here</w:t></w:r></w:hyperlink></w:p>)",
         {"See |here"}},
        {"tabs and drawings are atoms, marks vanish",
         R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t></w:r><w:proofErr w:type="spellStart"/><w:bookmarkStart w:id="0"/>)"
         R"(<w:r><w:fldChar w:fldCharType="begin"/><w:instrText>PAGE</w:instrText><w:t>c</w:t></w:r></w:p>)",
         {"a|#|bc"}},
        {"text box paragraph follows its holder",
         R"(<w:p><w:r><w:t>Outer</w:t></w:r><w:r><w:drawing><w:txbxContent><w:p><w:r><w:t>Inner</w:t></w:r></w:p>)"
         R"(</w:txbxContent></w:drawing></w:r><w:r><w:t>tail</w:t></w:r></w:p>)",
         {"Outer|#|tail", "Inner"}},
        {"fallback skipped, choice read",
         R"(<w:p><w:r><mc:AlternateContent><mc:Choice><w:p><w:r><w:t>Choice</w:t></w:r></w:p></mc:Choice>)"
         R"(<mc:Fallback><w:p><w:r><w:t>Fallback</w:t></w:r></w:p></mc:Fallback></mc:AlternateContent></w:r></w:p>)",
         {"Choice"}},
        {"empty and textless paragraphs give nothing",
         R"(<w:p/><w:p><w:pPr><w:jc w:val="center"/></w:pPr></w:p><w:p><w:r><w:t>12 34</w:t></w:r></w:p>)", {}},
        {"deleted text is never read",
         R"(<w:p><w:del><w:r><w:delText>gone</w:delText></w:r></w:del><w:ins><w:r><w:t>new</w:t></w:r></w:ins></w:p>)",
         {"new"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> shapes;
        for (const auto& found : scan_word(word_part(c.body)))
            shapes.push_back(shape(found.paragraph));
        EXPECT_EQ(shapes, c.shapes) << c.name;
    }
}

TEST(ScanWord, RunKeysAreCanonicalProperties) {
    // The hint attribute is in the source but not in the expected key, so it must not keep two
    // otherwise equal runs apart.
    const auto found = scan_word(word_part(
        R"(<w:p><w:r><w:rPr><w:b/><w:sz w:val="20" w:hint="eastAsia"/></w:rPr><w:t>Text</w:t></w:r></w:p>)"));
    ASSERT_EQ(found.size(), 1u);
    const auto& span = std::get<markup::Span>(found[0].paragraph.items()[0]);
    // Each property ends with a semicolon and its attributes follow after a space. The namespace
    // appears under a fixed name and not as the prefix w from the source, so the key does not
    // depend on the prefix a file happens to use.
    EXPECT_EQ(span.key.format, "Word:b;Word:sz Word:val=20;");
    EXPECT_TRUE(span.key.wrappers.empty());
}

TEST(ScanWord, ReferencesDecodeInsideTheirRange) {
    const auto xml = word_part(R"(<w:p><w:r><w:t>Salt &amp; pepper</w:t></w:r></w:p>)");
    const auto found = scan_word(xml);
    ASSERT_EQ(found.size(), 1u);
    // Both std::get and at throw on a wrong item or an empty list, which fails the test instead of
    // reading out of bounds.
    const auto& piece = std::get<markup::Span>(found[0].paragraph.items()[0]).pieces.at(0);
    EXPECT_EQ(piece.text, "Salt & pepper");
    EXPECT_TRUE(piece.in_element);
    // The decoded text has 13 characters but its range covers 17 bytes of source. So the end of a
    // range can't be worked out from the length of the text.
    EXPECT_EQ(xml.substr(piece.range.start, piece.range.end - piece.range.start), "Salt &amp; pepper");
    // The tag range covers just the opening tag, and the paragraph's own start points at its first
    // angle bracket.
    EXPECT_EQ(xml.substr(piece.tag.start, piece.tag.end - piece.tag.start), "<w:t>");
    EXPECT_EQ(found[0].start, xml.find("<w:p>"));
}

// Files written by hand or by lax tools: neither may cost the user the part.
TEST(ScanWord, UndeclaredEntitiesAndPrefixesAreKept) {
    // XML predefines five entities and nbsp is not among them, and no element declares the prefix
    // v. Both must pass without an error, with the reference kept as written.
    const auto xml = word_part(R"(<w:p><w:r><w:t>Tea&nbsp;time</w:t></w:r><v:shape/></w:p>)");
    const auto found = scan_word(xml);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].paragraph.plain(), "Tea&nbsp;time");
    // The number of pieces is left open: only the stretch from the first start to the last end has
    // to match the source.
    const auto& pieces = std::get<markup::Span>(found[0].paragraph.items()[0]).pieces;
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(xml.substr(pieces.front().range.start, pieces.back().range.end - pieces.front().range.start),
              "Tea&nbsp;time");
}

TEST(ScanWord, TableCellsLocateParagraphs) {
    const auto found = scan_word(word_part(
        "<w:p><w:r><w:t>Before</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>A one</w:t></w:r></w:p></w:tc>"
        "<w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>Nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc></w:tr>"
        "<w:tr><w:tc><w:p><w:r><w:t>Row two</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"));
    using locate::Place;
    using locate::TableCell;
    // A cell is given as table, row, column, all counted from 1. The nested table opens second, so
    // its cell is 2, 1, 1 with rows and columns of its own. After it closes, "Row two" belongs to
    // table 1 again, at row 2, column 1.
    const std::vector<Place> expected = {{Place::Flow{}}, {TableCell{1, 1, 1}}, {TableCell{2, 1, 1}}, {TableCell{1, 2, 1}}};
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(found[i].paragraph.location().place, expected[i]) << i;
}

TEST(ScanWord, MalformedPartsFail) {
    // Three kinds of fault: end tags that cross, a byte that can't occur in UTF-8, and a reference
    // to character 0, which XML forbids.
    for (const std::string& xml : {word_part("<w:p><w:r><w:t>x</w:r></w:t></w:p>"), std::string("<a>\xff</a>"),
                                  word_part("<w:p><w:r><w:t>&#0;</w:t></w:r></w:p>")}) {
        // Calls scan directly, because scan_word would record the expected error as a test
        // failure.
        FixedLocator locator(Section{Section::Body{}}, false);
        const auto found = scan(xml, word_vocabulary(), locator);
        ASSERT_FALSE(found) << xml;
        EXPECT_NE(found.error().text().find("document xml: "), std::string::npos) << found.error().text();
    }
}

TEST(ScanOdf, LooseTextAndSpaceElements) {
    const std::string xml =
        R"(<office:text xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><text:p>Wide<text:s text:c="3"/>gap<text:s/>)"
        R"(<text:span>end</text:span></text:p></office:text>)";
    FixedLocator locator(Section{Section::Body{}}, false);
    const auto found = scan(xml, odf_vocabulary(), locator);
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_EQ(found->size(), 1u);
    // A space element with a count of 3 gives three spaces and one without a count gives a single
    // space. The text:span starts an item of its own, hence the bar.
    EXPECT_EQ(shape((*found)[0].paragraph), "Wide   gap |end");
    const auto& pieces = std::get<markup::Span>((*found)[0].paragraph.items()[0]).pieces;
    // The four pieces are "Wide", three spaces, "gap" and one space. They share a span, though
    // they come from text and elements in turn.
    ASSERT_EQ(pieces.size(), 4u);
    // For spaces made by an element the range covers the whole element, so replacing the range
    // replaces the markup too. The flag in_element is false here, while it is true for text inside
    // a Word text element.
    EXPECT_EQ(xml.substr(pieces[1].range.start, pieces[1].range.end - pieces[1].range.start), R"(<text:s text:c="3"/>)");
    EXPECT_FALSE(pieces[1].in_element);
}

TEST(ScanDrawing, LanguageAndProofingAttributesDoNotSplitRuns) {
    // The first two runs differ only in lang, altLang, dirty and err, so they merge. The third
    // lacks b="1" and stays apart. Bullet settings and the end-of-paragraph properties add no
    // item.
    const std::string xml =
        R"(<p:sld xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
        R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><a:p><a:pPr><a:buNone/></a:pPr>)"
        R"(<a:r><a:rPr lang="uz-UZ" b="1" dirty="0"/><a:t>Bir </a:t></a:r>)"
        R"(<a:r><a:rPr lang="en-US" altLang="ru-RU" b="1" err="1"/><a:t>ikki</a:t></a:r>)"
        R"(<a:r><a:rPr lang="en-US"/><a:t> uch</a:t></a:r><a:endParaRPr lang="en-US"/></a:p></p:sld>)";
    FixedLocator locator(Section{Section::Slide{1}}, true);
    const auto found = scan(xml, drawing_vocabulary(), locator);
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ(shape((*found)[0].paragraph), "Bir ikki| uch");
}

TEST(ScanWord, DocumentWrittenByLibreOffice) {
    testing_fixture::TempDir dir;
    // The bold word and the escaped ampersand check that run borders and references come through a
    // real converter as plain text.
    const auto docx = testing_fixture::docx_from_html(
        dir, "<html><body><p>Hello <b>bold</b> world</p><table><tr><td>Cell text</td><td>Other</td></tr></table>"
             "<p>Tom &amp; Jerry</p></body></html>");
    ASSERT_TRUE(docx);
    const auto bytes = testing_fixture::read_file(*docx);
    auto package = package::Package::open(bytes);
    ASSERT_TRUE(package) << package.error().text();
    const auto document = package->read("word/document.xml");
    ASSERT_TRUE(document && *document);
    const auto found = scan_word(**document);
    std::vector<std::string> plain;
    for (const auto& f : found) {
        plain.push_back(f.paragraph.plain());
        for (const auto& item : f.paragraph.items())
            if (const auto* span = std::get_if<markup::Span>(&item)) {
                // The exact markup of a converted file is not fixed here, so the check asks only
                // that each piece's tag offset lands on the start of a tag.
                for (const auto& piece : span->pieces)
                    EXPECT_EQ((*document)->substr(piece.tag.start, 1), "<");
            }
    }
    EXPECT_EQ(plain, (std::vector<std::string>{"Hello bold world", "Cell text", "Other", "Tom & Jerry"}));
    // Guards the index 2 below, which is "Other": first table, first row, second cell.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[2].paragraph.location().place, (locate::Place{locate::TableCell{1, 1, 2}}));
}

} // namespace
} // namespace core::doc_translate::scan

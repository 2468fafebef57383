// Scanning a document.xml in chunks must find exactly what scanning it whole finds:
// the same units in the same order, with the same places and byte ranges,
// and the same error when it fails.
#include <fmt/format.h>

#include <gtest/gtest.h>

#include <random>

#include "core/doc_translate/package.hpp"
#include "core/doc_translate/scan.hpp"
#include "office_fixture.hpp"
#include "tests/support/shell.hpp"

namespace core::doc_translate::scan {
namespace {

using locate::FixedLocator;
using locate::Section;

// Leaves the root element open, and binds only the prefixes w and mc. A case that needs another
// prefix has to declare it on its own element.
constexpr std::string_view root_open =
    R"(<?xml version="1.0" encoding="UTF-8"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">)";

// The body is pasted in as it stands, so a case may pass broken markup, or close the body and open
// a second one itself.
std::string document_xml(std::string_view body) {
    return fmt::format("{}<w:body>{}</w:body></w:document>", root_open, body);
}

std::string paragraph(std::string_view text) { return fmt::format("<w:p><w:r><w:t>{}</w:t></w:r></w:p>", text); }

std::string table(std::string_view first, std::string_view second) {
    return fmt::format("<w:tbl><w:tr><w:tc>{}</w:tc><w:tc>{}</w:tc></w:tr></w:tbl>", paragraph(first), paragraph(second));
}

// Gives the reference result the chunked scans are held to. Every call builds its own locator, so
// nothing one scan leaves in it reaches the next.
Result<std::vector<Scanned>> whole(std::string_view xml) {
    FixedLocator locator(Section{Section::Body{}}, false);
    return scan(xml, word_vocabulary(), locator);
}

// Hands out a factory rather than a locator, so each call of it yields a fresh one. Both statics
// live until the program ends, so the returned reference and the section the lambda reads stay
// valid however long a scan keeps them.
const MakeLocator& body_locator() {
    static const Section body{Section::Body{}};
    static const MakeLocator make = [] { return std::make_unique<FixedLocator>(body, false); };
    return make;
}

Result<std::vector<Scanned>> in_chunks(std::string_view xml, std::size_t chunk) {
    return scan_in_pieces(xml, word_vocabulary(), body_locator(), locate::word_tables(), chunk);
}

// Whether the chunks alone gave the units, cut before every child of the body.
bool cut(std::string_view xml) {
    // True only when cuts were found and the scan over them succeeded; the units themselves are
    // dropped. A false result does not mean that in_chunks fails: the cases that expect false here
    // must still match the whole scan through scan_in_pieces.
    const auto cuts = document::xml::child_cuts(xml, 1);
    return cuts && scan_cut(xml, word_vocabulary(), body_locator(), locate::word_tables(), *cuts);
}

// Chunks of 1 byte cut before every child of the body.
void expect_same(const std::string& name, std::string_view xml, std::initializer_list<std::size_t> chunks = {1, 40, 300}) {
    // The whole scan runs once and every chunk size is compared with it. When it fails, the
    // chunked scan must fail with the same text, and there are no units left to compare. A failed
    // ASSERT leaves only this function, so the calling test carries on with its next case.
    const auto expected = whole(xml);
    for (const auto chunk : chunks) {
        const auto found = in_chunks(xml, chunk);
        ASSERT_EQ(found.has_value(), expected.has_value()) << name << ", chunks of " << chunk;
        if (!expected) {
            EXPECT_EQ(found.error().text(), expected.error().text()) << name << ", chunks of " << chunk;
            continue;
        }
        // Must stay an ASSERT: the loop below indexes both lists by the expected size.
        ASSERT_EQ(found->size(), expected->size()) << name << ", chunks of " << chunk;
        for (std::size_t i = 0; i < expected->size(); ++i)
            EXPECT_TRUE((*found)[i] == (*expected)[i]) << name << ", chunks of " << chunk << ", unit " << i << ": "
                                                       << (*found)[i].paragraph.plain();
    }
}

struct XmlCase {
    std::string name;
    std::string xml;
    bool cut = false; // the chunks alone give the units
};

TEST(ScanInChunks, FindsWhatTheWholeScanFinds) {
    // Tables open in this order in the case that uses it: a/b, c/d, this outer table, its inner
    // table, then e/f. That makes e/f the fifth, so a chunk starting there can place its cells
    // only if the four earlier tables are known.
    const std::string nested =
        "<w:tbl><w:tr><w:tc>" + paragraph("outer one") + "</w:tc><w:tc>" + table("inner a", "inner b") +
        paragraph("after inner") + "</w:tc></w:tr><w:tr><w:tc>" + paragraph("row two") + "</w:tc></w:tr></w:tbl>";
    // Cases that leave the flag out expect cut to be false. Three of them have at most one child
    // in the body, and in the fourth the root holds a paragraph instead of a body. In the prefix
    // case v is bound to the Word namespace and x to a foreign one, so a chunk that begins at such
    // a child must still resolve a prefix declared there.
    const std::vector<XmlCase> cases = {
        {"tiny document", document_xml(paragraph("Alone"))},
        {"empty body", document_xml("")},
        {"one enormous paragraph",
         document_xml("<w:p>" + [] {
             std::string runs;
             for (int i = 0; i < 2000; ++i)
                 runs += fmt::format("<w:r><w:rPr>{}</w:rPr><w:t>word{} </w:t></w:r>", i % 3 ? "" : "<w:b/>", i);
             return runs;
         }() + "</w:p>")},
        {"tables at the cuts, counted through the document",
         document_xml(paragraph("first") + table("a", "b") + table("c", "d") + paragraph("middle") + nested +
                   table("e", "f") + paragraph("last")), true},
        {"wrappers and skipped content between the cuts",
         document_xml(paragraph("one") +
                   R"(<w:sdt><w:sdtPr><w:alias w:val="x"/></w:sdtPr><w:sdtContent>)" + paragraph("in sdt") +
                   table("sdt a", "sdt b") + "</w:sdtContent></w:sdt>" +
                   R"(<mc:AlternateContent><mc:Choice Requires="w14">)" + paragraph("choice") +
                   "</mc:Choice><mc:Fallback>" + table("fallback a", "fallback b") + "</mc:Fallback></mc:AlternateContent>" +
                   table("after fallback", "b") + R"(<w:bookmarkStart w:id="0" w:name="x"/>)" + paragraph("two")), true},
        {"markup between the children that looks like children",
         document_xml(paragraph("one") + "<!-- <w:p> not a child </w:p> -->" + paragraph("two") +
                   "<?pi <w:tbl> ?>\n  " + paragraph("three > two") + R"(<w:p w:rsidR="a>b"><w:r><w:t><![CDATA[<w:p>x</w:p>]]></w:t></w:r></w:p>)" +
                   paragraph("four")), true},
        {"a prefix declared on a child",
         document_xml(R"(<v:p xmlns:v="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><v:r><v:t>own prefix</v:t></v:r></v:p>)" +
                   paragraph("plain") + R"(<x:p xmlns:x="urn:other"><x:r><x:t>other namespace</x:t></x:r></x:p>)" +
                   paragraph("plain again")), true},
        {"units before and after the body",
         std::string(root_open) + "<w:background/><w:hdr>" + table("head a", "head b") + "</w:hdr><w:body>" +
             paragraph("one") + table("two", "three") + paragraph("four") + paragraph("five") + "</w:body><w:ftr>" +
             table("tail a", "tail b") + paragraph("tail") + "</w:ftr></w:document>", true},
        {"a body that is a paragraph",
         std::string(root_open) + "<w:p><w:r><w:t>one</w:t></w:r><w:r><w:t>two</w:t></w:r><w:r><w:t>three</w:t></w:r></w:p></w:document>"},
        {"two bodies", document_xml(paragraph("one") + paragraph("two") + "</w:body><w:body>" + paragraph("three")), true},
        {"white space and text around the children",
         document_xml("\n  " + paragraph("one") + "\n  stray text " + paragraph("two") + "\n"), true},
    };
    // The third member is bound as chunks_alone because the name cut would hide the function
    // called two lines further down.
    for (const auto& [name, xml, chunks_alone] : cases) {
        expect_same(name, xml);
        EXPECT_EQ(cut(xml), chunks_alone) << name;
    }
}

TEST(ScanInChunks, FailsAsTheWholeScanFails) {
    const std::string body = paragraph("one") + table("two", "three") + paragraph("four");
    // The faults sit before, inside and after the body, so some lie in the middle of a chunk and
    // others outside the body's children. Truncating by 5 bytes leaves the last end tag as far as
    // "docu".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"mismatched tag in a middle chunk", document_xml(paragraph("one") + "<w:p><w:r><w:t>x</w:r></w:t></w:p>" + paragraph("two"))},
        {"invalid UTF-8 in a chunk", document_xml(paragraph("one") + paragraph("\xff") + paragraph("two"))},
        {"unclosed comment", document_xml(paragraph("one") + "<!-- open " + paragraph("two"))},
        {"unclosed CDATA", document_xml(paragraph("one") + "<w:p><w:r><w:t><![CDATA[ x" + paragraph("two") + "</w:t></w:r></w:p>")},
        {"a second root", document_xml(body) + "<w:document/>"},
        {"trailing text", document_xml(body) + "junk"},
        {"an entity declared", R"(<!DOCTYPE w:document [<!ENTITY e "x">]>)" + document_xml(body)},
        {"truncated", document_xml(body).substr(0, document_xml(body).size() - 5)},
        {"forbidden character reference", document_xml(paragraph("one") + paragraph("&#0;") + paragraph("two"))},
    };
    for (const auto& [name, xml] : cases) {
        // Without this check a case that had become valid would still pass expect_same, since two
        // successful scans agree as well.
        ASSERT_FALSE(whole(xml)) << name;
        expect_same(name, xml);
        EXPECT_FALSE(cut(xml)) << name;
    }
}

// Many children of every kind, in chunks of every size from one child up.
TEST(ScanInChunks, GeneratedDocuments) {
    // The fixed seed gives the same twenty documents on every run, so a failing round can be
    // repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        std::string body;
        // Gives 5 to 64 children, so there are several places to cut in every round.
        const auto children = 5 + random() % 60;
        for (std::size_t i = 0; i < children; ++i) {
            const auto text = fmt::format("unit {} of {}", i, round);
            switch (random() % 5) {
            case 0:
                body += table(text, "second cell");
                break;
            case 1:
                // The outer table has a single cell and holds a second table, so this one child
                // moves the table count on by two.
                body += "<w:tbl><w:tr><w:tc>" + table(text, "deep") + "</w:tc></w:tr></w:tbl>";
                break;
            case 2:
                // The prefix r is declared on the hyperlink itself because the root does not bind
                // it. The trailing space is part of the text, hence xml:space.
                body += fmt::format(R"(<w:p><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">{} </w:t></w:r>)"
                                    R"(<w:hyperlink r:id="x" xmlns:r="urn:r"><w:r><w:t>link</w:t></w:r></w:hyperlink></w:p>)",
                                    text);
                break;
            case 3:
                // A child without text: it offers a place to cut but adds nothing to translate.
                body += "<w:sectPr/>";
                break;
            default:
                body += paragraph(text);
            }
        }
        const auto xml = document_xml(body);
        // The last size follows the document's length, so the text falls into only a few large
        // chunks, while 1 cuts at every child.
        expect_same(fmt::format("round {}", round), xml, {1, 100, 700, xml.size() / 3});
        EXPECT_TRUE(cut(xml)) << round;
    }
}

// Keep this overload below the tests that pass a std::string or a literal. Such arguments convert
// to string_view and to path equally well, so with both overloads in sight those calls would be
// ambiguous. On failure it records the error and returns an empty string, which the caller has to
// check.
std::string document_xml(const std::filesystem::path& docx) {
    const auto bytes = testing_fixture::read_file(docx);
    auto package = package::Package::open(bytes);
    EXPECT_TRUE(package) << package.error().text();
    if (!package)
        return {};
    auto document = package->read("word/document.xml");
    EXPECT_TRUE(document && *document);
    // Two checks, as the read may fail and may also succeed without a value. The string is moved
    // out of a local that is about to go.
    return document && *document ? std::move(**document) : std::string{};
}

// Lists, tables, notes, links and headings as two other programs write them.
TEST(ScanInChunks, DocumentsWrittenByOtherPrograms) {
    testing_fixture::TempDir dir;
    std::string markdown;
    std::string html = "<html><body>";
    for (int i = 0; i < 40; ++i) {
        // The chapter number is part of the footnote label, so all forty notes stay distinct.
        markdown += fmt::format("# Chapter {}\n\nSome *emphasis* and **bold** text[^n{}] with a [link](https://example.org/{}).\n\n"
                                "- item one\n- item two\n\n| a | b |\n|---|---|\n| cell {} | other |\n\n[^n{}]: Note {}.\n\n",
                                i, i, i, i, i, i);
        // Each chapter puts a table inside a cell of another, so table numbers keep growing
        // through nested tables across the whole document.
        html += fmt::format("<h2>Chapter {}</h2><p>Some <i>emphasis</i> and <b>bold</b> text.</p><ul><li>item one</li></ul>"
                            "<table><tr><td>cell {}</td><td><p>inner</p><table><tr><td>nested</td></tr></table></td></tr></table>",
                            i, i);
    }
    html += "</body></html>";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before pandoc opens it.
    std::ofstream(dir / "in.md") << markdown;
    // Runs inside the temporary directory, which is why bare file names are enough. The test needs
    // pandoc to be installed and fails without it.
    ASSERT_EQ(test_support::run_in(dir.path(), "pandoc in.md -o pandoc.docx"), 0);
    const auto office = testing_fixture::docx_from_html(dir, html);
    ASSERT_TRUE(office);
    for (const auto& docx : {dir / "pandoc.docx", *office}) {
        const auto xml = document_xml(docx);
        ASSERT_FALSE(xml.empty()) << docx;
        expect_same(docx.filename().string(), xml, {1, 1000});
        EXPECT_TRUE(cut(xml)) << docx;
    }
}

} // namespace
} // namespace core::doc_translate::scan

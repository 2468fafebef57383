// The walk reads plain parts without the general XML reader: on every input,
// well-formed or not, it must give what the general reader gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/xlsx/xlsx.hpp"
#include "tests/core/xlsx/scan_events.hpp"

namespace core::workbook {
namespace {

using fixture::Seen;

// The events are kept even when the walk fails, so two walks agree only if they also delivered the
// same events before the error.
struct Walked {
    std::vector<Seen> events;
    std::optional<std::string> error;
    friend bool operator==(const Walked&, const Walked&) = default;
};

// Takes the walk as a parameter, so both readers run through the same recording code and any
// difference comes from the readers themselves.
template <typename Walk>
Walked walked(Walk walk, std::string_view xml) {
    Walked out;
    auto result = walk(xml, [&](const scan::Event& e) {
        out.events.push_back(fixture::seen(e));
    });
    // The error is kept as its text, which makes the wording of a failure part of what must agree.
    if (!result)
        out.error = result.error().text();
    return out;
}

void expect_agreement(std::string_view xml, const std::string& label) {
    // Neither result is held to be right by itself: the general reader sets the expectation,
    // whether it accepts the input or rejects it.
    const Walked fast = walked(&scan::walk, xml);
    const Walked general = walked(&scan::walk_general, xml);
    EXPECT_EQ(fast.error, general.error) << label << ": " << xml;
    EXPECT_TRUE(fast.events == general.events) << label << ": " << xml;
}

// Mixes ordinary sheet markup with less common forms: a line end after the declaration, single
// quotes, named and numeric references, Cyrillic text, an empty v element, and a prefixed element
// with space before its closing ">". It is also the text that the mutation test starts from.
constexpr std::string_view sheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<dimension ref=\"A1:C2\"/><sheetData>"
    "<row r=\"1\" spans=\"1:3\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s='2'><v>1.5</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> Нок &amp; ўрик &#x41;&#66; </t></is></c></row>\n"
    "<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">SUM(A1:B1)&gt;1</f><v></v></c><c r=\"B2\"/>"
    "<x:c r=\"C2\" x:t=\"e\" ><v>#N/A</v></x:c ></row>"
    "</sheetData><mergeCells count=\"1\"><mergeCell ref=\"A1:B1\"/></mergeCells></worksheet>\n";

TEST(Walk, AgreesWithTheGeneralReaderOnWrittenCases) {
    // Many of these differ by a single character from a well-formed document, and no outcome is
    // written beside them. A new case needs just its text, since the general reader supplies the
    // answer.
    const std::string_view cases[] = {
        sheet,
        "<a/>",
        "<a><b/></a>",
        "  <a>x</a>  ",
        "<?xml version='1.0'?><a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>",
        "<?xml version=\"1.1\"?><a/>",
        "<?xml  version = \"1.0\"  standalone='no' ?><a/>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",
        "<?xml-stylesheet href=\"s\"?><a/>",
        "\xEF\xBB\xBF<a/>",
        "<!-- note --><a/>",
        "<a><!-- note --></a>",
        "<a><![CDATA[<b>]]></a>",
        "<!DOCTYPE a><a/>",
        "<a><?pi data?></a>",
        "<a>]]></a>",
        "<a>]]&gt;</a>",
        "<a x=\"]]>\"/>",
        "<a>&unknown;</a>",
        "<a x=\"&unknown;\"/>",
        "<a>&#0;</a>",
        "<a>&#x110000;</a>",
        "<a>&#xD800;</a>",
        "<a>&#X41;</a>",
        "<a>&#;</a>",
        "<a>&amp</a>",
        "<a>\x01</a>",
        "<a x=\"\x01\"/>",
        "<a>\xC0\xAF</a>",
        "<a>\xED\xA0\x80</a>",
        "<a>\xEF\xBF\xBE</a>",
        "<a>\xF4\x90\x80\x80</a>",
        "<a>\xE2\x82</a>",
        "<a>\x7F</a>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=1/>",
        "<a x=\"<\"/>",
        "<a x=\"1\" / >",
        "<a></b>",
        "<a><b></a></b>",
        "<a>",
        "<a></a><b/>",
        "<a/>text",
        "text<a/>",
        "",
        "   ",
        "<a></ a>",
        "<a></a >",
        "<1a/>",
        "<a:b:c/>",
        "<:a/>",
        "<a-b.c_d/>",
        "<\xC3\xA9/>",
        "<a \xC3\xA9=\"1\"/>",
        "<a>\t\r\n</a>",
        "<a x='\"'/>",
        "<a x=\"'\"/>",
        "<a\tx=\"1\"\n/>",
        "<a x =\n'1'/>",
        "\xFF\xFE<\0a\0/\0>\0",
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>",
    };
    for (std::string_view xml : cases)
        expect_agreement(xml, "case");
}

TEST(Walk, AgreesWithTheGeneralReaderOnNestingDeeperThanThePlainReaderTakes) {
    // The depths lie on both sides of 256, so a limit that is off by one shows up, and 300 goes
    // well past it.
    for (int depth : {255, 256, 257, 300}) {
        std::string deep;
        for (int i = 0; i < depth; ++i)
            deep += "<d>";
        for (int i = 0; i < depth; ++i)
            deep += "</d>";
        expect_agreement(deep, "deep " + std::to_string(depth));
    }
}

// Every mutation of a sheet, with a fixed seed: bytes dropped, put in or
// doubled, drawn from the bytes that make markup.
TEST(Walk, AgreesWithTheGeneralReaderOnMutatedSheets) {
    // The standard fixes the output of mt19937 for a given seed. Using it with plain remainders,
    // not with a distribution whose results may differ between libraries, gives the same rounds on
    // each run.
    std::mt19937 random(55);
    // Next to markup characters stand a control byte and pieces of UTF-8 sequences, so an
    // insertion can break a character as well as a tag.
    const std::string alphabet = "<>/=\"'&;#x!?[]-: \t\r\nab01\x01\x80\xC3\xA9\xEF\xBF\xBE";
    for (int round = 0; round < 4000; ++round) {
        std::string xml(sheet);
        const int edits = 1 + int(random() % 3);
        // Erasing could use up the text, and an empty one would make the remainder below divide by
        // zero.
        for (int e = 0; e < edits && !xml.empty(); ++e) {
            const std::size_t at = random() % xml.size();
            switch (random() % 3) {
            case 0:
                // Takes out one to four bytes; near the end, erase stops at the end of the text.
                xml.erase(at, 1 + random() % 4);
                break;
            case 1:
                xml.insert(at, 1, alphabet[random() % alphabet.size()]);
                break;
            default:
                // Doubles a piece of one to twelve bytes in place. The substr call makes its own
                // copy first, so inserting into the same string does not disturb the source.
                xml.insert(at, xml.substr(at, 1 + random() % 12));
            }
        }
        expect_agreement(xml, "round " + std::to_string(round));
        // Stops at the first disagreement, so the output shows one round and its text instead of
        // thousands.
        if (HasFailure())
            return;
    }
}

} // namespace
} // namespace core::workbook

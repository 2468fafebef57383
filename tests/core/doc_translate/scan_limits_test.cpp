// Shapes that once made a small part take gigabytes or minutes: each now scans
// in time that grows with its size, or fails with the limit it met.
#include "core/doc_translate/scan.hpp"

#include <fmt/format.h>

#include <gtest/gtest.h>

namespace core::doc_translate::scan {
namespace {

using locate::FixedLocator;
using locate::Section;

// Passes the result on unchecked, because some tests here expect a failure and inspect its text.
Result<std::vector<Scanned>> scan_with(const std::string& xml, const Vocabulary& vocabulary) {
    FixedLocator locator(Section{Section::Body{}}, false);
    return scan(xml, vocabulary, locator);
}

// Reserves the full size first, so building the very long inputs does not reallocate on the way.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string out;
    out.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        out += piece;
    return out;
}

TEST(ScanLimits, SpaceCountsStopAtTenThousand) {
    // The first count is a thousand million and is cut to 10,000; the second is exactly 10,000 and
    // passes whole. The limit holds for each element and not for the paragraph, whose text comes
    // to 20,003 characters.
    const std::string xml =
        R"(<office:text xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
        R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><text:p>a<text:s text:c="1000000000"/>b)"
        R"(<text:s text:c="10000"/>c</text:p></office:text>)";
    const auto found = scan_with(xml, odf_vocabulary());
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].paragraph.plain(), "a" + std::string(10'000, ' ') + "b" + std::string(10'000, ' ') + "c");
}

TEST(ScanLimits, DeepNestingFailsAtTheDepthCap) {
    // Fifty times the cap, so the scan has to give up long before the innermost element.
    constexpr std::size_t depth = 50'000;
    const std::string props = "<w:rPr>" + repeated("<w:rPr>", depth) + repeated("</w:rPr>", depth) + "</w:rPr>";
    const auto xml = fmt::format(
        R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>)"
        R"(<w:p><w:r>{}<w:t>x</w:t></w:r></w:p></w:body></w:document>)",
        props);
    const auto found = scan_with(xml, word_vocabulary());
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().text(), "conversion error: document xml: elements nested deeper than 1000 levels");

    // Just inside the cap the properties still key the run.
    const std::string inside = repeated("<w:rPr>", 990) + repeated("</w:rPr>", 990);
    // Document, body, paragraph, run and the outer properties make five levels, and 990 more give
    // 995, just under the cap of 1000.
    const auto shallow = scan_with(fmt::format(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                                               R"(<w:body><w:p><w:r><w:rPr>{}</w:rPr><w:t>x</w:t></w:r></w:p></w:body></w:document>)",
                                               inside),
                                   word_vocabulary());
    ASSERT_TRUE(shallow) << shallow.error().text();
    ASSERT_EQ(shallow->size(), 1u);
    EXPECT_EQ((*shallow)[0].paragraph.plain(), "x");
}

TEST(ScanLimits, ManyNamespaceDeclarationsResolveInLinearTime) {
    // Every cell declares its own prefix, and one element in scope declares a
    // thousand more: each lookup used to walk them all.
    std::string declarations;
    // These sit on the root element and so are in scope for each of the cells below.
    for (int i = 0; i < 1000; ++i)
        declarations += fmt::format(R"( xmlns:p{}="urn:example:{}")", i, i);
    std::string cells;
    // Prefixes repeat after fifty cells, so the same names are declared and dropped again and
    // again. No clock is read here: slow lookups would show as a long run, not as a failed check.
    for (int i = 0; i < 20'000; ++i)
        cells += fmt::format(R"(<x:si xmlns:q{0}="urn:cell:{0}"><x:t>v{0}</x:t></x:si>)", i % 50);
    const auto xml = fmt::format(R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"{}>{}</x:sst>)",
                                 declarations, cells);
    const auto found = scan_with(xml, sheet_vocabulary());
    ASSERT_TRUE(found) << found.error().text();
    ASSERT_EQ(found->size(), 20'000u);
    // The text repeats with the prefix: unit 49 is the last of the first round, and unit 50 would
    // read v0 again.
    EXPECT_EQ((*found)[49].paragraph.plain(), "v49");
}

TEST(ScanLimits, NestedDeclarationsPastTheCapFail) {
    std::string open, close;
    // Every level adds a new prefix that stays in scope for the levels inside it. The depth cap
    // stops this at half of the 2000 levels, which also bounds how many declarations can pile up
    // this way.
    for (int i = 0; i < 2000; ++i) {
        open += fmt::format(R"(<x:a xmlns:n{0}="urn:n:{0}">)", i);
        close += "</x:a>";
    }
    const auto xml = fmt::format(R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">{}{}</x:sst>)",
                                 open, close);
    const auto found = scan_with(xml, sheet_vocabulary());
    ASSERT_FALSE(found);
    EXPECT_NE(found.error().text().find("nested deeper than 1000 levels"), std::string::npos) << found.error().text();
}

} // namespace
} // namespace core::doc_translate::scan

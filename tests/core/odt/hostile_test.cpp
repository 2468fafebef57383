// Inputs made to hurt: huge counts, deep nesting, paths out of the package,
// entities. Each reads cleanly or fails with an error, quickly.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/core/odt/odt_fixture.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::flat;
using odt_fixture::read;

std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Each row says whether its body may be read at all. Those that read must also be written small
// and read again, so a huge count may neither blow up the model nor come back in the output.
// Nesting is judged by depth: 100,000 spans are refused, 300 lists are accepted.
TEST(OdtHostile, CountsAndNestingAreBounded) {
    const struct {
        std::string name;
        std::string body;
        bool reads;
    } cases[] = {
        {"space count", R"(<text:p>a<text:s text:c="4000000000"/>b</text:p>)", true},
        {"spans", "<text:p>" + repeated("<text:span>", 100000) + "x" + repeated("</text:span>", 100000) + "</text:p>", false},
        {"lists", repeated("<text:list><text:list-item>", 300) + "<text:p>x</text:p>" + repeated("</text:list-item></text:list>", 300), true},
        {"spanned cell", R"(<table:table><table:table-row><table:table-cell table:number-columns-spanned="100000000"/></table:table-row></table:table>)", true},
        {"repeated columns", R"(<table:table><table:table-column table:number-columns-repeated="1000000000"/><table:table-row table:number-rows-repeated="1000000000"><table:table-cell table:number-columns-repeated="1000000000"/></table:table-row></table:table>)", true},
    };
    for (const auto& c : cases) {
        auto document = read(flat({.body = c.body}));
        // Stops at the first wrong outcome, as the steps below need a document. Rows expected to
        // fail end here.
        ASSERT_EQ(document.has_value(), c.reads) << c.name;
        if (!document)
            continue;
        auto written = write(*document);
        ASSERT_TRUE(written) << c.name;
        // Four billion spaces or a billion by a billion empty cells, written out in full, would
        // pass this bound many times over.
        EXPECT_LT(written->size(), 100000u) << c.name;
        EXPECT_TRUE(core::document::odt::read(*written)) << c.name;
    }
    // Row 2 is the "lists" case, so keep its place in the table. Levels count from 0, which puts
    // the innermost of 300 lists at 299; it is held at 255 and must not wrap round to 299 - 256 =
    // 43.
    auto lists = read(flat({.body = cases[2].body})).value();
    EXPECT_EQ(std::get<Paragraph>(lists.blocks.at(0)).format.list->level, 255);
}

// These cells hold text, unlike the empty ones that read above, so the repeats stand for real
// content: 16384 x 1000 is over 16 million cells, 16384 x 16384 over 268 million. The refusal must
// be a Convert error.
TEST(OdtHostile, RepeatedCellsAreCappedPerDocument) {
    for (auto columns : {"1000", "16384"}) {
        auto body = std::string(R"(<table:table><table:table-row table:number-rows-repeated="16384"><table:table-cell table:number-columns-repeated=")")
                  + columns + R"("><text:p>x</text:p></table:table-cell></table:table-row></table:table>)";
        auto document = read(odt_fixture::zipped({.body = body}));
        ASSERT_FALSE(document) << columns;
        EXPECT_EQ(document.error().kind(), ErrorKind::Convert);
    }
    // Twenty tables under the cap each are still too many together.
    auto one = std::string(R"(<table:table><table:table-row table:number-rows-repeated="100"><table:table-cell table:number-columns-repeated="100"><text:p>x</text:p></table:table-cell></table:table-row></table:table>)");
    // 21 tables of 100 x 100 cells make 210,000, so the count has to run on from one table to the
    // next.
    EXPECT_FALSE(read(flat({.body = repeated(one, 21)})));
}

// 16,000 rows of 1003 columns would be 16 million cells if spelled out. Only "a" and the two "b"
// cells are kept per row, and the 1000 empty cells that end every row stay a number, which is what
// lets the table under the limit.
TEST(OdtHostile, ATrailingEmptyRunIsKeptAsACount) {
    auto source = odt_fixture::zipped({.body = R"(<table:table table:name="Sheet"><table:table-column table:number-columns-repeated="1003"/>)"
                                               R"(<table:table-row table:number-rows-repeated="16000"><table:table-cell><text:p>a</text:p></table:table-cell><table:table-cell table:number-columns-repeated="2"><text:p>b</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1000"/></table:table-row>)"
                                               R"(<table:table-row><table:table-cell table:number-columns-repeated="1003"/></table:table-row></table:table>)"});
    auto document = read(source).value();
    const auto& table = std::get<Table>(document.blocks.at(0));
    ASSERT_EQ(table.rows.size(), 16001u);
    EXPECT_EQ(table.rows[0].cells.size(), 3u);
    EXPECT_EQ(table.rows[0].cells[2].text(), "b");
    // The last row is wholly empty but still gets three cells, the width of the others, because
    // the 1000 left as a count are the same for all rows: 3 + 1000 = 1003.
    EXPECT_EQ(table.rows[16000].cells.size(), 3u);
    auto content = test_support::entry_data(odt_fixture::text_of(write(document).value()), "content.xml");
    EXPECT_NE(content.find(R"(<table:table-column table:number-columns-repeated="1003"/>)"), std::string::npos);
    EXPECT_NE(content.find(R"(<text:p>b</text:p></table:table-cell><table:table-cell table:number-columns-repeated="1000"/></table:table-row>)"), std::string::npos);
    // The empty row is written back as its three cells, the last shown here, followed by the same
    // run of 1000.
    EXPECT_NE(content.find(R"(<table:table-cell><text:p/></table:table-cell><table:table-cell table:number-columns-repeated="1000"/></table:table-row></table:table>)"), std::string::npos);
}

// An external entity makes the whole read fail. Picture links that climb out, use a file: address
// or start at the root are milder: the document still reads, but without the picture's bytes.
TEST(OdtHostile, NothingOutsideThePackageIsRead) {
    auto entity = std::string(R"(<?xml version="1.0"?><!DOCTYPE office:document [<!ENTITY secret SYSTEM "file:///etc/passwd">]>)")
                + flat({.body = "<text:p>&secret;</text:p>"});
    EXPECT_FALSE(read(entity));
    auto frames = odt_fixture::zipped({.body = R"(<text:p><draw:frame><draw:image xlink:href="../../etc/passwd"/></draw:frame>)"
                                               R"(<draw:frame><draw:image xlink:href="file:/etc/passwd"/></draw:frame>)"
                                               R"(<draw:frame><draw:image xlink:href="/etc/passwd"/></draw:frame></text:p>)"});
    auto document = read(frames).value();
    // Also holds when no image is kept at all; what matters is that none carries data.
    EXPECT_TRUE(std::ranges::all_of(document.images, [](const Image& image) { return image.data.empty(); }));
    auto written = write(document).value();
    EXPECT_EQ(odt_fixture::text_of(written).find("root:"), std::string::npos);
}

TEST(OdtHostile, AStrangeExtensionNeverNamesAnEntry) {
    // The length is given because the bytes contain zeros, where a constructor taking only the
    // pointer would stop.
    const std::string pixel("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x01\x08\x02\0\0\0", 24);
    auto source = odt_fixture::zipped({.body = R"(<text:p><draw:frame><draw:image xlink:href="Pictures/a.x/../../evil"/></draw:frame></text:p>)"},
                                      {{"Pictures/a.x/../../evil", pixel}});
    auto document = read(source);
    if (!document)
        return;  // the package layer may refuse the name outright
    ASSERT_EQ(document->images.size(), 1u);
    // With the native part gone and another origin set, the writer cannot fall back on the source
    // entry and has to make up a name. An extension taken from the link could bring slashes and
    // dots along into it.
    document->images[0].native.reset();
    document->origin = DocFormat::Rtf;  // a fresh package names the picture itself
    auto written = odt_fixture::text_of(write(*document).value());
    for (const auto& entry : test_support::stored_entries(written))
        EXPECT_EQ(entry.name.find(".."), std::string::npos) << entry.name;
}

} // namespace
} // namespace core::document::odt

// A large part changed in a few places keeps the deflated blocks away from
// the change: the bytes still inflate to the new content, with its CRC.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fmt/format.h>

#include "core/package/zip_writer.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook {
namespace {

namespace zip = core::document::package;

// The digits come from a fixed seed whose unsigned arithmetic wraps, so the text is the same on
// each run yet does not deflate to a few repeats. The inner loop goes over a string_view because
// the bare literal would also yield its closing null.
std::string rows_text(std::size_t rows) {
    std::string text;
    std::uint32_t seed = 1;
    for (std::size_t r = 1; r <= rows; ++r) {
        text += fmt::format("<row r=\"{}\">", r);
        for (char column : std::string_view("ABCDE")) {
            seed = seed * 1103515245u + 12345u;
            text += fmt::format("<c r=\"{}{}\"><v>{}.{}</v></c>", column, r, seed % 1000000, seed % 997);
        }
        text += "</row>";
    }
    return text;
}

// Negative window bits give raw deflate with no zlib header or trailer, the form a zip entry
// holds. deflateBound makes the buffer large enough for a single call with Z_FINISH, and total_out
// then trims it.
std::string raw_deflate(std::string_view text) {
    z_stream d{};
    EXPECT_EQ(deflateInit2(&d, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&d, static_cast<uLong>(text.size())), '\0');
    d.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    d.avail_in = static_cast<uInt>(text.size());
    d.next_out = reinterpret_cast<Bytef*>(out.data());
    d.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&d, Z_FINISH), Z_STREAM_END);
    out.resize(d.total_out);
    deflateEnd(&d);
    return out;
}

// As this program writes a large part: pieces each ended on a byte by an
// empty stored block.
std::string deflated_in_pieces(std::string_view text) {
    zip::DeflateStream stream;
    EXPECT_TRUE(stream.append(text));
    auto out = std::move(stream).finish();
    EXPECT_TRUE(out);
    return out ? out->bytes : std::string();
}

// The parameter picks the form of the old stream: true for pieces, false for a single zlib run.
class Redeflate : public testing::TestWithParam<bool> {};

TEST_P(Redeflate, KeepsTheBlocksAwayFromTheChange) {
    const std::string loaded = rows_text(40000);
    const std::string stream = GetParam() ? deflated_in_pieces(loaded) : raw_deflate(loaded);
    struct Case {
        std::string name;
        std::size_t from;
        std::size_t to;
        std::string text;
    };
    // from and to bound the replaced bytes of the loaded text, with to excluded; equal values make
    // an insertion. The replacements pay no regard to tags, as this is about bytes and not XML.
    const std::vector<Case> cases = {
        {"near the start", 100, 110, "<v>1</v>"},
        {"in the middle", loaded.size() / 2, loaded.size() / 2 + 3, "longer than what it replaces"},
        {"near the end", loaded.size() - 50, loaded.size() - 40, ""},
        {"a wide span", loaded.size() / 3, 2 * loaded.size() / 3, "<row r=\"9\"/>"},
        {"an insertion", loaded.size() / 4, loaded.size() / 4, "<row r=\"0\"/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = loaded;
        text.replace(c.from, c.to - c.from, c.text);
        // Both lengths are cast before the subtraction because the difference can be negative: 8
        // bytes in place of 10 give -2.
        const package::Changed changed{c.from, c.to, std::ptrdiff_t(c.text.size()) - std::ptrdiff_t(c.to - c.from)};
        auto kept = package::redeflated(stream, text, changed);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->size, text.size());
        auto back = zip::inflated(*kept);
        ASSERT_TRUE(back) << *back.error().as_text();
        // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
        EXPECT_TRUE(*back == text);
        // About as small as the stream deflated whole.
        EXPECT_LT(kept->bytes.size(), stream.size() + stream.size() / 50);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, Redeflate, testing::Bool(),
                         [](const auto& info) { return info.param ? "written_in_pieces" : "one_stream"; });

TEST(RedeflateNothing, NothingToKeepOrNoStream) {
    const std::string loaded = rows_text(200);
    const std::string stream = raw_deflate(loaded);
    std::string text = loaded;
    text.replace(10, 2, "xyz");
    // Three bytes take the place of two, hence the 1. The text of 200 rows is too short to leave a
    // stretch to keep.
    EXPECT_FALSE(package::redeflated(stream, text, package::Changed{10, 12, 1}));
    const std::string large = rows_text(20000);
    // The cut stream ends long before byte 500000 of the text. The temporary string lives until
    // the end of the full expression, so the view into it holds during the call.
    EXPECT_FALSE(package::redeflated(std::string_view(raw_deflate(large)).substr(0, 1000), large, package::Changed{500000, 500001, 0}));
    EXPECT_FALSE(package::redeflated("not a deflate stream at all", large, package::Changed{500000, 500001, 0}));
}

} // namespace
} // namespace core::workbook

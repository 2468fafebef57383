/*
 * Feeds the traineddata check with hand-built component tables in both byte orders and with
 * language files installed on the system. A valid file yields its length; a malformed one yields a
 * config error with a fixed reason, and a missing one an I/O error. The table cases go to disk
 * first because the check takes a path.
 */
#include "core/downloads/traineddata.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"

using namespace core;
using namespace core::downloads;

namespace {

// Writes the lowest `width` bytes of `value`. With width 4, the number 28 becomes 1c 00 00 00 in
// little endian and 00 00 00 1c in big endian.
std::string number(std::uint64_t value, std::size_t width, bool big_endian) {
    std::string out(width, '\0');
    for (std::size_t i = 0; i < width; ++i)
        out[big_endian ? width - 1 - i : i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A table of `offsets` and `body` bytes after it.
std::string table(const std::vector<std::int64_t>& offsets, bool big_endian, std::size_t body = 16) {
    // The count takes 4 bytes and each offset 8, so three offsets end at byte 28 and two at byte
    // 20. With the default body of 16 the files are 44 and 36 bytes long.
    std::string out = number(offsets.size(), 4, big_endian);
    // The cast turns -1 into 64 set bits, which is how an absent component is stored.
    for (std::int64_t offset : offsets)
        out += number(static_cast<std::uint64_t>(offset), 8, big_endian);
    return out + std::string(body, 'x');
}

struct TableCase {
    const char* label;
    std::string bytes;
    const char* reason; // null: valid
};

// Offsets must lie from the end of the table up to, but not including, the file length. With two
// entries 20 is the lowest valid offset, 4 falls inside the table and 36 is already past the last
// byte. The truncated case announces three entries and holds one.
const TableCase table_cases[] = {
    {"little_endian", table({-1, 28, 36}, false), nullptr},
    {"big_endian", table({20, -1}, true), nullptr},
    {"too_small", "abc", "file is too small"},
    {"no_table", std::string(600, '\0'), "missing component table"},
    {"truncated", number(3, 4, false) + number(28, 8, false), "truncated component table"},
    {"all_absent", table(std::vector<std::int64_t>(64, -1), false), "component offsets are out of range"},
    {"offset_inside_table", table({4, 20}, false), "component offsets are out of range"},
    {"offset_past_end", table({20, 9999}, false), "component offsets are out of range"},
    {"offset_at_end", table({20, 36}, false), "component offsets are out of range"},
};

class TraineddataTables : public testing::TestWithParam<TableCase> {};

TEST_P(TraineddataTables, MustBeWholeAndPointInsideTheFile) {
    const auto dir = platform::TempDir::create("traineddata-test").value();
    const auto file = dir.path() / "x.traineddata";
    std::ofstream(file, std::ios::binary) << GetParam().bytes;
    const auto length = validate_traineddata(file);
    if (!GetParam().reason) {
        EXPECT_EQ(length, GetParam().bytes.size());
        return;
    }
    ASSERT_FALSE(length);
    EXPECT_EQ(length.error(), CoreError::config(file.string() + " is not a valid traineddata file: " + GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Traineddata, TraineddataTables, testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Traineddata, AcceptsDebiansLanguageData) {
    // Needs the Tesseract 5 language data for these three names under /usr/share.
    for (const char* name : {"eng", "uzb", "uzb_cyrl"}) {
        const std::filesystem::path file = std::string("/usr/share/tesseract-ocr/5/tessdata/") + name + ".traineddata";
        EXPECT_EQ(validate_traineddata(file), std::filesystem::file_size(file)) << name;
    }
    EXPECT_EQ(validate_traineddata("/nonexistent/x.traineddata").error().kind(), ErrorKind::Io);
}

} // namespace

// The speller against the hunspell program on the same generated texts.
#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/spell/speller.hpp"
#include "core/text/utf8.hpp"
#include "tests/core/spell/generated_text.hpp"
#include "tests/core/spell/pairs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace core::spell;
using namespace spell_test;

namespace {

constexpr std::size_t text_words = 10000;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        if (end != 0)
            out.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return out;
}

class Reference : public testing::TestWithParam<const char*> {};

TEST_P(Reference, ReportsTheWordsTheHunspellProgramReports) {
    const std::string base = std::string("/usr/share/hunspell/") + GetParam();
    const std::string aff = test_support::read_file(base + ".aff");
    const std::string dic = test_support::read_file(base + ".dic");
    ASSERT_FALSE(dic.empty()) << base;
    const auto speller = Speller::from_bytes(GetParam(), Apostrophes::Plain, bytes(aff), bytes(dic));
    ASSERT_TRUE(speller) << speller.error().text();

    const std::string text = generated_text(plain_stems(dic), text_words).text;
    const std::u32string chars = core::text::utf8::decode(text);
    std::vector<std::string> ours;
    for (const CharRange& range : speller->misspelled(text))
        ours.push_back(core::text::utf8::encode(std::u32string_view(chars).substr(range.start, range.end - range.start)));
    const auto theirs = lines_of(run("LC_ALL=C.UTF-8 hunspell -i utf-8 -l -d " + base, text));
    EXPECT_GT(ours.size(), text_words / 20);
    EXPECT_EQ(ours, theirs);
}

INSTANTIATE_TEST_SUITE_P(Speller, Reference, testing::Values("en_US", "ru_RU", "uz_UZ"));

} // namespace

namespace {

// An older pair in ISO-8859-1 without a FLAG line: its one-byte flags are
// accented letters, which share their first byte once the pair is UTF-8.
TEST(Speller, AccentedOneByteFlagsAgreeWithTheHunspellProgram) {
    const test_support::TempDir dir;
    const std::string aff = iconv_to("ISO-8859-1", "SET ISO8859-1\nTRY aeioulkngtsw\n\n"
                                                   "SFX \u00C0 Y 1\nSFX \u00C0 0 ing .\n\n"
                                                   "SFX \u00C1 Y 1\nSFX \u00C1 0 s .\n\n"
                                                   "SFX \u00C2 Y 1\nSFX \u00C2 0 ed .\n");
    const std::string dic = iconv_to("ISO-8859-1", "3\nwalk/\u00C0\ntalk/\u00C1\njump/\u00C0\u00C2\n");
    ASSERT_FALSE(aff.empty());
    test_support::write_file(dir / "old.aff", aff);
    test_support::write_file(dir / "old.dic", dic);
    const auto speller = Speller::from_bytes("old", Apostrophes::Plain, bytes(aff), bytes(dic));
    ASSERT_TRUE(speller) << speller.error().text();

    const std::string text = "walk walking walks walked talk talks talking talked jump jumping jumps jumped\n";
    const std::u32string chars = core::text::utf8::decode(text);
    std::vector<std::string> ours;
    for (const CharRange& range : speller->misspelled(text))
        ours.push_back(core::text::utf8::encode(std::u32string_view(chars).substr(range.start, range.end - range.start)));
    const auto theirs = lines_of(run("LC_ALL=C.UTF-8 hunspell -i utf-8 -l -d " + (dir / "old").string(), text));
    EXPECT_EQ(theirs, (std::vector<std::string>{"walks", "walked", "talking", "talked", "jumps"}));
    EXPECT_EQ(ours, theirs);
}

} // namespace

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

struct Verdicts {
    std::vector<std::string> ours;
    std::vector<std::string> theirs;
};

// The words of `text` that the speller and the hunspell program (given the
// pair's own files) call misspelled.
Verdicts misspelled_by_both(const std::string& aff, const std::string& dic, const std::string& text) {
    const test_support::TempDir dir;
    test_support::write_file(dir / "old.aff", aff);
    test_support::write_file(dir / "old.dic", dic);
    const auto speller = Speller::from_bytes("old", Apostrophes::Plain, bytes(aff), bytes(dic));
    EXPECT_TRUE(speller) << speller.error().text();
    Verdicts verdicts;
    const std::u32string chars = core::text::utf8::decode(text);
    if (speller)
        for (const CharRange& range : speller->misspelled(text))
            verdicts.ours.push_back(
                core::text::utf8::encode(std::u32string_view(chars).substr(range.start, range.end - range.start)));
    verdicts.theirs = lines_of(run("LC_ALL=C.UTF-8 hunspell -i utf-8 -l -d " + (dir / "old").string(), text));
    return verdicts;
}

// An older pair in ISO-8859-1 without a FLAG line: its one-byte flags are
// accented letters, which share their first byte once the pair is UTF-8.
TEST(Speller, AccentedOneByteFlagsAgreeWithTheHunspellProgram) {
    const std::string aff = iconv_to("ISO-8859-1", "SET ISO8859-1\nTRY aeioulkngtsw\n\n"
                                                   "SFX \u00C0 Y 1\nSFX \u00C0 0 ing .\n\n"
                                                   "SFX \u00C1 Y 1\nSFX \u00C1 0 s .\n\n"
                                                   "SFX \u00C2 Y 1\nSFX \u00C2 0 ed .\n");
    const std::string dic = iconv_to("ISO-8859-1", "3\nwalk/\u00C0\ntalk/\u00C1\njump/\u00C0\u00C2\n");
    ASSERT_FALSE(aff.empty());
    const auto verdicts = misspelled_by_both(
        aff, dic, "walk walking walks walked talk talks talking talked jump jumping jumps jumped\n");
    EXPECT_EQ(verdicts.theirs, (std::vector<std::string>{"walks", "walked", "talking", "talked", "jumps"}));
    EXPECT_EQ(verdicts.ours, verdicts.theirs);
}

// An older pair in ISO-8859-1 with FLAG long: the checker reads each flag as
// two bytes of the affix file's encoding, so "\u00C0a" and "\u00C0b" are two
// flags there, though their first two bytes are one in UTF-8. Flags stand in
// affix headers and rules, continuations, options and entries.
TEST(Speller, LongFlagsOfAnOlderEncodingAgreeWithTheHunspellProgram) {
    const std::string aff = iconv_to("ISO-8859-1", "SET ISO8859-1\nFLAG long\nTRY aeiou\nFORBIDDENWORD \u00FFz\n\n"
                                                   "SFX \u00C0a Y 1\nSFX \u00C0a 0 ing .\n\n"
                                                   "SFX \u00C0b Y 1\nSFX \u00C0b 0 s .\n\n"
                                                   "SFX \u00CBa Y 1\nSFX \u00CBa 0 er/\u00C0b .\n\n"
                                                   "SFX \u00C1a Y 1\nSFX \u00C1a 0 ed .\n\n"
                                                   "PFX \u00E9x Y 1\nPFX \u00E9x 0 r\u00E9 .\n");
    const std::string dic = iconv_to("ISO-8859-1", "6\nwalk/\u00C0a\u00CBa\ntalk/\u00C0b\ncaf\u00E9/\u00C0b\u00E9x\n"
                                                   "jump/\u00C1a\u00C0b\njumps/\u00FFz\nzoo\n");
    ASSERT_FALSE(aff.empty());
    const auto verdicts = misspelled_by_both(aff, dic,
                                             "walk walking walks walker walkers walked talk talks talking talker "
                                             "caf\u00E9 caf\u00E9s r\u00E9caf\u00E9 r\u00E9caf\u00E9s "
                                             "jump jumped jumps jumping zoo zoos\n");
    EXPECT_EQ(verdicts.theirs,
              (std::vector<std::string>{"walks", "walked", "talking", "talker", "jumps", "jumping", "zoos"}));
    EXPECT_EQ(verdicts.ours, verdicts.theirs);
}

} // namespace

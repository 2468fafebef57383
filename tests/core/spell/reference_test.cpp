// The speller against the hunspell program on the same generated texts.
#include <algorithm>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/spell/speller.hpp"
#include "core/text/utf8.hpp"
#include "tests/core/spell/pairs.hpp"
#include "tests/support/files.hpp"

using namespace core::spell;
using namespace spell_test;

namespace {

constexpr std::size_t text_words = 10000;

// Stems of the word list that are plain words: letters only, some lowercase.
std::vector<std::u32string> plain_stems(const std::string& dic) {
    std::vector<std::u32string> out;
    std::string_view rest(dic);
    rest.remove_prefix(rest.find('\n') + 1);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        line = line.substr(0, line.find_first_of("/\t "));
        if (!core::text::utf8::is_valid(line))
            continue;
        std::u32string chars = core::text::utf8::decode(line);
        const bool letters = std::all_of(chars.begin(), chars.end(), [](char32_t c) { return is_letter(c); });
        const bool lower = std::any_of(chars.begin(), chars.end(), [](char32_t c) { return c >= U'a'; });
        if (letters && lower && chars.size() >= 2 && chars.size() <= 20)
            out.push_back(std::move(chars));
    }
    return out;
}

// 10,000 words, one in ten with a letter doubled or two letters swapped.
std::string generated_text(const std::vector<std::u32string>& stems) {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<std::size_t>(state >> 33);
    };
    std::u32string text;
    for (std::size_t i = 0; i < text_words; ++i) {
        std::u32string word = stems[next() % stems.size()];
        if (next() % 10 == 0) {
            const std::size_t at = 1 + next() % (word.size() - 1);
            if (next() % 2)
                word.insert(at, 1, word[at]);
            else
                std::swap(word[at - 1], word[at]);
        }
        text += word;
        text += (i % 16 == 15) ? U'\n' : U' ';
    }
    return core::text::utf8::encode(text);
}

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

    const std::string text = generated_text(plain_stems(dic));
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

/*
 * Takes a Speller from loading to use by several threads. The tests build one from a pair of affix
 * and word list bytes, then ask check, misspelled or suggest; two tables of pairs cover encodings
 * and damaged or extreme input. ignore and add_to_user work on a const Speller and change what
 * later checks on that object answer, while a newly built one knows only its own pair and user
 * file. Some tests need the iconv program or the installed en_US dictionary.
 */
#include "core/spell/speller.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "core/text/utf8.hpp"
#include "tests/core/spell/pairs.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace core::spell;
using namespace spell_test;

namespace {

// Ranges count characters, not bytes, with the end exclusive, so the text is decoded before it is
// cut. In "Привет мир" the second word is 7 to 10, though its first byte is at 13.
std::vector<std::string> misspelled_words(const Speller& speller, std::string_view text) {
    const std::u32string chars = core::text::utf8::decode(text);
    std::vector<std::string> out;
    for (const CharRange& range : speller.misspelled(text))
        out.push_back(core::text::utf8::encode(std::u32string_view(chars).substr(range.start, range.end - range.start)));
    return out;
}

// The word list holds U+02BB after o and g and U+02BC between other letters. Each typed sign has
// to be folded to one of these before the lookup, and a word with the sign left out must still
// fail.
TEST(Speller, UzbekWordsCheckInEveryApostropheForm) {
    const Speller speller = latin_speller();
    for (std::string_view word : {"o'zbek", "o\u2018zbek", "o\u2019zbeklar", "o`zbek", "ma'no", "ma\u2019nolar",
                                  "tog'", "  tog\u02BB "})
        EXPECT_TRUE(speller.check(word)) << word;
    for (std::string_view word : {"ozbek", "mano", "o'zbekk"})
        EXPECT_FALSE(speller.check(word)) << word;
    // The result keeps the order of the text. The two words with apostrophes are found, which
    // leaves the first and the last.
    EXPECT_EQ(misspelled_words(speller, "Bu o'zbek tog' emas"), (std::vector<std::string>{"Bu", "emas"}));
}

// Same pair as latin_speller, but Plain mode folds nothing: only the very letter stored in the
// word list matches.
TEST(Speller, PlainSpellerKeepsTheTypedSign) {
    const Speller speller =
        Speller::from_bytes("uz", Apostrophes::Plain, bytes(latin_aff), bytes(latin_dic)).value();
    EXPECT_TRUE(speller.check("o\u02BBzbek"));
    EXPECT_FALSE(speller.check("o'zbek"));
}

struct EncodedCase {
    const char* label;
    std::string encoding; // iconv name; empty: UTF-8 as written
    std::string set_line;
    std::string words; // one a line, UTF-8
    // Meant for rows with an empty encoding: the mark is put in front as UTF-8 bytes, and iconv
    // would run over it afterwards.
    bool bom_crlf = false;
};

const EncodedCase encoded_cases[] = {
    {"windows_1251", "WINDOWS-1251", "SET microsoft-cp1251", "ўзбек\nмаъно\nкитоб"},
    {"koi8_r", "KOI8-R", "SET KOI8-R", "привет\nмир\nслово"},
    {"bom_and_crlf", "", "SET UTF-8", "o\u02BBzbek\nma\u02BCno\ntog\u02BB", true},
    {"unknown_label_means_utf8", "", "SET ISCII-DEVANAGARI", "o\u02BBzbek\nma\u02BCno\ntog\u02BB"},
};

class EncodedPairs : public testing::TestWithParam<EncodedCase> {};

TEST_P(EncodedPairs, CheckWordsGivenAsUnicode) {
    const EncodedCase& c = GetParam();
    std::string aff = c.set_line + "\nTRY abc\n";
    // The count line is fixed, so it fits rows of three words, as all the present ones are.
    std::string dic = "3\n" + c.words + "\n";
    if (c.bom_crlf) {
        auto crlf = [](std::string text) {
            // The search resumes after the pair just written. From at + 1 it would find the same
            // line feed again and never end: "a\nb" has its line feed at 1, becomes "a\r\nb", and
            // the next search starts at 3.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2))
                text.replace(at, 1, "\r\n");
            return text;
        };
        aff = "\xEF\xBB\xBF" + crlf(aff);
        dic = "\xEF\xBB\xBF" + crlf(dic);
    }
    if (!c.encoding.empty()) {
        aff = iconv_to(c.encoding, aff);
        dic = iconv_to(c.encoding, dic);
        // An empty result means iconv printed nothing, for example because it is not installed.
        // Stopping here keeps that from looking like a speller failure.
        ASSERT_FALSE(dic.empty());
    }
    const auto speller = Speller::from_bytes("xx", Apostrophes::Plain, bytes(aff), bytes(dic));
    ASSERT_TRUE(speller) << speller.error().text();
    // The words are taken from the table, not from dic, which may be re-encoded by now: check is
    // given UTF-8 whatever the pair's encoding.
    std::string_view rest = c.words;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        EXPECT_TRUE(speller->check(rest.substr(0, end))) << rest.substr(0, end);
        // The last word has no line feed after it, so end is npos; dropping the whole rest is what
        // ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // Guards against a speller that accepts everything, which would pass the loop above.
    EXPECT_FALSE(speller->check("zzzqqq"));
}

INSTANTIATE_TEST_SUITE_P(Speller, EncodedPairs, testing::ValuesIn(encoded_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct HostileCase {
    const char* label;
    std::string aff;
    std::string dic;
    bool loads; // else refused as an invalid dictionary
};

std::vector<HostileCase> hostile_cases() {
    std::string binary(10u << 20, '\0');
    // A fixed formula, so the ten mebibytes of noise are the same in every run. The cast keeps
    // bits 13 to 20 of the product: i = 0 gives 0x00 and i = 1 gives 0xBB.
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 2654435761u) >> 13);
    // Counts are held to different rules. The word list's first line must be a number but need not
    // match: 4000000000 over one word loads. A table in the affix file must hold as many entries
    // as it announces, so REP 99999999 over one entry is refused. A line of a mebibyte passes in
    // the affix file but not as the only word.
    return {
        {"huge_count", "SET UTF-8\n", "4000000000\nsalom\n", true},
        {"count_not_a_number", "SET UTF-8\n", "salom\nxayr\n", false},
        {"no_words", "SET UTF-8\n", "1\n\n", false},
        {"malformed_pfx_header", "SET UTF-8\nPFX A Q 1\nPFX A 0 re .\n", "1\nsalom/A\n", false},
        {"pfx_count_past_rules", "SET UTF-8\nPFX A Y 3\nPFX A 0 re .\n", "1\nsalom/A\n", false},
        {"rep_count_past_entries", "SET UTF-8\nREP 99999999\nREP a b\n", "1\nsalom\n", false},
        {"af_count_not_a_number", "SET UTF-8\nAF many\nAF A\n", "1\nsalom/1\n", false},
        {"tables_that_hold_their_counts", "SET UTF-8\nREP 1\nREP a b\nBREAK 0\nMAP 1\nMAP ao\n", "1\nsalom\n", true},
        {"pfx_rule_of_other_flag", "SET UTF-8\nSFX A Y 1\nSFX B 0 s .\n", "1\nsalom/A\n", false},
        {"binary_word_list", "SET UTF-8\n", binary, false},
        {"binary_affix", binary, "1\nsalom\n", false},
        {"megabyte_line_affix", "TRY " + std::string(1u << 20, 'a') + "\n", "1\nsalom\n", true},
        {"megabyte_line_word_list", "SET UTF-8\n", "1\n" + std::string(1u << 20, 'b') + "\n", false},
        {"text_file", "", "Dear reader,\nthis is a letter.\n", false},
        // Characters beyond U+FFFF: the checker's suggestions read past their buffers on them.
        {"try_beyond_the_bmp", "TRY \U00090326\n", "1\nabc\n", false},
        {"key_beyond_the_bmp", "TRY abc\nKEY a\U00010C00|b\n", "1\nabc\n", false},
        {"words_beyond_the_bmp", "TRY abc\n", "2\nabc\n\U00010C00\U00010C01\n", true},
    };
}

class HostilePairs : public testing::TestWithParam<HostileCase> {};

TEST_P(HostilePairs, AreRefusedOrLoadCleanly) {
    const HostileCase& c = GetParam();
    const auto speller = Speller::from_bytes("uz", Apostrophes::Plain, bytes(c.aff), bytes(c.dic));
    // The two calls whose results are dropped check only that a loaded pair can be used without a
    // crash, including on text with a character beyond U+FFFF.
    if (c.loads) {
        ASSERT_TRUE(speller) << speller.error().text();
        (void)speller->misspelled("salom dunyo \U00010C00bc");
        (void)speller->suggest("abd");
    } else {
        ASSERT_FALSE(speller);
        // The language in the message is the first argument given to from_bytes.
        EXPECT_TRUE(speller.error().text().find("invalid uz dictionary: ") != std::string::npos)
            << speller.error().text();
    }
}

INSTANTIATE_TEST_SUITE_P(Speller, HostilePairs, testing::ValuesIn(hostile_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Speller, IgnoredWordsCountInAnyApostropheForm) {
    const Speller speller = latin_speller();
    EXPECT_EQ(speller.misspelled("sa'nat").size(), 1u);
    // The ignored word is trimmed and folded like a checked one: both forms become sa, U+02BC,
    // nat, so the typed sign does not matter.
    speller.ignore(" sa\u2019nat ");
    EXPECT_TRUE(speller.misspelled("sa'nat").empty());
    // Ignored words belong to one speller; another built from the same pair does not know them.
    EXPECT_TRUE(latin_speller().check("sa'nat") == false);
}

TEST(Speller, UserWordsLoadAndAppend) {
    test_support::TempDir dir;
    const auto file = dir / "user" / "uz.txt";
    // Each line is one word, trimmed of spaces and carriage returns. Blank lines and lines with a
    // slash or an inner space are passed over without failing the load.
    test_support::write_file(file, "\r\n  kitob  \r\nbad/flag\ntwo words\n\nqalam\r\nlast-no-newline");
    const Speller speller = latin_speller().with_user_words(file).value();
    for (std::string_view word : {"kitob", "qalam", "last-no-newline"})
        EXPECT_TRUE(speller.check(word)) << word;
    // A line with a slash is dropped whole, not read as a word with flags, so the part before the
    // slash is unknown too.
    EXPECT_FALSE(speller.check("bad"));
    EXPECT_FALSE(speller.check("two"));

    ASSERT_TRUE(speller.add_to_user("daftar"));
    // The same speller knows the word at once, without loading the file again.
    EXPECT_TRUE(speller.check("daftar"));
    // The last line had no line feed: the word must not be glued to it.
    EXPECT_EQ(test_support::read_file(file),
              "\r\n  kitob  \r\nbad/flag\ntwo words\n\nqalam\r\nlast-no-newline\ndaftar\n");
    // A second load proves that the file written by add_to_user reads back as separate words.
    const Speller again = latin_speller().with_user_words(file).value();
    EXPECT_TRUE(again.check("daftar"));
    EXPECT_TRUE(again.check("last-no-newline"));
}

TEST(Speller, AddToUserRefusesWhatALineCannotHold) {
    test_support::TempDir dir;
    const auto file = dir / "uz.txt";
    // The file does not exist yet, and the load succeeds all the same.
    const Speller speller = latin_speller().with_user_words(file).value();
    // The second value is the word as the message shows it, already trimmed; white space alone
    // leaves nothing between the quotes.
    for (auto [word, shown] : {std::pair{"two words", "two words"}, {" a/b ", "a/b"}, {" \t ", ""}}) {
        const auto added = speller.add_to_user(word);
        ASSERT_FALSE(added);
        EXPECT_EQ(added.error().text(), "configuration error: '" + std::string(shown) + "' cannot be added");
    }
    // A refused word must leave no trace on disk, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_TRUE(speller.add_to_user("o'zbekcha"));
    // The folded form is stored, not the typed one: the sign after o is written as U+02BB.
    EXPECT_EQ(test_support::read_file(file), "o\u02BBzbekcha\n");
    // Without a user file, adding a word still succeeds.
    EXPECT_TRUE(latin_speller().add_to_user("yangi"));
}

TEST(Speller, UnreadableUserWordsFailTheLoad) {
    test_support::TempDir dir;
    // The second line is not valid UTF-8. One such line fails the whole load, valid words
    // included, rather than being skipped like a line with a slash.
    test_support::write_file(dir / "uz.txt", "kitob\n\xFF\xFE\n");
    const auto loaded = latin_speller().with_user_words(dir / "uz.txt");
    ASSERT_FALSE(loaded);
    // as_io gives a pointer that is null for other kinds of error, so it must be checked before
    // the path is read.
    ASSERT_NE(loaded.error().as_io(), nullptr);
    EXPECT_EQ(loaded.error().as_io()->path, dir / "uz.txt");
}

TEST(Speller, SuggestsAtMostEightAndNothingForLongWords) {
    const Speller speller = Speller::from_bytes("en", Apostrophes::Plain,
                                                bytes(test_support::read_file("/usr/share/hunspell/en_US.aff")),
                                                bytes(test_support::read_file("/usr/share/hunspell/en_US.dic")))
                                .value();
    const auto suggestions = speller.suggest("helo");
    EXPECT_FALSE(suggestions.empty());
    EXPECT_LE(suggestions.size(), 8u);
    // Pins that 361 letters get no suggestions, not where the limit lies.
    EXPECT_EQ(speller.suggest(std::string(361, 'a')), std::vector<std::string>{});
}

TEST(Speller, FourThreadsShareOneSpeller) {
    const Speller speller = latin_speller();
    std::vector<std::thread> threads;
    // Each thread takes its own copy of t, because the loop changes the variable while earlier
    // threads run.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Only xato is unknown. The count must stay 1 while other threads add ignored
                // words, which none of these are.
                EXPECT_EQ(speller.misspelled("o'zbek xato tog'").size(), 1u);
                (void)speller.suggest("ozbek");
                // Runs at i = 0, 50, 100 and 150, so each thread mixes four writes into its 200
                // rounds of reads.
                if (i % 50 == 0)
                    speller.ignore("word" + std::to_string(t));
            }
        });
    for (auto& thread : threads)
        thread.join();
    // After the joins, a word ignored by another thread must be visible here.
    EXPECT_TRUE(speller.check("word3"));
}

} // namespace

/*
 * Checks text conversion between alphabets from several sides: exact examples, the route chosen
 * between two codes, and the size and behaviour of the tables behind it. Most tests go through
 * transliterate, which returns an empty optional when no route exists; the last ones apply the
 * tables directly. Two shortcuts are held to the plain way of working: converting a text in pieces
 * must equal converting it whole, and a folded table must equal the apostrophe pass followed by
 * the ordinary table. Random texts come from a fixed seed, so a failure can be repeated.
 */
#include "core/transliterate/transliterate.hpp"

#include <random>
#include <string>

#include <gtest/gtest.h>

namespace core::transliterate {
namespace {

// One conversion with its exact result. Labels name the generated tests, so they must be unique
// and hold just ASCII letters, digits and underscores.
struct ConversionCase {
    const char* label;
    std::string_view from;
    std::string_view to;
    std::string_view input;
    std::string_view expected;
};

// Several rows work as pairs that mark a limit: "Ш" gives "Sh", two characters and left alone,
// while "ШО" gives three and is raised to "SHO". Karakalpak has no such raising, hence "ShÁHÁR".
// In the malformed row the literal is split after \xFF because a following b would be read as
// another hex digit.
const ConversionCase conversion_cases[] = {
    {"capital_word_raised", "uz_cyrillic", "uz_latin", "ШАҲАР", "SHAHAR"},
    {"title_word_kept", "uz_cyrillic", "uz_latin", "Шаҳар", "Shahar"},
    {"sh_inside_capitals", "uz_cyrillic", "uz_latin", "МАШИНА", "MASHINA"},
    {"ch_at_start_of_capitals", "uz_cyrillic", "uz_latin", "ЧОЙ", "CHOY"},
    {"ya_in_capitals", "uz_cyrillic", "uz_latin", "ЯНГИ ЙИЛ", "YANGI YIL"},
    {"ts_in_capitals", "uz_cyrillic", "uz_latin", "ЦЕХ", "TSEX"},
    {"two_characters_left_alone", "uz_cyrillic", "uz_latin", "Ш", "Sh"},
    {"three_characters_raised", "uz_cyrillic", "uz_latin", "ШО", "SHO"},
    {"o_apostrophe", "uz_cyrillic", "uz_latin", "Ўзбекистон", "O'zbekiston"},
    {"new_latin_through_old", "uz_cyrillic", "uz_latin_new", "Ўзбекистон", "Özbekiston"},
    {"o_apostrophe_in_capitals", "uz_cyrillic", "uz_latin", "ЎЗБЕКИСТОН", "O'ZBEKISTON"},
    {"left_quote_apostrophe", "uz_latin", "uz_cyrillic", "O\u2018zbekiston", "Ўзбекистон"},
    {"turned_comma_apostrophe", "uz_latin", "uz_cyrillic", "O\u02BBzbekiston", "Ўзбекистон"},
    {"g_apostrophe", "uz_latin", "uz_cyrillic", "G\u02BBafur", "Ғафур"},
    {"ye_after_space", "uz_cyrillic", "uz_latin", "Мен ерда", "Men yerda"},
    {"e_at_text_start", "uz_cyrillic", "uz_latin", "ер", "er"},
    {"s_and_h_apart", "uz_cyrillic", "uz_latin", "Сҳ", "S'h"},
    {"s_and_h_apart_back", "uz_latin", "uz_cyrillic", "S'h", "Сҳ"},
    {"new_latin_sh_is_two_letters", "uz_latin_new", "uz_cyrillic", "Shahar", "Сҳаҳар"},
    {"new_latin_s_cedilla", "uz_latin_new", "uz_cyrillic", "Şahar", "Шаҳар"},
    {"web_address_scheme_stays_latin", "uz_latin", "uz_cyrillic", "https://sayt.uz", "https://сайт.уз"},
    {"karakalpak_context_row", "kaa_cyrillic", "kaa_latin", "ТАШКЕНТ", "TASHKENT"},
    {"karakalpak_not_raised", "kaa_cyrillic", "kaa_latin", "ШӘҲӘР", "ShÁHÁR"},
    {"karakalpak_capital_u_kept", "kaa_cyrillic", "kaa_latin", "Ўша", "Ўsha"},
    {"karakalpak_to_cyrillic", "kaa_latin", "kaa_cyrillic", "Qaraqalpaqstan", "Қарақалпақстан"},
    {"empty_text", "uz_latin", "uz_cyrillic", "", ""},
    {"malformed_bytes_copied", "uz_latin", "uz_cyrillic", "a\xFF"
                                                         "b",
     "а\xFF"
     "б"},
};

class Conversions : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversions, ConvertExactly) {
    const auto& c = GetParam();
    // An empty optional is unequal to any string, so a missing route fails just as a wrong text
    // does.
    EXPECT_EQ(transliterate(c.input, c.from, c.to), std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Transliterate, Conversions, testing::ValuesIn(conversion_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Equal codes yield no value instead of a copy of the input. Callers must tell this from an empty
// result: the empty_text case converts "" to "" and does have a value.
TEST(Transliterate, EqualOrUnknownCodesHaveNoRoute) {
    EXPECT_EQ(transliterate("x", "uz_latin", "uz_latin"), std::nullopt);
    EXPECT_FALSE(supports("uz_latin", "uz_latin"));
    EXPECT_FALSE(supports("uz_latin", "xx_cyrillic"));
    // No chaining beyond the two fixed Uzbek routes.
    EXPECT_FALSE(supports("kaa_cyrillic", "uz_latin"));
}

// There is no direct table between Uzbek Cyrillic and the new Latin, so both directions pass
// through uz_latin. The order matters, as each step reads the alphabet the step before it wrote.
TEST(Transliterate, RoutesAreOneTableOrTheTwoUzbekChains) {
    EXPECT_EQ(steps("uz_cyrillic", "uz_latin_new"),
              (std::vector<Step>{{"uz_cyrillic", "uz_latin"}, {"uz_latin", "uz_latin_new"}}));
    EXPECT_EQ(steps("uz_latin_new", "uz_cyrillic"),
              (std::vector<Step>{{"uz_latin_new", "uz_latin"}, {"uz_latin", "uz_cyrillic"}}));
    EXPECT_EQ(steps("mn_latin", "mn_cyrillic"), (std::vector<Step>{{"mn_latin", "mn_cyrillic"}}));
}

TEST(Transliterate, TextsCutAfterPieceEndsGiveTheWholeTextsResultPieceByPiece) {
    // Line starts, capital groups either side of a cut, apostrophes, CRLF, punctuation and digits.
    const std::string text = "ye ЕЛ SH\nSHAHAR o'g'il\r\nyer Ye\nE ер ЕР\n\nTs\nO‘ZBEK шаҳар\nye, SH.Ye;Ts:ЁШ!(Ch)"
                             "-ye 2ye [SH]/ЕР \"Yo\" ЎЗ? Ль. Е.Ye\tsh`a'E' 'ye'\nye";
    for (const auto& from : variants()) {
        for (const auto& to : variants()) {
            // Indexed by byte value: a set entry promises that a text may be cut after that byte
            // without changing the joined result.
            const auto ends = piece_ends(from.code, to.code);
            const auto whole = transliterate(text, from.code, to.code);
            for (std::size_t end = 0; end < ends.size(); ++end) {
                if (!ends[end])
                    continue;
                // A byte marked as a piece end implies a route. Pairs with equal codes have no
                // marked byte, so they never get this far.
                ASSERT_TRUE(whole) << from.code << " to " << to.code;
                std::string pieces;
                for (std::size_t start = 0; start < text.size();) {
                    // Finds the offset just past the next such byte. For '\n' the first one is at
                    // byte 10, so the first piece is bytes 0 to 10 and the next starts at 11. When
                    // none is left, find returns the largest size_t; taking the minimum before
                    // adding 1 keeps that from wrapping to 0 and makes the rest of the text the
                    // last piece.
                    const std::size_t cut = std::min(text.find(char(end), start), text.size() - 1) + 1;
                    pieces += *transliterate(std::string_view(text).substr(start, cut - start), from.code, to.code);
                    start = cut;
                }
                EXPECT_EQ(pieces, *whole) << from.code << " to " << to.code << " cut after " << end;
            }
        }
    }
    EXPECT_TRUE(piece_ends("uz_latin", "uz_cyrillic")['\n']);
    EXPECT_TRUE(piece_ends("uz_cyrillic", "uz_latin_new")[',']);
    // Its keys hold a space (" ye"), and capital groups read letters.
    EXPECT_FALSE(piece_ends("uz_latin", "uz_cyrillic")[' ']);
    EXPECT_FALSE(piece_ends("uz_cyrillic", "uz_latin")['S']);
    // Its table reads "ye" at a line's start.
    EXPECT_FALSE(piece_ends("kaa_latin", "kaa_cyrillic")['\n']);
    // Without a route there is nowhere to cut, so no byte is marked.
    EXPECT_TRUE(piece_ends("uz_latin", "uz_latin").none());
}

TEST(Transliterate, EveryVariantHasARouteToItsCounterpart) {
    // Three Uzbek variants and two for each of seven other languages: 3 + 14 = 17.
    ASSERT_EQ(variants().size(), 17u);
    // Four Uzbek tables, since uz_latin links to both others in each direction, and two for each
    // of seven languages: 4 + 14 = 18.
    EXPECT_EQ(tables().by_pair.size(), 18u);
    for (const auto& variant : variants()) {
        const std::string code(variant.code);
        const auto language = code.substr(0, code.find('_'));
        // The new Latin does not end in "_cyrillic", so uz_latin_new is paired with uz_cyrillic, a
        // route of two steps.
        const auto other = code.ends_with("_cyrillic") ? language + "_latin" : language + "_cyrillic";
        EXPECT_TRUE(supports(code, other)) << code;
    }
}

// The counts are exact, so adding or removing a row in one of these tables means changing its
// number here.
TEST(Transliterate, TablesHoldTheListedPairCounts) {
    const std::pair<Step, std::size_t> counts[] = {
        {{"uz_cyrillic", "uz_latin"}, 98},  {{"uz_latin", "uz_cyrillic"}, 83},
        {{"uz_latin", "uz_latin_new"}, 13}, {{"uz_latin_new", "uz_latin"}, 13},
        {{"kaa_cyrillic", "kaa_latin"}, 261}, {{"kaa_latin", "kaa_cyrillic"}, 316},
    };
    for (const auto& [step, count] : counts)
        EXPECT_EQ(tables().find(step.first, step.second)->pairs().size(), count) << step.first;
}

// Texts of whole and cut keys, stray apostrophes and plain letters, each
// apostrophe written in one of its typographic forms.
std::string apostrophe_text(const SortedMapping& table, std::mt19937& random) {
    static constexpr std::string_view spellings[] = {"'", "`", "\u2018", "\u2019", "\u201B", "\u02BB", "\u02BC"};
    // The last two are cut characters: E2 80 begins the UTF-8 form of U+2018, and CA that of
    // U+02BB. They test that a partial apostrophe is not taken for a whole one.
    static constexpr std::string_view extras[] = {" ", "x", "\u2014", "\xE2\x80", "\xCA"};
    const auto& pairs = table.pairs();
    std::string text;
    for (int piece = 0; piece < 300; ++piece) {
        std::string part;
        // Of four equal outcomes, two fall to the default, so about half the pieces come from the
        // table's keys.
        switch (random() % 4) {
        case 0:
            part = spellings[random() % std::size(spellings)];
            break;
        case 1:
            part = extras[random() % std::size(extras)];
            break;
        default:
            part = pairs[random() % pairs.size()].first;
            // About a third of the longer keys lose their end. A key of 4 bytes keeps 1 to 3, and
            // the cut may fall inside a UTF-8 character.
            if (random() % 3 == 0 && part.size() > 1)
                part.resize(1 + random() % (part.size() - 1));
        }
        // Each plain apostrophe, also one inside a key, is spelled anew at random; other bytes are
        // copied one at a time.
        for (const char c : part)
            text += c == '\'' ? std::string(spellings[random() % std::size(spellings)]) : std::string(1, c);
    }
    return text;
}

// A folded table does in one pass what otherwise takes two, so it must agree with them even on
// broken input.
TEST(Transliterate, FoldedTablesGiveTheApostrophesPassThenTheTable) {
    std::mt19937 random(20261227);
    // Equal sizes rule out surplus folded tables, and at() below throws if one is absent for a
    // step.
    ASSERT_EQ(tables().folded.size(), tables().by_pair.size());
    for (const auto& [step, table] : tables().by_pair) {
        const SortedMapping& folded = tables().folded.at(step);
        for (int round = 0; round < 20; ++round) {
            const auto text = apostrophe_text(table, random);
            // The apostrophes must be unified first, because the ordinary table then sees a single
            // spelling of them.
            ASSERT_EQ(folded.apply(text), table.apply(tables().apostrophes.apply(text))) << step.first << ": " << text;
        }
    }
}

// An output of 32 MiB or more is written into memory advised for large
// pages; it must hold the same bytes as small outputs do.
TEST(Transliterate, AnOutputOnLargePagesHoldsTheSameBytes) {
    const std::string paragraph = "Shahar aholisi yildan-yilga ko'paymoqda, yangi maktablar qurilmoqda. "
                                  "SHAHAR, Choʻlpon, Yoshlar, ertaga, o'g'il, sh'eriyat.\n\n";
    const SortedMapping& table = tables().folded.at({"uz_latin", "uz_cyrillic"});
    const std::string unit = table.apply(paragraph);
    // Nothing matches across two paragraphs, so the whole converts as its parts.
    ASSERT_EQ(table.apply(paragraph + paragraph), unit + unit);
    // The division rounds down, so the input is whole paragraphs and at most 17 MiB.
    const std::size_t copies = (std::size_t{17} << 20) / paragraph.size();
    std::string text;
    text.reserve(copies * paragraph.size());
    for (std::size_t i = 0; i < copies; ++i)
        text += paragraph;
    const std::string converted = table.apply(text);
    // Checked before the loop, so that every substr starts inside the result and no extra bytes
    // can follow the last paragraph.
    ASSERT_EQ(converted.size(), copies * unit.size());
    // Comparing paragraph by paragraph keeps a failure message short and tells where the bytes
    // first differ.
    for (std::size_t i = 0; i < copies; ++i)
        ASSERT_EQ(std::string_view(converted).substr(i * unit.size(), unit.size()), unit) << "paragraph " << i;
}

} // namespace
} // namespace core::transliterate

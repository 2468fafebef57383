// The completed alphabet tables: round trips of plain words, and the rows the
// conversions must contain.
#include "core/transliterate/transliterate.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace core::transliterate {
namespace {

// One language's pair of alphabet codes with the words to send through both. The label ends up in
// the test's name, where gtest accepts just ASCII letters, digits and underscores, and no two
// cases may share one.
struct RoundTripCase {
    const char* label;
    // The views here and in words point at string literals, which live as long as the program, so
    // the copies gtest keeps of each case stay valid. Text built at run time could not be stored
    // this way.
    std::string_view cyrillic;
    std::string_view latin;
    std::vector<std::string_view> words;
};

// Words of letters with a one-to-one correspondence. Some pairs are lossy by
// design (Kazakh Ё/Ө → Ö, consonant + е → э in Azerbaijani, Tajik and
// Mongolian Latin, soft signs dropped), so those letter groups stay out.
const RoundTripCase round_trip_cases[] = {
    {"kazakh", "kz_cyrillic", "kz_latin",
     {"Қазақстан", "Алматы", "ақша", "бала", "жер", "қағаз", "тіл", "мың", "сұлу", "ЖҰМЫС", "Шығыс", "әке", "Ұлы",
      "түн", "Хабар", "ЯБЛОКО", "ұшақ", "үлкен", "Чапан", "Юрта"}},
    {"azerbaijani", "az_cyrillic", "az_latin",
     {"Бакы", "ана", "дағ", "гүл", "Шуша", "һава", "ҝүн", "Чај", "көмүр", "Ордубад", "ХАЛЫ", "Гарабаг", "китаб",
      "Јол", "су", "Әли", "Өзүм", "Ирад"}},
    {"turkmen", "tm_cyrillic", "tm_latin",
     {"Ашгабат", "Түркменистан", "гүн", "җеңнет", "йыл", "өй", "чай", "Мары", "ЖУРНАЛ", "Балкан", "Ахал", "дүнйә",
      "цирк", "Ёлбарс", "Юлдуз", "Ягты", "ЕНЕ"}},
    {"tajik", "tj_cyrillic", "tj_latin",
     {"Тоҷикистон", "китоб", "ғалла", "қалам", "шаҳр", "мӯй", "чашм", "Ёр", "Юсуф", "Ҳисор", "зан", "Яхш", "дарё",
      "ХОНА", "Ӣ", "щётка", "Бохтар"}},
    {"serbian", "rs_cyrillic", "rs_latin",
     {"Београд", "Љубљана", "ЉУБАВ", "Њујорк", "ђак", "жаба", "ћуприја", "чаша", "џеп", "шума", "Ниш", "ЏЕП", "хлеб",
      "цвет", "Ђорђе", "ЋУП", "Жута", "Јован"}},
    {"mongolian", "mn_cyrillic", "mn_latin",
     {"Монгол", "Улаанбаатар", "хот", "чулуу", "шар", "ус", "гэр", "сайн", "цаг", "Ямаа", "жил", "бүх", "өвөл",
      "Дархан", "Ёс", "Юм", "Щётка", "ФУТБОЛ"}},
};

// Holds no state of its own. It binds the case type to the test below, so each language runs and
// fails separately.
class RoundTrips : public testing::TestWithParam<RoundTripCase> {};

// The word must come back byte for byte, letter case included. A round trip says nothing about
// which Latin spelling stood in between, so a change to a spelling made in both directions would
// pass here; row_cases pins chosen spellings instead.
TEST_P(RoundTrips, CyrillicToLatinAndBackGivesTheWord) {
    const auto& c = GetParam();
    for (const auto word : c.words) {
        const auto latin = transliterate(word, c.cyrillic, c.latin);
        // An empty optional means there is no route between the codes. The check is fatal because
        // the next line dereferences the result, and it ends the run for this language's remaining
        // words.
        ASSERT_TRUE(latin.has_value());
        // The way back is compared as an optional, and an empty one never equals a string, so a
        // missing return route fails here too. Printing the Latin shows which direction went
        // wrong.
        EXPECT_EQ(transliterate(*latin, c.latin, c.cyrillic), std::string(word)) << "via " << *latin;
    }
}

// Labels become the last part of the test names, as in
// Tables/RoundTrips.CyrillicToLatinAndBackGivesTheWord/kazakh, so one language can be picked with
// a filter.
INSTANTIATE_TEST_SUITE_P(Tables, RoundTrips, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// One entry expected in the table that leads from one code to the other.
struct RowCase {
    std::string_view from;
    std::string_view to;
    // The whole key as stored, with any neighbouring characters it needs as context: " E" is E
    // after a space and gives " Э", while "aE" gives "аЕ".
    std::string_view key;
    // Repeats the context that the key consumed. Empty means the letter is dropped, as "ъ" is in
    // Kazakh Latin.
    std::string_view replacement;
};

// The characteristic rows every completed table must hold.
const RowCase row_cases[] = {
    {"kz_cyrillic", "kz_latin", "Ә", "Ä"}, {"kz_cyrillic", "kz_latin", "і", "ı"},
    {"kz_cyrillic", "kz_latin", "Й", "İ"}, {"kz_cyrillic", "kz_latin", "Ё", "Ö"},
    {"kz_cyrillic", "kz_latin", "Ц", "S"}, {"kz_cyrillic", "kz_latin", "Я", "İa"},
    {"kz_cyrillic", "kz_latin", "ъ", ""}, {"kz_cyrillic", "kz_latin", "Дж", "J"},
    {"kz_cyrillic", "kz_latin", "ИЯ", "İA"}, {"kz_cyrillic", "kz_latin", "тч", "ch"},
    {"kz_cyrillic", "kz_latin", "ВЯ", "VÄ"}, {"kz_latin", "kz_cyrillic", "Ö", "Ё"},
    {"kz_latin", "kz_cyrillic", "ı", "і"}, {"kz_latin", "kz_cyrillic", "İu", "Ю"},
    {"kz_latin", "kz_cyrillic", "shä", "шя"}, {"kz_latin", "kz_cyrillic", "Schä", "Щя"},
    {"kz_latin", "kz_cyrillic", "Mü", "Мю"}, {"az_cyrillic", "az_latin", "Ҝ", "Q"},
    {"az_cyrillic", "az_latin", "Ҹ", "C"}, {"az_cyrillic", "az_latin", "ы", "ı"},
    {"az_cyrillic", "az_latin", "Ц", "Ts"}, {"az_cyrillic", "az_latin", "Дж", "C"},
    {"az_cyrillic", "az_latin", "шч", "şç"}, {"az_latin", "az_cyrillic", "W", "В"},
    {"az_latin", "az_cyrillic", "Şç", "ШЧ"}, {"az_latin", "az_cyrillic", "ь", ""},
    {"az_latin", "az_cyrillic", "be", "бэ"}, {"az_latin", "az_cyrillic", "ще", "щэ"},
    {"az_latin", "az_cyrillic", "aE", "ае"}, {"az_latin", "az_cyrillic", "BC", "БЦ"},
    {"az_latin", "az_cyrillic", "AC", "АДЖ"}, {"az_latin", "az_cyrillic", "c", "дж"},
    {"tm_cyrillic", "tm_latin", "Җ", "G\u0301"}, {"tm_cyrillic", "tm_latin", "Ң", "Ň"},
    {"tm_cyrillic", "tm_latin", "Й", "Ý"}, {"tm_cyrillic", "tm_latin", "ЮЙ", "Yuý"},
    {"tm_cyrillic", "tm_latin", "ШЧ", "Şç"}, {"tm_latin", "tm_cyrillic", "ꞑ", "ң"},
    {"tm_latin", "tm_cyrillic", "¥", "Й"}, {"tm_latin", "tm_cyrillic", "Ƶ", "Ж"},
    {"tm_latin", "tm_cyrillic", "Aý", "АЙ"}, {"tm_latin", "tm_cyrillic", "w", "в"},
    {"tj_cyrillic", "tj_latin", "Ш", "Sch"}, {"tj_cyrillic", "tj_latin", "Щ", "Shch"},
    {"tj_cyrillic", "tj_latin", "Я", "Ja"}, {"tj_cyrillic", "tj_latin", "Ӣ", "Yí"},
    {"tj_cyrillic", "tj_latin", "ъ", "'"}, {"tj_latin", "tj_cyrillic", "Kh", "Х"},
    {"tj_latin", "tj_cyrillic", "UO", "Ӯ"}, {"tj_latin", "tj_cyrillic", "Ƣ", "Ғ"},
    {"tj_latin", "tj_cyrillic", "'I", "И"}, {"tj_latin", "tj_cyrillic", " E", " Э"},
    {"tj_latin", "tj_cyrillic", "bE", "бЭ"}, {"tj_latin", "tj_cyrillic", "aE", "аЕ"},
    {"tj_latin", "tj_cyrillic", "ye", "йе"}, {"rs_cyrillic", "rs_latin", "Џ", "Dž"},
    {"rs_cyrillic", "rs_latin", "Ь", ""}, {"rs_latin", "rs_cyrillic", "LJ", "Љ"},
    {"rs_latin", "rs_cyrillic", "dž", "џ"}, {"rs_latin", "rs_cyrillic", "š", "ш"},
    {"mn_cyrillic", "mn_latin", "Х", "Kh"}, {"mn_cyrillic", "mn_latin", "Й", "Y"},
    {"mn_cyrillic", "mn_latin", "ь", ""}, {"mn_latin", "mn_cyrillic", " Y ", " Й "},
    {"mn_latin", "mn_cyrillic", "oy", "ой"}, {"mn_latin", "mn_cyrillic", "ly", "лы"},
    {"mn_latin", "mn_cyrillic", " LY", " ЛЙ"}, {"mn_latin", "mn_cyrillic", "ke", "кэ"},
    {"mn_latin", "mn_cyrillic", " Ae", " Ае"}, {"mn_latin", "mn_cyrillic", "ĖE", "ЭЕ"},
};

// Looks into the stored pairs instead of converting text, so no other key can affect the outcome.
TEST(Tables, HoldEveryCharacteristicRow) {
    for (const auto& row : row_cases) {
        // The lookup gives a null pointer when no table joins the two codes, so the fatal check
        // has to come before pairs() is read.
        const auto* mapping = tables().find(row.from, row.to);
        ASSERT_NE(mapping, nullptr) << row.from << " to " << row.to;
        const auto& pairs = mapping->pairs();
        // Keys are compared as bytes, so letter case and spaces both count.
        const auto found = std::find_if(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == row.key; });
        ASSERT_NE(found, pairs.end()) << row.from << " lacks " << row.key;
        EXPECT_EQ(found->second, row.replacement) << row.from << " " << row.key;
    }
}

// A capital Y has two readings, chosen by the character before it: Й when it stands alone or
// follows a vowel, Ы after a consonant.
TEST(Tables, MongolianLatinYDependsOnItsNeighbour) {
    // The key " Y " takes in both spaces and its replacement " Й " puts them back, so the spacing
    // survives.
    EXPECT_EQ(transliterate("ta Y bi", "mn_latin", "mn_cyrillic"), "та Й би");
    // After the consonant B the letter gives Ы, and after the vowel A it gives Й, both within one
    // text.
    EXPECT_EQ(transliterate("BY AY", "mn_latin", "mn_cyrillic"), "БЫ АЙ");
}

} // namespace
} // namespace core::transliterate

/*
 * Pins down how the text already in a PDF is judged against a list of language codes, and checks
 * the helpers for writing such a layer: a tiny TrueType font, a character map and UTF-16 hex
 * strings. Most tests feed built strings straight to the functions and compare exact results, so a
 * changed table or byte layout shows at once. The last one takes the long way: it draws text into
 * a real PDF, reads the page back through the engine and judges what comes out.
 */
#include "core/ocr/text_layer.hpp"
#include "core/ocr/text_layer_font.hpp"
#include "core/ocr/apostrophes.hpp"

#include <gtest/gtest.h>

#include "ocr_support.hpp"

using namespace core::ocr;

namespace {
// Counts letters, not bytes: 199 copies of a two-byte Cyrillic letter make 398 bytes.
std::string letters(std::size_t count, const char* letter = "b") {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += letter;
    return text;
}
using Codes = std::vector<std::string>;
} // namespace

TEST(TextLayerFits, AsksLongTextsForATellingLetter) {
    EXPECT_FALSE(text_layer_fits("", Codes{"eng"}));
    EXPECT_TRUE(text_layer_fits("Plain English text", Codes{"eng", "rus"}));
    // At 199 letters nothing special is asked. The added "a" makes 200, and now a letter peculiar
    // to the language must appear. As 398 bytes still pass, the limit counts characters.
    auto long_text = letters(199, "\xD0\xB1"); // б
    EXPECT_TRUE(text_layer_fits(long_text, Codes{"kaa_cyrl"}));
    EXPECT_FALSE(text_layer_fits(long_text + "a", Codes{"kaa_cyrl"}));
    EXPECT_TRUE(text_layer_fits(long_text + "a\xD3\x98", Codes{"kaa_cyrl"})); // capital Ә
    EXPECT_TRUE(text_layer_fits(letters(250) + "'", Codes{"uzb"}));
    EXPECT_FALSE(text_layer_fits(letters(250), Codes{"uzb_cyrl"}));
    // The apostrophe tells for uzb but not for kaa_Latn, and listing eng as well does not lift the
    // demand.
    EXPECT_FALSE(text_layer_fits(letters(250) + "'", Codes{"kaa_Latn", "eng"}));
    // Codes are matched by case: "UZB" is not the uzb row, so 250 plain letters pass without an
    // apostrophe.
    EXPECT_TRUE(text_layer_fits(letters(250), Codes{"UZB"}));
}

TEST(SpecialLetters, FollowTableOrderOncePerRow) {
    // The kaa_Latn letters come first although uzb is asked for first; a repeated code adds
    // nothing.
    EXPECT_EQ(special_letters(Codes{"uzb", "kaa_Latn"}), U"\u00E1\u01F5\u0131\u0144\u00F3\u00FA\u02BB\u2018\u2019'");
    EXPECT_EQ(special_letters(Codes{"uzb", "uzb"}), U"\u02BB\u2018\u2019'");
    EXPECT_EQ(special_letters(Codes{"eng", "rus"}), U"");
}

TEST(TextLayerFont, IsThe332ByteBoxFont) {
    auto font = text_layer_truetype();
    ASSERT_EQ(font.size(), 332u);
    const char* tags[] = {"glyf", "head", "hhea", "hmtx", "loca", "maxp", "post"};
    const unsigned offsets[] = {124, 160, 216, 252, 260, 268, 300};
    for (int i = 0; i < 7; ++i) {
        // A 12-byte header and seven 16-byte records end at 12 + 112 = 124, where the first table
        // starts. In a record the tag takes bytes 0 to 3 and the big-endian offset bytes 8 to 11.
        const auto* record = font.data() + 12 + 16 * i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(record), 4), tags[i]);
        unsigned offset = (unsigned(record[8]) << 24) | (unsigned(record[9]) << 16) | (unsigned(record[10]) << 8) | record[11];
        EXPECT_EQ(offset, offsets[i]) << tags[i];
    }
}

TEST(TextLayerFont, MapsEveryCodeToItself) {
    auto cmap = identity_to_unicode();
    EXPECT_EQ(cmap.size(), 5759u);
    EXPECT_EQ(cmap.rfind("/CIDInit /ProcSet findresource begin\n", 0), 0u);
    // One range per high byte gives 256 ranges, split 100 + 100 + 56 because a bfrange block may
    // hold at most 100.
    EXPECT_NE(cmap.find("100 beginbfrange\n<0000> <00FF> <0000>\n"), std::string::npos);
    EXPECT_NE(cmap.find("56 beginbfrange\n"), std::string::npos);
    EXPECT_NE(cmap.find("<FF00> <FFFF> <FF00>\nendbfrange\n"), std::string::npos);
    EXPECT_EQ(cmap.substr(cmap.size() - 4), "end\n");
}

TEST(Utf16Hex, WritesFourDigitsPerCodeUnit) {
    EXPECT_EQ(utf16_hex(""), "");
    EXPECT_EQ(utf16_hex("A"), "0041");
    EXPECT_EQ(utf16_hex("\u040E\u0437"), "040E0437");
    // Beyond U+FFFF a character becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving D83D
    // and DE00.
    EXPECT_EQ(utf16_hex("\U0001F600"), "D83DDE00");
    std::uint16_t values[] = {0x0102, 0xFFEE};
    EXPECT_EQ(big_endian(values), (std::vector<std::uint8_t>{1, 2, 0xFF, 0xEE}));
}

TEST(Apostrophes, AllVariantsCountAsOne) {
    // Each mark is folded by itself, so two in a row stay two.
    EXPECT_EQ(fold_apostrophes("o\u2018g\u2019z\u02BBq\u02BC'"), "o'g'z'q''");
    EXPECT_EQ(fold_apostrophes("Ўзбек"), "Ўзбек");
    // Tesseract's U+02BC alone still shows the Uzbek Latin text.
    EXPECT_TRUE(text_layer_fits(letters(250) + "\u02BC", Codes{"uzb"}));
}

namespace {
// A one-page PDF whose text layer is `text`, read back through the engine.
std::string layer_of(const std::string& text) {
    support::bind();
    auto folder = std::move(*core::platform::TempDir::create("ravilo-ocr-test"));
    auto path = folder.path() / "layer.pdf";
    auto writer = core::pdf::PdfWriter::create();
    auto font = writer->load_font(*core::pdf::read_file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    auto page = writer->add_page(595, 842);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The matrix only
    // moves the text to (40, 700) on an A4 page.
    EXPECT_TRUE(writer->add_text(*page, *font, 10, text, core::pdf::Matrix{1, 0, 0, 1, 40, 700}, {}));
    EXPECT_TRUE(writer->save(path));
    auto document = core::pdf::PdfEngine::shared().open(path);
    return core::pdf::PdfEngine::shared().page_text(*document, 0).value();
}
} // namespace

TEST(TextLayerFits, JudgesTheLayersOfRealPdfs) {
    // 210 letters, past the 200 limit, so the ‘ marks must survive the trip through the PDF for
    // this to fit.
    auto good = layer_of("Toshkent O‘zbekiston Respublikasining poytaxti va eng katta shahri hisoblanadi. "
                         "Shahar aholisi uch milliondan ortiq kishini tashkil etadi, u mamlakatning iqtisodiy, "
                         "madaniy va ilmiy markazidir hamda ko‘plab oliy o‘quv yurtlari shu yerda joylashgan.");
    EXPECT_TRUE(text_layer_fits(good, Codes{"uzb", "eng"})) << good;
    // What a broken font encoding leaves behind: Latin-1 symbols in place of letters.
    auto garbage = layer_of("Ã¢Â€Â™Ã¯Â¿Â½ Ã‚Â±Ã‚Â§ Â¤Ã©Ã¨ Ã¼Ã¶ ÂµÂ¶ Ã½Ã¾ ab");
    // Far below 200 letters, so this refusal cannot come from a missing telling letter.
    EXPECT_FALSE(text_layer_fits(garbage, Codes{"uzb", "eng"})) << garbage;
}

// The written layout of settings.toml, and reading back what was written.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/config/settings.hpp"

namespace core::config {
namespace {

// The lines of one table, from its header up to the blank line that ends it.
std::string section(const std::string& text, std::string_view header) {
    // The newline before the header ties the match to a line start, so `[models]` cannot match
    // inside `[[models.sources]]`. It also means that a header on the very first line of the text
    // is not found.
    std::size_t begin = text.find(fmt::format("\n{}\n", header));
    EXPECT_NE(begin, std::string::npos) << header;
    std::size_t end = text.find("\n\n", begin + 1);
    // The length reaches one character past the last line's text, so the result keeps that line's
    // newline but not the blank line. The last table has no blank line after it and runs to the
    // end. If the header was not found, the failure is already recorded and `begin + 1` wraps to
    // 0, so the first block of the text is returned and the caller's comparison still runs.
    return text.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin);
}

// Goes through the same two steps as a load, parsing and then reading into the record. The
// streamed messages are evaluated only when their check fails, so `std::get<SyntaxError>` is not
// reached for a good document. If reading fails, an empty record is returned and the caller's
// comparison can still run.
Settings read_back(const std::string& text) {
    auto parsed = parse_document(text);
    EXPECT_TRUE(std::holds_alternative<Table>(parsed)) << std::get<SyntaxError>(parsed).text();
    auto settings = read_settings(std::get<Table>(parsed));
    EXPECT_TRUE(settings) << settings.error().text();
    return settings ? *settings : Settings{};
}

TEST(SettingsWriter, LaysOutTheDefaultRecord) {
    std::string text = Settings::defaults().to_toml();
    EXPECT_TRUE(text.starts_with("ui_language = \"uz\"\n\n[ocr]\nlanguages = []\n"));
    EXPECT_EQ(section(text, "[crash]"),
              "[crash]\nreport = true\nlog_lines = 200\nlog_max_bytes = 65536\nlog_file_max_bytes = 1048576\n"
              "max_pending = 20\nmessage_limit = 2048\nbacktrace_limit = 65536\nlog_limit = 65536\n"
              "retry_secs = 300\n");
    EXPECT_EQ(section(text, "[tools]"),
              "[tools]\nlibreoffice_download = \"https://www.libreoffice.org/download/download-libreoffice/\"\n"
              "djvulibre_download = \"https://djvu.sourceforge.net/\"\n");
    EXPECT_EQ(section(text, "[panel]"), "[panel]\nmin_window_width = 1100.0\nwidth = 260.0\nnotifications = 3\n");
    EXPECT_EQ(section(text, "[spelling]"), "[spelling]\nenabled = true\n");
    EXPECT_NE(section(text, "[ai]").find("\ntemperature = 0.3\n"), std::string::npos);
    EXPECT_NE(section(text, "[papers]").find("\nlanguages = [\n    \"uz\",\n    \"kaa\",\n    \"ru\",\n    \"en\",\n]\n"),
              std::string::npos);
    // Sections in field order; the plain lines of [models] stay before its [[models.sources]].
    std::vector<std::string_view> headers = {
        "[ocr]", "[models]", "[[models.sources]]", "[ai]", "[translate]", "[account]", "[tools]", "[updates]",
        "[spelling]", "[offline]", "[ads]", "[notifications]", "[panel]", "[analytics]", "[crash]", "[papers]",
        "[papers.referat]", "[papers.slides]", "[papers.business_plan]", "[papers.dissertation]"};
    std::size_t at = 0;
    for (auto header : headers) {
        // Each search starts after the previous match, so a header that is present but too early
        // fails just like one that is absent. The two leading newlines also require a blank line
        // before each table.
        std::size_t found = text.find(fmt::format("\n\n{}\n", header), at);
        ASSERT_NE(found, std::string::npos) << header << " out of order";
        at = found + 1;
    }
    // In TOML a key written after `[[models.sources]]` would belong to that source, so the order
    // of these lines decides what they mean.
    EXPECT_TRUE(section(text, "[models]").starts_with("[models]\npdfium_release_url = "));
    EXPECT_TRUE(text.ends_with("[papers.dissertation]\nmin = 80\nmax = 150\ndefault = 100\n"));
    // The section ends with a newline, so the backward search starts at `size - 2` to step over
    // it. It then finds the newline before the last line, and the cut leaves just that line.
    EXPECT_EQ(section(text, "[ads]").substr(section(text, "[ads]").rfind('\n', section(text, "[ads]").size() - 2)),
              "\nimpression_visible_ms = 1000\n");
}

TEST(SettingsWriter, WritesOptionalsOnlyWhenSet) {
    Settings settings = Settings::defaults();
    std::string plain = settings.to_toml();
    // The newline and the ` =` around `language` keep this key from matching `ui_language` or
    // `languages`, which are written in the defaults.
    for (std::string_view key : {"catalog_url", "soffice_path", "djvu_dir", "model_dir", "\nlanguage ="})
        EXPECT_EQ(plain.find(key), std::string::npos) << key;
    settings.tools.soffice_path = "/opt/office/soffice";
    // An optional that holds an empty string counts as set and is written as `""`. Leaving the
    // line out is kept for an optional with no value.
    settings.tools.djvu_dir = "";
    settings.models.catalog_url = "";
    std::string text = settings.to_toml();
    EXPECT_TRUE(section(text, "[tools]").starts_with(
        "[tools]\nsoffice_path = \"/opt/office/soffice\"\ndjvu_dir = \"\"\nlibreoffice_download = "));
    EXPECT_TRUE(section(text, "[models]").starts_with("[models]\ncatalog_url = \"\"\npdfium_release_url = "));
}

TEST(SettingsWriter, WritesArraysByTheirLength) {
    Settings settings = Settings::defaults();
    // With no element there is no `[[models.sources]]` table to write, so the empty list has to
    // appear as the plain line `sources = []`. A single language stays on one line, while the four
    // default paper languages get a line each.
    settings.models.sources.clear();
    settings.ocr.languages = {"uzb_cyrl"};
    std::string text = settings.to_toml();
    EXPECT_EQ(text.find("[[models.sources]]"), std::string::npos);
    EXPECT_TRUE(section(text, "[models]").starts_with("[models]\nsources = []\npdfium_release_url = "));
    EXPECT_TRUE(section(text, "[ocr]").starts_with("[ocr]\nlanguages = [\"uzb_cyrl\"]\n"));
}

struct FloatCase {
    float value;
    std::string_view written;
};

class FloatForms : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatForms, AreShortestWithAPoint) { EXPECT_EQ(toml_float(GetParam().value), GetParam().written); }

// The digits are the fewest that give back the same float, so 0.3f is `0.3` and not its longer
// double value. Whole numbers keep `.0`, since TOML would otherwise read them as integers. Small
// values are written without an exponent, and negative zero keeps its sign.
INSTANTIATE_TEST_SUITE_P(SettingsWriter, FloatForms,
                         testing::Values(FloatCase{1100.0f, "1100.0"}, FloatCase{0.3f, "0.3"},
                                         FloatCase{4.1666665f, "4.1666665"}, FloatCase{-0.0f, "-0.0"},
                                         FloatCase{1e-7f, "0.0000001"}, FloatCase{16777216.0f, "16777216.0"},
                                         FloatCase{std::numeric_limits<float>::infinity(), "inf"},
                                         FloatCase{-std::numeric_limits<float>::infinity(), "-inf"},
                                         FloatCase{std::nanf(""), "nan"}));

TEST(SettingsWriter, ReadsBackEveryKindOfValue) {
    Settings settings = Settings::defaults();
    EXPECT_EQ(read_back(settings.to_toml()), settings);

    // Quotes, backslashes and control characters cannot stand as they are in a basic TOML string,
    // so this value comes back equal only if the writer escapes them. The two-byte character near
    // the end has to survive as well.
    settings.translate.default_target = "quote \" backslash \\ tab \t newline \n bell \x07 del \x7f o\xCA\xBB" "zbek";
    settings.ocr.languages = {"eng", "uzb_cyrl", "rus"};
    settings.ocr.dpi = std::numeric_limits<std::uint32_t>::max();
    settings.models.catalog_url = "";
    settings.models.sources = {{"only", "fast", "https://example.org/{code}"}};
    settings.ai.temperature = 3.4028235e38f;
    settings.panel.width = 1e-7f;
    settings.panel.min_window_width = -std::numeric_limits<float>::infinity();
    settings.offline.beam = std::numeric_limits<std::int32_t>::min();
    settings.offline.model_dir = "C:\\Models";
    settings.offline.fair_chars_per_day = std::numeric_limits<std::int64_t>::max();
    settings.offline.selected_languages = {"uz"};
    // Blanks are a value of their own: neither the writer nor the reader trims them or treats them
    // as unset.
    settings.tools.soffice_path = "  ";
    settings.spelling.language = "ru";
    // The first bound is above the second, and the range still comes back as it was. Reading does
    // not check the order of the bounds.
    settings.papers.referat = {30, 5, 0};
    settings.papers.languages.clear();
    EXPECT_EQ(read_back(settings.to_toml()), settings);
}

TEST(SettingsWriter, WritesUnsignedValuesBeyondTomlAsTheLargestItHolds) {
    Settings settings = Settings::defaults();
    // TOML integers are signed 64-bit, so 18446744073709551615 is written as 9223372036854775807.
    // Written in full, it would be a number that the parser refuses. This value therefore does not
    // survive the round trip: it reads back as the smaller one.
    settings.crash.retry_secs = std::numeric_limits<std::uint64_t>::max();
    EXPECT_NE(settings.to_toml().find("\nretry_secs = 9223372036854775807\n"), std::string::npos);
    EXPECT_EQ(read_back(settings.to_toml()).crash.retry_secs, 9223372036854775807u);
}

} // namespace
} // namespace core::config

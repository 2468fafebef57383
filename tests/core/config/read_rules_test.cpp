// Reading a user's settings text over the defaults: every error text, its key
// path and the text its span covers.
#include <gtest/gtest.h>

#include "core/config/settings.hpp"

namespace core::config {
namespace {

// Follows the path of a real load without touching a file: parse the defaults, parse the user's
// text, lay the second over the first and read the record. Only the user's values keep spans, so a
// span in an error always points into the text passed in, never into the defaults.
std::expected<Settings, ReadError> read_user(std::string_view text) {
    auto base = parse_document(defaults_text(), Spans::Drop);
    auto user = parse_document(text, Spans::Keep);
    // A function that returns a value can't use ASSERT, so this only records the failure. The
    // std::get<Table> below then throws, and a case with a syntax error stops there.
    EXPECT_TRUE(std::holds_alternative<Table>(user)) << std::get<SyntaxError>(user).text();
    merge(std::get<Table>(base), std::move(std::get<Table>(user)));
    return read_settings(std::get<Table>(base));
}

// The views point at string literals, which live as long as the program, so the table owns
// nothing.
struct ErrorCase {
    const char* label;
    std::string_view toml;
    std::string_view message;
    std::string_view path;    // joined by "."
    std::string_view covered; // the text under the span; empty: no span
};

// "Invalid type" means the wrong kind of value, "invalid value" an integer outside the range:
// 4294967296 is one more than a u32 holds. A whole float such as 300.0 is still no integer. A
// record may also be given as a list of its fields in order, but then the length must match
// exactly: two or four elements fail for the three of OcrSettings. A date-time counts as a string
// where a scalar is expected, while in place of a record it leads to a missing field.
const ErrorCase error_cases[] = {
    {"string_for_u32", "[ocr]\ndpi = \"300\"\n", "invalid type: string \"300\", expected u32", "ocr.dpi", "\"300\""},
    {"negative_u32", "[ocr]\ndpi = -1\n", "invalid value: integer `-1`, expected u32", "ocr.dpi", "-1"},
    {"u32_too_large", "[ocr]\ndpi = 4294967296\n", "invalid value: integer `4294967296`, expected u32", "ocr.dpi",
     "4294967296"},
    {"whole_float_for_u32", "[ocr]\ndpi = 300.0\n", "invalid type: floating point `300.0`, expected u32", "ocr.dpi",
     "300.0"},
    {"float_for_u32", "[ocr]\ndpi = 300.5\n", "invalid type: floating point `300.5`, expected u32", "ocr.dpi", "300.5"},
    {"inf_for_u32", "[ocr]\ndpi = -inf\n", "invalid type: floating point `-inf`, expected u32", "ocr.dpi", "-inf"},
    {"nan_for_u32", "[ocr]\ndpi = nan\n", "invalid type: floating point `NaN`, expected u32", "ocr.dpi", "nan"},
    {"escaped_string", "[ocr]\ndpi = \"a\\\"b\\\\\\n\\u0001\"\n",
     "invalid type: string \"a\\\"b\\\\\\n\\u{1}\", expected u32", "ocr.dpi", "\"a\\\"b\\\\\\n\\u0001\""},
    {"date_time_for_u32", "[ocr]\ndpi = 1979-05-27\n", "invalid type: string \"1979-05-27\", expected u32", "ocr.dpi",
     "1979-05-27"},
    {"string_for_record", "ocr = \"x\"\n", "invalid type: string \"x\", expected struct OcrSettings", "ocr", "\"x\""},
    {"integer_for_record", "ocr = 5\n", "invalid type: integer `5`, expected struct OcrSettings", "ocr", "5"},
    {"boolean_for_text", "[ocr]\nvariant = true\n", "invalid type: boolean `true`, expected a string", "ocr.variant",
     "true"},
    {"table_for_list", "[ocr]\nlanguages = { a = 1 }\n", "invalid type: map, expected a sequence", "ocr.languages",
     "{ a = 1 }"},
    {"list_for_bool", "[spelling]\nenabled = [1]\n", "invalid type: sequence, expected a boolean", "spelling.enabled",
     "[1]"},
    {"date_time_for_record", "ocr = 1979-05-27T07:32:00Z\n", "missing field `languages`", "ocr",
     "1979-05-27T07:32:00Z"},
    {"date_time_for_models", "models = 1979-05-27T07:32:00Z\n", "missing field `sources`", "models",
     "1979-05-27T07:32:00Z"},
    {"lowest_section_first", "[ocr]\ndpi = \"x\"\n[ai]\nmax_tokens = \"y\"\n",
     "invalid type: string \"y\", expected u32", "ai.max_tokens", "\"y\""},
    {"lowest_key_first", "[ai]\ntemperature = \"t\"\nmax_tokens = \"m\"\n",
     "invalid type: string \"m\", expected u32", "ai.max_tokens", "\"m\""},
    {"short_positional", "ocr = [[\"eng\"], \"best\"]\n",
     "invalid length 2, expected struct OcrSettings with 3 elements", "ocr", "[[\"eng\"], \"best\"]"},
    {"long_positional", "ocr = [[\"eng\"], \"best\", 300, 1]\n", "invalid length 4, expected fewer elements in array",
     "ocr", "[[\"eng\"], \"best\", 300, 1]"},
    {"positional_element", "ocr = [[\"eng\"], \"best\", \"300\"]\n", "invalid type: string \"300\", expected u32",
     "ocr", "\"300\""},
    {"source_without_template", "[[models.sources]]\nname = \"mine\"\nvariant = \"best\"\n",
     "missing field `url_template`", "models.sources", "[[models.sources]]"},
    {"bad_list_element", "[offline]\nselected_languages = [\"uz\", 1]\n",
     "invalid type: integer `1`, expected a string", "offline.selected_languages", "1"},
    {"negative_u64", "[offline]\nfair_chars_per_day = -1\n", "invalid value: integer `-1`, expected u64",
     "offline.fair_chars_per_day", "-1"},
    {"i32_too_large", "[offline]\nbeam = 2147483648\n", "invalid value: integer `2147483648`, expected i32",
     "offline.beam", "2147483648"},
    {"ads_negative_u32", "[ads]\ninterstitial_seconds = -1\n", "invalid value: integer `-1`, expected u32",
     "ads.interstitial_seconds", "-1"},
    {"ads_short_positional", "ads = [\"none\"]\n", "invalid length 1, expected struct AdSettings with 14 elements",
     "ads", "[\"none\"]"},
    {"panel_negative_usize", "[panel]\nnotifications = -1\n", "invalid value: integer `-1`, expected usize",
     "panel.notifications", "-1"},
    {"panel_string_for_f32", "[panel]\nwidth = \"wide\"\n", "invalid type: string \"wide\", expected f32",
     "panel.width", "\"wide\""},
    {"analytics_negative", "[analytics]\nidle_secs = -1\n", "invalid value: integer `-1`, expected u64",
     "analytics.idle_secs", "-1"},
    {"analytics_short_positional", "analytics = [15]\n",
     "invalid length 1, expected struct AnalyticsSettings with 2 elements", "analytics", "[15]"},
    {"translate_negative", "[translate]\ntimeout_secs = -1\n", "invalid value: integer `-1`, expected u64",
     "translate.timeout_secs", "-1"},
    {"translate_float_for_usize", "[translate]\nchunk_chars = 1800.0\n",
     "invalid type: floating point `1800.0`, expected usize", "translate.chunk_chars", "1800.0"},
    {"translate_string", "translate = \"x\"\n", "invalid type: string \"x\", expected struct TranslateSettings",
     "translate", "\"x\""},
    {"ai_u32_too_large", "[ai]\nmax_tokens = 4294967296\n", "invalid value: integer `4294967296`, expected u32",
     "ai.max_tokens", "4294967296"},
    {"spelling_short_positional", "spelling = [true]\n",
     "invalid length 1, expected struct SpellingSettings with 2 elements", "spelling", "[true]"},
    {"account_negative", "[account]\nlogin_timeout_secs = -1\n", "invalid value: integer `-1`, expected u64",
     "account.login_timeout_secs", "-1"},
    {"account_integer", "account = 5\n", "invalid type: integer `5`, expected struct AccountSettings", "account", "5"},
    {"page_range_pair", "[papers]\nreferat = [4, 20]\n",
     "invalid length 2, expected struct PageRange with 3 elements", "papers.referat", "[4, 20]"},
    {"page_range_negative", "[papers.referat]\nmax = -1\n", "invalid value: integer `-1`, expected u32",
     "papers.referat.max", "-1"},
    {"papers_languages_not_list", "[papers]\nlanguages = \"uz\"\n",
     "invalid type: string \"uz\", expected a sequence", "papers.languages", "\"uz\""},
    {"updates_negative", "[updates]\ncheck_interval_hours = -1\n", "invalid value: integer `-1`, expected u64",
     "updates.check_interval_hours", "-1"},
    {"updates_float", "[updates]\ncheck_interval_hours = 24.0\n",
     "invalid type: floating point `24.0`, expected u64", "updates.check_interval_hours", "24.0"},
    {"tools_string", "tools = \"x\"\n", "invalid type: string \"x\", expected struct ToolSettings", "tools", "\"x\""},
    {"tools_three", "tools = [\"a\", \"b\", \"c\"]\n",
     "invalid length 3, expected struct ToolSettings with 4 elements", "tools", "[\"a\", \"b\", \"c\"]"},
    {"crash_negative", "[crash]\nretry_secs = -5\n", "invalid value: integer `-5`, expected u64", "crash.retry_secs",
     "-5"},
    {"crash_float_for_usize", "[crash]\nmax_pending = 2.5\n", "invalid type: floating point `2.5`, expected usize",
     "crash.max_pending", "2.5"},
    {"top_level_text", "ui_language = 7\n", "invalid type: integer `7`, expected a string", "ui_language", "7"},
};

class ReadErrors : public testing::TestWithParam<ErrorCase> {};

// When a text has several faults, keys are read in sorted order and not in file order. A bad
// ocr.dpi written first still loses to ai.max_tokens, and max_tokens is reported before
// temperature. The path names keys only: a bad element in a list is reported under the list's own
// key, without an index, and just the span singles it out.
TEST_P(ReadErrors, NameTheValueTheExpectedTypeAndThePlace) {
    const ErrorCase& c = GetParam();
    auto result = read_user(c.toml);
    // This has to stop the test, because calling error() on a result that holds a value is
    // undefined behaviour.
    ASSERT_FALSE(result) << "read without error";
    const ReadError& error = result.error();
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(fmt::format("{}", fmt::join(error.key_path, ".")), c.path);
    // An empty covered text stands for an error that must not claim any place in the text.
    if (c.covered.empty()) {
        EXPECT_FALSE(error.span);
    } else {
        ASSERT_TRUE(error.span);
        // The span is a half-open range of byte offsets into the user's text. In "[ocr]\ndpi =
        // -1\n" the value starts at 12 and ends at 14, which gives "-1". Quotes and brackets
        // belong to the span, and a field missing from a [[...]] entry is marked at that entry's
        // header.
        EXPECT_EQ(c.toml.substr(error.span->begin, error.span->end - error.span->begin), c.covered);
    }
    // The full text is the message, a line break and the path between backquotes, closed by
    // another line break.
    EXPECT_EQ(error.text(), fmt::format("{}\nin `{}`\n", c.message, c.path));
}

// A label turns into part of a test name and so may hold only letters, digits and underscores,
// with no label used twice.
INSTANTIATE_TEST_SUITE_P(Settings, ReadErrors, testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// Tables read as they stand, without the defaults beneath them.
struct TableCase {
    const char* label;
    std::string_view toml;
    std::string_view text; // the error's whole text
};

// Keys that are present are read before absent ones are reported, so the wrong ai.model wins over
// the missing ocr section. Among absent keys the first declared is named: ui_language, and once
// that is given, ocr. A field missing at the root has an empty path, so its text has no "in" line.
const TableCase table_cases[] = {
    {"root_missing_first_declared", "[extras]\nreport = true\n", "missing field `ui_language`\n"},
    {"root_missing_section", "ui_language = \"uz\"\n", "missing field `ocr`\n"},
    {"present_read_before_absent", "ui_language = \"uz\"\n[ai]\nmodel = 5\n",
     "invalid type: integer `5`, expected a string\nin `ai.model`\n"},
};

class TableReads : public testing::TestWithParam<TableCase> {};

TEST_P(TableReads, ReportTheFirstFault) {
    // Nothing is merged in here, which is why absent keys show up as missing; through read_user
    // the defaults would fill them.
    auto table = parse_document(GetParam().toml);
    auto result = read_settings(std::get<Table>(table));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Settings, TableReads, testing::ValuesIn(table_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SettingsRead, PageRangeWithoutDefaultFailsWithItsPath) {
    std::string text = Settings::defaults().to_toml();
    // The searched text is 31 characters long but only 30 are replaced, so its last line break
    // stays behind as an empty line, which TOML allows. The search relies on to_toml writing min,
    // max and default in this order, and on slides being the first range with these numbers. If
    // nothing matched, replace would throw on the npos position.
    text.replace(text.find("min = 10\nmax = 10\ndefault = 10\n"), 30, "min = 10\nmax = 10\n");
    auto result = read_settings(std::get<Table>(parse_document(text)));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "missing field `default`\nin `papers.slides`\n");
    // A missing key has no place of its own, so the span starts at the header of the table that
    // lacks it. The header is 15 characters long.
    EXPECT_EQ(text.substr(result.error().span->begin, 15), "[papers.slides]");
}

// Key names are case-sensitive: DPI is not dpi, so its string value is never checked and the
// default of 300 stands. Unknown sections are skipped in the same way, whatever they hold.
TEST(SettingsRead, SkipsKeysThatNameNoField) {
    auto result = read_user("[ocr]\nDPI = \"x\"\nextra = [1, 2]\n[extras]\nanything = { a = 1 }\n");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->ocr.dpi, 300u);
}

TEST(SettingsRead, AcceptsOtherFormsOfTheRightValues) {
    // An inline table is merged like a section, a list fills the record's fields in order, and an
    // integer is accepted where a float is expected. Each of these must leave the same record as
    // the usual form.
    auto result = read_user("ocr = { dpi = 200 }\n"
                            "spelling = [false, \"ru\"]\n"
                            "[panel]\nwidth = 260\n"
                            "[ai]\ntemperature = 1\n"
                            "[offline]\nbeam = -4\n"
                            "[tools]\nsoffice_path = \"  \"\n"
                            "[translate]\ndefault_target = 1979-05-27 07:32:00.5z\n");
    ASSERT_TRUE(result) << result.error().text();
    // A date-time read as text keeps the user's spelling, with the space between date and time and
    // the lowercase z.
    EXPECT_EQ(result->translate.default_target, "1979-05-27 07:32:00.5z");
    EXPECT_EQ(result->ocr.dpi, 200u);
    // Not named in the user's inline table, so it comes from the defaults.
    EXPECT_EQ(result->ocr.variant, "best");
    EXPECT_EQ(result->spelling, (SpellingSettings{false, "ru"}));
    EXPECT_EQ(result->panel.width, 260.0f);
    EXPECT_EQ(result->ai.temperature, 1.0f);
    EXPECT_EQ(result->offline.beam, -4);
    // Reading keeps a blank tool path as it stands, in contrast to the offline model folder, where
    // blank becomes no value.
    EXPECT_EQ(result->tools.soffice_path, "  ");
}

// The largest finite 32-bit float is about 3.4e38, so 1e39 and -1e300 don't fit. They become
// infinities with their sign kept instead of raising an error, so code that uses a width has to be
// ready for an infinite one.
TEST(SettingsRead, FloatsBeyondThe32BitRangeAreInfinite) {
    auto result = read_user("[panel]\nwidth = 1e39\nmin_window_width = -1e300\n");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(result->panel.width, std::numeric_limits<float>::infinity());
    EXPECT_EQ(result->panel.min_window_width, -std::numeric_limits<float>::infinity());
}

// The quotes are part of the values because they are pasted into TOML text. Both spellings must
// give no folder at all, as an empty path would otherwise be joined to the data directory.
TEST(SettingsRead, BlankModelFolderIsNone) {
    for (std::string_view blank : {"\"\"", "\"  \""}) {
        auto result = read_user(fmt::format("[offline]\nmodel_dir = {}\n", blank));
        ASSERT_TRUE(result) << result.error().text();
        EXPECT_FALSE(result->offline.model_dir) << blank;
    }
    auto set = read_user("[offline]\nmodel_dir = \"/srv/models\"\n");
    EXPECT_EQ(set->offline.model_dir, "/srv/models");
}

// A relative model folder lies in the data directory, never in the working one.
TEST(SettingsRead, ModelStoreFolderResolvesAgainstTheDataDirectory) {
    // With no folder set the store is "offline" under the data directory. A relative name is
    // joined to that directory, and an absolute path is used as it is.
    OfflineSettings offline;
    EXPECT_EQ(model_store_folder(offline, "/data"), "/data/offline");
    offline.model_dir = "models";
    EXPECT_EQ(model_store_folder(offline, "/data"), "/data/models");
    offline.model_dir = "/srv/models";
    EXPECT_EQ(model_store_folder(offline, "/data"), "/srv/models");
}

} // namespace
} // namespace core::config

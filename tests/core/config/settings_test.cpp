// Loading settings.toml over the defaults, saving it, and the start-up rule
// that a file which fails to load is kept.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>

#include "core/config/config.hpp"
#include "core/config/settings_file.hpp"

namespace core::config {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own, so the tests can run in any order and the list of
// names shows every file that a load or a save leaves behind.
class SettingsFile : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable
        // string, and the real name can be copied only after the call.
        std::string pattern = (fs::temp_directory_path() / "settings-test-XXXXXX").string();
        // A fatal failure in SetUp keeps the test body from running without a directory.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // Symbolic links are removed and not followed, so the links to themselves made by some tests
    // cause no trouble here.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file() const { return m_dir / "settings.toml"; }
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the next load. Binary mode keeps them exactly as given.
    void write(std::string_view text) const { std::ofstream(file(), std::ios::binary) << text; }
    std::string read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Directory order is unspecified, so the names are sorted before they are compared. Folders
    // and temporary files are listed as well.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(m_dir))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path m_dir;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaultsAndWritesNothing) {
    auto settings = Settings::load_from(file());
    ASSERT_TRUE(settings) << settings.error().text();
    EXPECT_EQ(*settings, Settings::defaults());
    EXPECT_EQ(settings->ui_language, "uz");
    EXPECT_TRUE(names().empty());
}

TEST_F(SettingsFile, EmptyFileGivesTheDefaults) {
    write("");
    // The result equals a plain record only if it holds a value, so a failed load can't pass here.
    EXPECT_EQ(Settings::load_from(file()), Settings::defaults());
}

TEST_F(SettingsFile, NotUtf8IsAnIoError) {
    // The byte FF can't occur in UTF-8, so the load must fail before any TOML is parsed.
    write("ui_language = \"\xff\"\n");
    auto settings = Settings::load_from(file());
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error().text(),
              fmt::format("io error at {}: stream did not contain valid UTF-8", file().string()));
}

TEST_F(SettingsFile, UnreadableFileIsAnIoErrorNotTheDefaults) {
    // A directory exists but can't be read as a file. Only "not found" may lead to the defaults;
    // otherwise a user's settings could silently appear reset.
    fs::create_directory(file());
    auto settings = Settings::load_from(file());
    ASSERT_FALSE(settings);
    EXPECT_TRUE(settings.error().is(ErrorKind::Io));
    EXPECT_EQ(settings.error().as_io()->path, file());
}

TEST_F(SettingsFile, FileThatCannotBeExaminedIsAnIoErrorNotTheDefaults) {
    fs::create_symlink(file(), file()); // examining it fails with a loop, not with "not found"
    auto settings = Settings::load_from(file());
    ASSERT_FALSE(settings);
    EXPECT_TRUE(settings.error().is(ErrorKind::Io));
}

TEST_F(SettingsFile, WrongValueIsAConfigurationErrorWithItsPath) {
    write("[ocr]\ndpi = \"300\"\n");
    auto settings = Settings::load_from(file());
    ASSERT_FALSE(settings);
    // The same text the reader gives, with a prefix for the kind of error.
    EXPECT_EQ(settings.error().text(),
              "configuration error: invalid type: string \"300\", expected u32\nin `ocr.dpi`\n");
}

// Saving writes the whole record afresh and does not edit the old text, so comments, unknown
// sections and keys such as DPI are lost.
TEST_F(SettingsFile, SaveThenLoadGivesTheSameRecordAndDropsWhatNamesNoField) {
    write("# mine\n[extras]\nkeep = 1\n[ocr]\nDPI = 7\n");
    Settings settings = Settings::defaults();
    settings.ocr.dpi = 600;
    settings.spelling.language = "ru";
    ASSERT_TRUE(settings.save_to(file()));
    EXPECT_EQ(read(file()), settings.to_toml());
    EXPECT_EQ(Settings::load_from(file()), settings);
    EXPECT_EQ(names(), std::vector<std::string>{"settings.toml"}); // no temporary left behind
}

TEST_F(SettingsFile, SaveKeepsTheFileMode) {
    write("");
    // Mode 0600 is narrower than what a new file gets under a usual umask, so the test notices if
    // a save that replaces the file forgets to carry the mode over.
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(Settings::defaults().save_to(file()));
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(SettingsFile, SaveIntoAMissingFolderFailsAndCreatesNothing) {
    fs::path inside = m_dir / "absent" / "settings.toml";
    auto saved = Settings::defaults().save_to(inside);
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().is(ErrorKind::Io));
    // The error names the requested path even if the step that failed was working on another file.
    EXPECT_EQ(saved.error().as_io()->path, inside) << "the file it was asked to write";
    EXPECT_TRUE(names().empty());
}

TEST_F(SettingsFile, SessionKeepsAFileThatFailsToLoad) {
    const std::string broken = "[ocr]\ndpi = \"300\"\n# my other settings\n";
    write(broken);
    // A fixed time makes the name of the kept file predictable, since its suffix is the time in
    // whole seconds.
    auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766300000));
    // The failing file is moved aside, the defaults take its place in memory, and the session
    // carries the error and the new name for the notice.
    SessionSettings session = load_session(file(), now);
    EXPECT_TRUE(session.file_existed);
    ASSERT_TRUE(session.error);
    EXPECT_EQ(session.settings, Settings::defaults());
    EXPECT_EQ(session.kept_as, m_dir / "settings.toml.broken-1766300000");
    EXPECT_EQ(read(m_dir / "settings.toml.broken-1766300000"), broken);
    EXPECT_EQ(session.notice(), fmt::format("configuration error: invalid type: string \"300\", expected u32\n"
                                            "in `ocr.dpi`\nThe settings file was kept as {}; the built-in "
                                            "settings are in use.",
                                            (m_dir / "settings.toml.broken-1766300000").string()));

    // A later save writes a fresh file; a second failure in the same second keeps both copies.
    ASSERT_TRUE(session.settings.save_to(file()));
    // Puts the broken text back under the usual name and loads it at the same instant. The name
    // ending in 1766300000 is taken by then, so the second copy gets "-2" and does not overwrite
    // the first.
    write(broken);
    EXPECT_EQ(load_session(file(), now).kept_as, m_dir / "settings.toml.broken-1766300000-2");
    // settings.toml itself is gone: the file is moved, not copied.
    EXPECT_EQ(names(), (std::vector<std::string>{"settings.toml.broken-1766300000",
                                                 "settings.toml.broken-1766300000-2"}));
}

// Only a regular file of reasonable size is moved aside. Everything else gives an error and the
// defaults but keeps its name.
TEST_F(SettingsFile, SessionLeavesWhatIsNoFileOfSettingsWhereItIs) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1766300000));
    // The lambdas capture nothing, so they convert to plain function pointers. The pipe has no
    // writer, and an ordinary open for reading would wait for one forever, so a load that did not
    // look at the file type first would hang here.
    const struct {
        const char* name;
        void (*make)(const fs::path&);
        const char* message;
    } cases[] = {
        {"folder", [](const fs::path& at) { fs::create_directory(at); }, "Is a directory"},
        {"pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, "is not a regular file"},
        {"link loop", [](const fs::path& at) { fs::create_symlink(at, at); }, "Too many levels of symbolic links"},
        {"huge file", [](const fs::path& at) {
             // resize_file needs an existing file, so an empty one is created first.
             std::ofstream(at) << "";
             // Sets the size to 3221225472 bytes, which is 3072 MiB, without writing any data. The
             // wide type matters because 3 << 30 does not fit a 32-bit int.
             fs::resize_file(at, std::uintmax_t{3} << 30);
         }, "settings.toml is 3072 MiB, more than the 1 MiB"},
    };
    for (const auto& c : cases) {
        // Clears what the previous case made. For the link loop this deletes the link itself, and
        // the folder can go because it is empty.
        fs::remove(file());
        c.make(file());
        SessionSettings session = load_session(file(), now);
        ASSERT_TRUE(session.error) << c.name;
        EXPECT_NE(session.error->text().find(c.message), std::string::npos) << c.name << ": " << session.error->text();
        EXPECT_FALSE(session.kept_as) << c.name;
        EXPECT_EQ(session.settings, Settings::defaults()) << c.name;
        EXPECT_NE(session.notice().find("The settings file was left as it is"), std::string::npos) << session.notice();
        EXPECT_EQ(names(), std::vector<std::string>{"settings.toml"}) << c.name;
    }
    fs::remove(file());
    fs::create_directory(file());
    // Called directly on a folder, set_aside must also decline to move it and return no name.
    EXPECT_FALSE(set_aside(file(), now));
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(SettingsFile, SessionOfAFirstStartOrAGoodFile) {
    SessionSettings first = load_session(file());
    // A first start is not an error: no file, no notice, and the defaults in use.
    EXPECT_FALSE(first.file_existed);
    EXPECT_FALSE(first.error);
    EXPECT_EQ(first.notice(), "");
    write("ui_language = \"ru\"\n");
    SessionSettings later = load_session(file());
    EXPECT_TRUE(later.file_existed);
    EXPECT_EQ(later.settings.ui_language, "ru");
    EXPECT_EQ(names(), std::vector<std::string>{"settings.toml"});
}

TEST(SettingsMerge, OverlaysKeyByKeyAndReplacesEverythingElseWhole) {
    // Spans are dropped so that tables parsed from different texts are compared by content alone.
    auto table = [](std::string_view text) { return std::get<Table>(parse_document(text, Spans::Drop)); };
    Table base = table("a = 1\n[t]\nx = 1\ny = [1, 2]\n[t.deep]\np = 1\nq = 2\n[u]\nz = 1\n");
    // Tables merge at every depth: t.x and t.deep.p survive, and q becomes 9. A list is not
    // joined, so y ends as [3], and the number 5 replaces the whole table u.
    merge(base, table("v = 1\nu = 5\n[t]\ny = [3]\n[t.deep]\nq = 9\n"));
    EXPECT_EQ(base, table("a = 1\nv = 1\nu = 5\n[t]\nx = 1\ny = [3]\n[t.deep]\np = 1\nq = 9\n"));
    Table other = table("a = 1\n");
    // The other direction: a table takes the place of a plain value.
    merge(other, table("[a]\nb = 1\n"));
    EXPECT_EQ(other, table("[a]\nb = 1\n"));
}

TEST(SettingsMerge, UserTablesChangeOnlyTheKeysTheyName) {
    auto only_dpi = Settings::from_toml("[ocr]\ndpi = 200\n");
    Settings expected = Settings::defaults();
    expected.ocr.dpi = 200;
    EXPECT_EQ(only_dpi, expected);

    // A header and an inline table have the same effect. For referat only the maximum changes to
    // 30, while 4 and 12 come from the defaults.
    auto range = Settings::from_toml("[papers.referat]\nmax = 30\n[papers]\ndissertation = { max = 200 }\n");
    EXPECT_EQ(range->papers.referat, (PageRange{4, 30, 12}));
    EXPECT_EQ(range->papers.dissertation, (PageRange{80, 200, 100}));
}

TEST(SettingsMerge, ListsReplaceTheDefaultsWhole) {
    // One source from the user removes both built-in ones, and an empty list removes them all.
    // Anyone who wants to add a source has to repeat the others.
    auto one = Settings::from_toml("[[models.sources]]\nname = \"mine\"\nvariant = \"fast\"\nurl_template = \"u\"\n");
    EXPECT_EQ(one->models.sources, (std::vector<ModelSource>{{"mine", "fast", "u"}}));
    auto none = Settings::from_toml("[models]\nsources = []\n");
    EXPECT_TRUE(none->models.sources.empty());
    // The string replaces the whole section before reading, so the result is a type error and not
    // a quiet return to the defaults.
    auto replaced = Settings::from_toml("ocr = \"x\"\n");
    EXPECT_EQ(replaced.error().text(),
              "configuration error: invalid type: string \"x\", expected struct OcrSettings\nin `ocr`\n");
}

TEST(SettingsDefaults, HoldEveryRequiredKeyAndNoOptionalOne) {
    Settings settings = Settings::defaults();
    EXPECT_EQ(settings.models.sources.size(), 2u);
    EXPECT_EQ(settings.models.sources[0].name, "tessdata_best");
    EXPECT_FALSE(settings.models.catalog_url);
    EXPECT_FALSE(settings.tools.soffice_path);
    EXPECT_FALSE(settings.tools.djvu_dir);
    EXPECT_FALSE(settings.spelling.language);
    EXPECT_FALSE(settings.offline.model_dir);
    EXPECT_EQ(settings.crash.log_file_max_bytes, 1048576u);
    // Every required key is in the text itself, so reading it without the merge works.
    auto direct = read_settings(std::get<Table>(parse_document(defaults_text())));
    // Equality with the merged result shows that the defaults text is complete on its own, and
    // that optional keys left out of it read as no value.
    EXPECT_EQ(direct, settings);
}

TEST(SettingEdit, ChangesOneSettingAndNothingElse) {
    Settings defaults = Settings::defaults();
    // The value is given as text and read as TOML where possible, so 200 is a number and [] a
    // list. Text that is not valid TOML, such as a bare ru, is taken as a string, and a quoted
    // string works too.
    auto changed = with_setting(defaults, "ocr.dpi", "200");
    ASSERT_TRUE(changed) << changed.error().text();
    Settings expected = defaults;
    expected.ocr.dpi = 200;
    EXPECT_EQ(*changed, expected);
    EXPECT_EQ(with_setting(defaults, "ui_language", "ru")->ui_language, "ru");
    EXPECT_EQ(with_setting(defaults, "offline.model_dir", "\"/srv/m\"")->offline.model_dir, "/srv/m");
    // The key is called default in the file, but the member needs another name because default is
    // a C++ keyword.
    EXPECT_EQ(with_setting(defaults, "papers.referat.default", "5")->papers.referat.default_count, 5u);
    EXPECT_TRUE(with_setting(defaults, "models.sources", "[]")->models.sources.empty());
    EXPECT_EQ(with_setting(defaults, "ocr.languages", "[\"eng\", \"rus\"]")->ocr.languages,
              (std::vector<std::string>{"eng", "rus"}));
}

TEST(SettingEdit, RefusesUnknownKeysAndWrongValues) {
    Settings defaults = Settings::defaults();
    EXPECT_EQ(with_setting(defaults, "ocr.dpix", "1").error().text(),
              "configuration error: unknown setting `ocr.dpix`\n");
    // A section is not a setting, so it can't be replaced as a whole this way.
    EXPECT_EQ(with_setting(defaults, "ocr", "1").error().text(), "configuration error: unknown setting `ocr`\n");
    // The bare word became a string, so the refusal is about its type and not about TOML syntax.
    EXPECT_EQ(with_setting(defaults, "ocr.dpi", "abc").error().text(),
              "configuration error: invalid type: string \"abc\", expected u32\nin `ocr.dpi`\n");
    auto keys = setting_keys();
    EXPECT_EQ(keys.front(), "ui_language");
    EXPECT_NE(std::find(keys.begin(), keys.end(), "models.sources"), keys.end());
    // A list of tables counts as a single setting, and its inner fields are not offered as keys.
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "models.sources.name"), keys.end());
}

struct PeriodCase {
    std::uint64_t value;
    PeriodUnit unit;
    std::chrono::milliseconds expected;
};

class Periods : public testing::TestWithParam<PeriodCase> {};

// The conversion must stop at max_period when the product would be too large; wrapping round could
// turn a very long wait into a negative one.
TEST_P(Periods, ConvertAndSaturate) { EXPECT_EQ(period(GetParam().value, GetParam().unit), GetParam().expected); }

// Larger than any signed 64-bit count even before it is multiplied by the 3600000 milliseconds in
// an hour.
constexpr auto huge = std::numeric_limits<std::uint64_t>::max();
constexpr auto i64_max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

INSTANTIATE_TEST_SUITE_P(SettingsPeriod, Periods,
                         testing::Values(PeriodCase{0, PeriodUnit::Hours, std::chrono::milliseconds(0)},
                                         PeriodCase{1000, PeriodUnit::Milliseconds, std::chrono::seconds(1)},
                                         PeriodCase{300, PeriodUnit::Seconds, std::chrono::minutes(5)},
                                         PeriodCase{15, PeriodUnit::Minutes, std::chrono::minutes(15)},
                                         PeriodCase{24, PeriodUnit::Hours, std::chrono::hours(24)},
                                         PeriodCase{i64_max, PeriodUnit::Milliseconds, max_period},
                                         PeriodCase{i64_max, PeriodUnit::Minutes, max_period},
                                         PeriodCase{huge, PeriodUnit::Hours, max_period}));

TEST(SettingsPeriod, AddsToAnyTimeWithoutOverflow) {
    auto now = std::chrono::system_clock::now();
    EXPECT_EQ(after_period(now, 60, PeriodUnit::Seconds), now + std::chrono::minutes(1));
    // Plain addition would overflow the clock's counter and could land in the past, which would
    // make something far off due at once.
    EXPECT_GT(after_period(now, i64_max, PeriodUnit::Hours), now);
    // One hour before the clock's last moment, so nearly the whole period must be cut off and the
    // result is exactly max().
    auto last = std::chrono::steady_clock::time_point::max() - std::chrono::hours(1);
    EXPECT_EQ(after_period(last, i64_max, PeriodUnit::Seconds), std::chrono::steady_clock::time_point::max());
}

TEST(PageRange, ContainsBothEnds) {
    PageRange range{4, 20, 12};
    EXPECT_TRUE(range.contains(4));
    EXPECT_TRUE(range.contains(20));
    EXPECT_FALSE(range.contains(3));
    EXPECT_FALSE(range.contains(21));
    // A range with its ends reversed contains nothing, not even a number that lies between them.
    EXPECT_FALSE((PageRange{5, 3, 4}).contains(4));
}

// Trims the outer spaces of a path and turns a blank one into no value, so callers need to test
// only for absence.
TEST(ToolSettings, BlankPathsCountAsNotSet) {
    EXPECT_EQ(non_blank(std::nullopt), std::nullopt);
    EXPECT_EQ(non_blank(std::string(" \t ")), std::nullopt);
    EXPECT_EQ(non_blank(std::string(" /opt/soffice ")), "/opt/soffice");
}

TEST(Utf8, AcceptsOnlyWellFormedText) {
    // Two-byte and four-byte sequences: CA BB is U+02BB, the letter-like mark in Uzbek words, and
    // the last four bytes are U+1F600.
    EXPECT_TRUE(is_utf8("plain o\xCA\xBBzbek \xF0\x9F\x98\x80"));
    // In order: a byte that never occurs, an overlong form of "/", the surrogate U+D800, U+110000,
    // which is one past the last code point, and a three-byte sequence cut after two.
    for (std::string_view bad : {"\xff", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"})
        EXPECT_FALSE(is_utf8(bad));
}

} // namespace
} // namespace core::config

/*
 * Checks the list of past translations in two respects: how it is stored as TOML and read back,
 * and how record() decides whether a new entry is refused, added, or put in place of an older one.
 * The file tests write text into a TempDir or save a History there, then load it again; the record
 * tests work in memory. entry() builds the values to record, and inputs() reduces a history to its
 * input texts, newest first, which is the order the expected lists use.
 */
#include "app/history/history.hpp"

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::history {
namespace {

using core::translate::Script;
using core::translate::ScriptLanguage;
using core::translate::Transliteration;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

const Direction to_english = TranslateDirection{"auto", "eng_Latn"};

// The time is the same for every entry built here, so the order the tests see comes from the order
// of the record() calls and not from the clock.
HistoryEntry entry(std::string input, Direction direction = to_english, std::string output = "out") {
    return HistoryEntry{std::move(direction), std::move(input), std::move(output), 1700000000};
}

std::vector<std::string> inputs(const History& history) {
    std::vector<std::string> out;
    for (const auto& e : history.entries())
        out.push_back(e.input);
    return out;
}

TEST(HistoryFile, EntriesOfBothDirectionsRoundTripThroughTheFile) {
    TempDir dir;
    History history;
    // The quotes, backslash, line break and tab all have to be escaped in TOML, so a mistake in
    // writing or reading them shows up when the loaded history is compared with this one.
    ASSERT_TRUE(history.record(entry("Salom \"dunyo\"\\\n\ttab", to_english, "Hello world")));
    ASSERT_TRUE(history.record(entry("qalay", Transliteration{ScriptLanguage::Karakalpak, Script::Latin}, "қалай")));
    ASSERT_TRUE(history.save(dir.path()));
    EXPECT_EQ(History::load(dir.path()), history);

    // A standard reader sees the documented structure.
    const auto table = toml::parse(read_file(History::file(dir.path())));
    // The newest entry is written first, so index 0 is the transliteration although it was
    // recorded second. The pointer is null if the element is not a table, and must be checked
    // before it is dereferenced below.
    const auto* first = table["entries"][0].as_table();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ((*first)["direction"]["Transliterate"]["language"].value<std::string>(), "Karakalpak");
    EXPECT_EQ((*first)["direction"]["Transliterate"]["from"].value<std::string>(), "Latin");
    EXPECT_EQ(table["entries"][1]["direction"]["Translate"]["source"].value<std::string>(), "auto");
    EXPECT_EQ(table["entries"][1]["at"].value<std::int64_t>(), 1700000000);
}

TEST(HistoryFile, EmptyHistoryIsWrittenAsAnEmptyArray) {
    TempDir dir;
    History history;
    history.clear();
    ASSERT_TRUE(history.save(dir.path()));
    EXPECT_EQ(read_file(History::file(dir.path())), "entries = []\n");
}

// The text ends inside the table entries.direction.Translate. What a test appends therefore
// belongs to that table until a new header opens: a plain key lands beside target, while a header
// for entries.direction.Transliterate gives the same entry a second direction.
const std::string good_entry = "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 5\n"
                               "[entries.direction.Translate]\nsource = \"auto\"\ntarget = \"en\"\n";

TEST(HistoryFile, UnusableFilesReadAsEmpty) {
    struct Case {
        const char* name;
        std::string text;
    };
    // One bad entry makes the whole file read as empty: "missing at" and "negative at" both begin
    // with a good entry, and it is not kept either. Script names are matched with case, so "latin"
    // is unknown. The form with an empty array is valid and is simply a history with nothing in
    // it.
    const Case cases[] = {
        {"empty file", ""},
        {"no entries key", "other = 1\n"},
        {"written empty form", "entries = []\n"},
        {"missing at", good_entry + "[[entries]]\ninput = \"c\"\noutput = \"d\"\n"
                                    "[entries.direction.Translate]\nsource = \"x\"\ntarget = \"y\"\n"},
        {"negative at", good_entry + "[[entries]]\ninput = \"c\"\noutput = \"d\"\nat = -1\n"
                                     "[entries.direction.Translate]\nsource = \"x\"\ntarget = \"y\"\n"},
        {"fractional at", "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 1.5\n"
                          "[entries.direction.Translate]\nsource = \"auto\"\ntarget = \"en\"\n"},
        {"direction as a string", "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 1\ndirection = \"Translate\"\n"},
        {"direction with two keys",
         good_entry + "[entries.direction.Transliterate]\nlanguage = \"Uzbek\"\nfrom = \"Latin\"\n"},
        {"direction with no key", "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 1\ndirection = {}\n"},
        {"unknown variant", "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 1\n[entries.direction.Guess]\n"},
        {"unknown script", "[[entries]]\ninput = \"a\"\noutput = \"b\"\nat = 1\n"
                           "[entries.direction.Transliterate]\nlanguage = \"Uzbek\"\nfrom = \"latin\"\n"},
        {"number for a string", "[[entries]]\ninput = 3\noutput = \"b\"\nat = 1\n"
                                "[entries.direction.Translate]\nsource = \"auto\"\ntarget = \"en\"\n"},
        {"duplicated key", "[[entries]]\ninput = \"a\"\ninput = \"a\"\noutput = \"b\"\nat = 1\n"},
        {"syntax error", "entries = [\n"},
        {"not UTF-8", "[[entries]]\ninput = \"\xff\"\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(History::file(dir.path()), c.text);
        EXPECT_TRUE(History::load(dir.path()).entries().empty()) << c.name;
    }
    TempDir missing;
    EXPECT_TRUE(History::load(missing.path()).entries().empty());
}

TEST(HistoryFile, UnknownKeysAreIgnoredAndDroppedOnSave) {
    TempDir dir;
    // The two unknown keys sit at different depths: extra at the top of the file, colour inside
    // the Translate table that good_entry leaves open. Neither stops the entry from loading.
    write_file(History::file(dir.path()), "extra = true\n" + good_entry + "colour = \"red\"\n");
    auto history = History::load(dir.path());
    ASSERT_EQ(inputs(history), std::vector<std::string>{"a"});
    ASSERT_TRUE(history.save(dir.path()));
    EXPECT_EQ(read_file(History::file(dir.path())).find("colour"), std::string::npos);
    EXPECT_EQ(read_file(History::file(dir.path())).find("extra"), std::string::npos);
}

TEST(HistoryFile, LongStoredListIsCutByTheNextRecord) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 80; ++i)
        text += fmt::format("[[entries]]\ninput = \"e{}\"\noutput = \"o\"\nat = 1\n"
                            "[entries.direction.Translate]\nsource = \"auto\"\ntarget = \"en\"\n",
                            i);
    write_file(History::file(dir.path()), text);
    auto history = History::load(dir.path());
    // Loading does not cut the list; the limit of 50 is applied by record(). The new entry takes
    // the front and 49 stored ones stay behind it, e0 to e48, so the end of the list is what gets
    // dropped.
    ASSERT_EQ(history.entries().size(), 80u);
    ASSERT_TRUE(history.record(entry("new")));
    ASSERT_EQ(history.entries().size(), 50u);
    EXPECT_EQ(history.entries()[0].input, "new");
    EXPECT_EQ(history.entries()[1].input, "e0");
    EXPECT_EQ(history.entries()[49].input, "e48");
}

TEST(HistoryFile, FailedSaveKeepsTheListInMemory) {
    TempDir dir;
    // A folder in the file's place cannot be replaced, not even by root.
    write_file(History::file(dir.path()) / "occupied", "x");
    History history;
    ASSERT_TRUE(history.record(entry("kept")));
    // Failure is reported through the return value, and the entry recorded before it must still be
    // there afterwards.
    EXPECT_FALSE(history.save(dir.path()));
    EXPECT_EQ(inputs(history), std::vector<std::string>{"kept"});
}

TEST(HistoryRecord, RefusesBlankAndOverLongTexts) {
    std::string four_byte_chars;
    for (int i = 0; i < 20'000; ++i)
        four_byte_chars += "\U0001F600";
    struct Case {
        const char* name;
        std::string input;
        std::string output;
        bool accepted;
    };
    // The limit of 20,000 is inclusive, holds for input and output alike, and counts characters,
    // not bytes: the four-byte case is 80,000 bytes long and is accepted. The ideographic space
    // U+3000 counts as white space, so an output made of such characters is blank.
    const Case cases[] = {
        {"20,000 characters", std::string(20'000, 'a'), "o", true},
        {"20,001 characters", std::string(20'001, 'a'), "o", false},
        {"20,001 in the output", "i", std::string(20'001, 'a'), false},
        {"20,000 four-byte characters", four_byte_chars, "o", true},
        {"empty input", "", "o", false},
        {"white-space output", "i", " \n\t\u3000", false},
    };
    for (const auto& c : cases) {
        History history;
        EXPECT_EQ(history.record(entry(c.input, to_english, c.output)), c.accepted) << c.name;
        EXPECT_EQ(history.entries().size(), c.accepted ? 1u : 0u) << c.name;
    }
}

TEST(HistoryRecord, TypingRunsFoldIntoTheNewestEntry) {
    struct Case {
        const char* name;
        std::string newest;
        std::string next;
        std::vector<std::string> expected;
    };
    // Two inputs fold when one is a prefix of the other, in either direction, and the later one
    // stays. Word ends play no part, so "cat" folds into "catalog", but a leading space or a
    // capital letter breaks the match and both entries remain.
    const Case cases[] = {
        {"trailing space", "Hello ", "Hello there", {"Hello there"}},
        {"leading space counts", " Hello", "Hello there", {"Hello there", " Hello"}},
        {"prefix", "cat", "catalog", {"catalog"}},
        {"case counts", "Cat", "catalog", {"catalog", "Cat"}},
        {"shortened", "Hello world", "Hello", {"Hello"}},
    };
    for (const auto& c : cases) {
        History history;
        ASSERT_TRUE(history.record(entry(c.newest)));
        ASSERT_TRUE(history.record(entry(c.next)));
        EXPECT_EQ(inputs(history), c.expected) << c.name;
    }
    History run;
    for (const char* text : {"Hel", "Hello", "Hello world", "Hello"})
        ASSERT_TRUE(run.record(entry(text)));
    EXPECT_EQ(inputs(run), std::vector<std::string>{"Hello"});
}

TEST(HistoryRecord, DirectionsKeepTheirOwnEntries) {
    History history;
    // The same input would fold into one entry if the directions were equal. Here even "auto" and
    // "uzn_Latn" as the source keep two entries apart.
    ASSERT_TRUE(history.record(entry("salom", TranslateDirection{"auto", "en"})));
    ASSERT_TRUE(history.record(entry("salom", TranslateDirection{"uzn_Latn", "en"})));
    ASSERT_TRUE(history.record(entry("salom", Transliteration{ScriptLanguage::Uzbek, Script::Latin})));
    EXPECT_EQ(history.entries().size(), 3u);
}

TEST(HistoryRecord, RepeatedInputMovesToTheFront) {
    History history;
    for (const char* text : {"one", "two", "three", "four", "five"})
        ASSERT_TRUE(history.record(entry(text, to_english, "first")));
    // The match is not the newest entry but the oldest of five. It is replaced and not added
    // again, so the list still has five entries, and the output is the new one.
    ASSERT_TRUE(history.record(entry("one", to_english, "second")));
    EXPECT_EQ(inputs(history), (std::vector<std::string>{"one", "five", "four", "three", "two"}));
    EXPECT_EQ(history.entries()[0].output, "second");
}

TEST(HistoryRecord, BlankNewestEntryFromAFileIsReplaced) {
    // record() refuses blank input, so such an entry has to come from parsed text. The direction
    // is written out to equal to_english, whereas good_entry has the target "en" and would count
    // as another direction. The blank entry then gives way to whatever is recorded next.
    auto history = History::from_toml("[[entries]]\ninput = \"  \"\noutput = \"b\"\nat = 5\n"
                                      "[entries.direction.Translate]\nsource = \"auto\"\ntarget = \"eng_Latn\"\n");
    ASSERT_TRUE(history);
    ASSERT_TRUE(history->record(entry("anything")));
    EXPECT_EQ(inputs(*history), std::vector<std::string>{"anything"});
}

} // namespace
} // namespace app::history

/*
 * Exercises how UiState is saved to and loaded from one TOML file in a folder, and the rules of
 * its recent list and counters. The file tests work in their own temporary folder, writing through
 * save() or as raw text and reading back through load(). Two of them fork a child that saves
 * repeatedly, kill it after a pseudo-random delay and require the parent to read a complete state.
 * The last two tests need no file and check list order, path matching and arithmetic at the 32-bit
 * limit.
 */
#include "app/state/ui_state.hpp"

#include <csignal>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace app::ui_state {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Every value differs from what a careless writer would get right by luck: numbers sit at the
// limits of their types, and the strings hold quotes, a backslash, a tab, a newline and letters
// outside ASCII. onboarded and model_languages also serve the kill tests as marks that a loaded
// state is not the defaults.
UiState full_state() {
    UiState s;
    s.dark_mode = true;
    s.onboarded = true;
    s.recent = {"/home/u/O\u02BBzbek hujjat.docx", "/tmp/a \"quoted\"\\name.pdf", "rel/tab\there.txt"};
    s.ads = {4294967295u, 7, -12, 20500, 3, {{"abcdefghijklmnop", "q\nline"}}};
    s.notifications = {INT64_MIN, INT64_MAX};
    s.panel_collapsed = true;
    s.model_languages = {"uz", "kaa", "ru", "en"};
    s.recent_languages = {"ru", "\u049B\u0430\u0440"};
    // The last position is the counter stored as automationSuspected, so the largest 32-bit value
    // has to survive as a positive TOML integer.
    s.usage = {1, 2, 3, 4, 5, 6, 7, 4294967295u};
    return s;
}

TEST(UiStateFile, EveryKeyRoundTrips) {
    TempDir dir;
    auto state = full_state();
    ASSERT_TRUE(state.save(dir.path()));
    EXPECT_EQ(UiState::load(dir.path()), state);
    // Another TOML reader sees the same keys and the sub-tables.
    auto text = read_file(UiState::file(dir.path()));
    auto parsed = toml::parse(text);
    EXPECT_EQ(parsed["usage"]["automationSuspected"].value<std::int64_t>(), 4294967295);
    EXPECT_EQ(parsed["ads"]["hidden"][1].value<std::string>(), "q\nline");
    EXPECT_EQ(parsed["notifications"]["last_seen"].value<std::int64_t>(), INT64_MIN);
    // Keys in the documented order.
    std::size_t last = 0;
    // Each search finds the first occurrence, and the positions may not go backwards. "[usage]" is
    // sought with its brackets because it has to be written as a table header after the plain
    // keys; in TOML, a bare key placed after a header would belong to that table.
    for (const char* key : {"dark_mode", "onboarded", "recent", "ads", "notifications", "panel_collapsed",
                            "model_languages", "recent_languages", "[usage]"}) {
        auto at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GE(at, last) << key;
        last = at;
    }
    EXPECT_EQ(UiState::file(dir.path()), dir / "ui_state.toml");
}

TEST(UiStateFile, WhatLoadsAndWhatFallsBackToDefaults) {
    struct Case {
        const char* name;
        std::string text;
        bool defaults;
    };
    // One bad value discards the whole file, not just its key. Most refused texts therefore also
    // carry a valid onboarded = true: if load() kept the good keys, the result would differ from
    // UiState{} and the case would fail. The counter cases pin the range: 4294967295 loads,
    // 4294967296 and -1 do not, and 1.0 is refused for being a float although its value is whole.
    const Case cases[] = {
        {"empty", "", true},
        {"only dark mode", "dark_mode = true\n", false},
        {"extra keys", "dark_mode = true\nfuture = 1\n[usage]\nsessions = 2\nnewCounter = 5\n", false},
        {"string for dark_mode", "dark_mode = \"yes\"\nonboarded = true\n", true},
        {"negative counter", "onboarded = true\n[usage]\nsessions = -1\n", true},
        {"counter above 32 bits", "onboarded = true\n[usage]\nsessions = 4294967296\n", true},
        {"largest counter", "onboarded = true\n[usage]\nsessions = 4294967295\n", false},
        {"float counter", "onboarded = true\n[usage]\nsessions = 1.0\n", true},
        {"negative i64 marks", "onboarded = true\nnotifications = { last_read = -5 }\n", false},
        {"key twice", "dark_mode = true\ndark_mode = false\n", true},
        {"syntax error", "dark_mode = \n", true},
        {"number in recent", "onboarded = true\nrecent = [\"a\", 3]\n", true},
        {"ads not a table", "onboarded = true\nads = 3\n", true},
        {"hidden not an array", "onboarded = true\n[ads]\nhidden = \"x\"\n", true},
        {"not UTF-8", "onboarded = true\nrecent = [\"\xff\"]\n", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(UiState::file(dir.path()), c.text);
        auto state = UiState::load(dir.path());
        // The comparison has to hold for refused files too, and the wrongly typed dark_mode below
        // is expected to set broken_file, so equality must not take that flag into account. This
        // is why the tests check broken_file separately.
        EXPECT_EQ(state == UiState{}, c.defaults) << c.name;
    }
    TempDir dir;
    write_file(UiState::file(dir.path()), "dark_mode = true\n");
    auto dark = UiState::load(dir.path());
    EXPECT_TRUE(dark.dark_mode);
    EXPECT_FALSE(dark.onboarded);
    EXPECT_FALSE(dark.broken_file);
    // The unknown newCounter must not cost the known counter beside it.
    write_file(UiState::file(dir.path()), "[usage]\nsessions = 2\nnewCounter = 5\n");
    EXPECT_EQ(UiState::load(dir.path()).usage.sessions, 2u);
}

TEST(UiStateFile, MissingFileIsAFirstRun) {
    TempDir dir;
    auto state = UiState::load(dir.path());
    EXPECT_EQ(state, UiState{});
    EXPECT_FALSE(state.broken_file);
}

TEST(UiStateFile, BrokenFileIsKeptBesideTheNewOne) {
    TempDir dir;
    // The recent entry is well formed but is lost from the loaded state, so the copy set aside is
    // the one place where it survives.
    const std::string broken = "dark_mode = \"yes\"\nrecent = [\"/precious.docx\"]\n";
    write_file(UiState::file(dir.path()), broken);
    auto state = UiState::load(dir.path());
    EXPECT_TRUE(state.broken_file);
    state.onboarded = true;
    ASSERT_TRUE(state.save(dir.path()));
    EXPECT_TRUE(UiState::load(dir.path()).onboarded);
    // The name is matched by its prefix alone, since the part after the last hyphen is not fixed
    // by this test.
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with("ui_state.toml.broken-"))
            aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(read_file(aside[0]), broken);
    // Only the first save sets it aside.
    ASSERT_TRUE(state.save(dir.path()));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++files;
    // The two are ui_state.toml and the single copy set aside; a second copy made by the later
    // save would give three.
    EXPECT_EQ(files, 2u);
}

TEST(UiStateFile, UnwritablePathFailsAndLeavesTheFile) {
    TempDir dir;
    auto state = full_state();
    ASSERT_TRUE(state.save(dir.path()));
    auto before = read_file(UiState::file(dir.path()));
    // The bytes ff fe are not valid UTF-8, so this path cannot be stored as TOML text. The save
    // has to fail as a whole and leave the earlier file byte for byte as it was, not drop the
    // entry or truncate the file.
    state.recent.push_back(std::string("/bad/\xff\xfe.pdf"));
    auto saved = state.save(dir.path());
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind(), core::ErrorKind::Io);
    EXPECT_EQ(read_file(UiState::file(dir.path())), before);
    EXPECT_FALSE(UiState{}.save(dir / "no" / "such" / "dir"));
}

TEST(UiStateFile, WriterKilledAtRandomPointsNeverLeavesDefaults) {
    TempDir dir;
    auto base = full_state();
    ASSERT_TRUE(base.save(dir.path()));
    // The fixed seed repeats the same series of delays on each run, though where a kill lands
    // within a save still depends on scheduling.
    std::mt19937 random(20261227);
    for (int round = 0; round < 40; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child's loop has no exit: it must not return into the test runner, which would then
        // run a second time in the copy. Only SIGKILL ends it.
        if (child == 0) {
            auto state = base;
            for (std::uint32_t n = 0;; ++n) {
                state.usage.sessions = n;
                state.remember(fmt::format("/data/file-{}.pdf", n));
                (void)state.save(dir.path());
            }
        }
        // The delay lies between 0 and 19999 microseconds, so a kill can come before the first
        // save or after many.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(child, SIGKILL);
        // Waiting reaps the child and ensures that the writer is gone before the parent reads the
        // file.
        int status = 0;
        ::waitpid(child, &status, 0);
        auto loaded = UiState::load(dir.path());
        ASSERT_FALSE(loaded.broken_file) << "round " << round;
        // A missing file also loads with broken_file false, so that check alone would let lost
        // data through; onboarded is true in the base and false by default.
        ASSERT_TRUE(loaded.onboarded) << "round " << round;
        ASSERT_EQ(loaded.model_languages, base.model_languages) << "round " << round;
    }
}

// 200 ledger saves, the writer killed part-way (maybe before its first
// save): the file holds one whole ledger, the starting one or the one after
// some save, never a mix or the defaults.
TEST(UiStateFile, LedgerSavesKilledPartWayLeaveOneWholeLedger) {
    TempDir dir;
    UiState base = full_state();
    // With an empty ledger install_translations starts at 0, which lets the stored number serve as
    // the index into whole.
    base.ads = {};
    ASSERT_TRUE(base.save(dir.path()));
    // whole[n] is the ledger after n saves; whole[0] the starting one.
    std::vector<AdLedger> whole{base.ads};
    for (std::uint32_t n = 1; n <= 200; ++n) {
        // Each ledger builds on the one before, changing three numbers and hiding one more id, so
        // fields taken from two different saves would match no entry. For n = 10 the id is
        // 000000000000000a.
        AdLedger next = whole.back();
        next.install_translations = n;
        next.since_last = n;
        next.last_shown = 1'800'000'000 + n;
        ASSERT_TRUE(next.hidden.hide(fmt::format("{:016x}", n)));
        whole.push_back(std::move(next));
    }
    std::mt19937 random(20261228);
    for (int round = 0; round < 10; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto state = base;
            // whole has 201 entries, so n runs from 1 to 200. A child that gets through them
            // leaves by _exit, which skips the parent's copied cleanup; it then stays a zombie
            // until waitpid, so the later kill cannot reach another process.
            for (std::uint32_t n = 1; n < whole.size(); ++n) {
                state.ads = whole[n];
                (void)state.save(dir.path());
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const UiState loaded = UiState::load(dir.path());
        ASSERT_FALSE(loaded.broken_file) << "round " << round;
        const std::uint32_t saves = loaded.ads.install_translations;
        // The bound is asserted first because the number read from the file indexes whole on the
        // next line.
        ASSERT_LT(saves, whole.size()) << "round " << round;
        ASSERT_EQ(loaded.ads, whole[saves]) << "round " << round;
        ASSERT_TRUE(loaded.onboarded) << "round " << round;
        ASSERT_EQ(loaded.model_languages, base.model_languages) << "round " << round;
    }
}

TEST(Recent, RememberMovesToTheFrontAndKeepsTwelve) {
    UiState s;
    for (int i = 1; i <= 3; ++i)
        s.remember("/f" + std::to_string(i));
    s.remember("/f1");
    // The list was /f3, /f2, /f1 before /f1 was remembered again, so it moves to the front instead
    // of appearing twice.
    EXPECT_EQ(s.recent, (std::vector<fs::path>{"/f1", "/f3", "/f2"}));
    for (int i = 4; i <= 14; ++i)
        s.remember("/f" + std::to_string(i));
    ASSERT_EQ(s.recent.size(), 12u);
    EXPECT_EQ(s.recent.front(), fs::path("/f14"));
    // Eleven new paths, /f4 to /f14, go in front of /f1, /f3, /f2. That makes fourteen, and the
    // cut to twelve drops /f3 and /f2.
    EXPECT_EQ(s.recent.back(), fs::path("/f1"));
    // Separators and a trailing one make no difference.
    UiState w;
    w.recent = {"C:\\docs\\a.pdf", "/x/b.pdf"};
    w.remember("C:/docs/a.pdf");
    EXPECT_EQ(w.recent, (std::vector<fs::path>{"C:/docs/a.pdf", "/x/b.pdf"}));
    // The entry matches despite its trailing separator, and the newest spelling replaces the old
    // one, as the final check shows.
    w.remember("/x/b.pdf/");
    EXPECT_EQ(w.recent.size(), 2u);
    // A leading separator does count: it tells an absolute path from a relative one.
    EXPECT_FALSE(same_path("/x/b.pdf", "x/b.pdf"));
    w.forget("/not/listed");
    EXPECT_EQ(w.recent.size(), 2u);
    w.forget("C:\\docs\\a.pdf");
    EXPECT_EQ(w.recent, (std::vector<fs::path>{"/x/b.pdf/"}));
}

TEST(Counters, SaturateInsteadOfWrapping) {
    EXPECT_EQ(saturating_add(4294967294u), 4294967295u);
    EXPECT_EQ(saturating_add(4294967295u), 4294967295u);
    // Plain 32-bit addition would wrap to 9 here.
    EXPECT_EQ(saturating_add(10, 4294967295u), 4294967295u);
    EXPECT_EQ(saturating_add(10, 5), 15u);
    UsageCounters held{10, 0, 3, 0, 0, 1, 0, 0};
    // Acknowledging subtracts field by field and stops at zero: 10 - 12 and 0 - 1 both give 0, 3 -
    // 3 gives 0, and the untouched 1 stays.
    held.acknowledge({12, 1, 3, 0, 0, 0, 0, 0});
    EXPECT_EQ(held, (UsageCounters{0, 0, 0, 0, 0, 1, 0, 0}));
}

} // namespace
} // namespace app::ui_state

#include "core/crash/crash_store.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "core/config/settings.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::crash::CrashReport;
using core::crash::CrashStore;

core::config::CrashSettings settings_with(std::size_t max_pending) {
    core::config::CrashSettings settings = core::config::Settings::defaults().crash;
    settings.max_pending = max_pending;
    return settings;
}

void write_file(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

CrashReport report_saying(std::string message) {
    CrashReport report;
    report.kind = "panic";
    report.message = std::move(message);
    return report;
}

TEST(CrashStore, MissingFolderIsEmptyAndTheFirstSaveCreatesIt) {
    test_support::TempDir dir;
    const CrashStore store(dir / "crashes", std::nullopt, settings_with(20));
    EXPECT_TRUE(store.files().empty());
    EXPECT_TRUE(store.pending().empty());
    const fs::path saved = store.save(report_saying("a")).value();
    EXPECT_EQ(store.files(), std::vector<fs::path>{saved});
}

TEST(CrashStore, ReportsOfOneInstantGetDistinctNamesInWritingOrder) {
    test_support::TempDir dir;
    const CrashStore store(dir / "crashes", std::nullopt, settings_with(20));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(store.save(report_saying(std::to_string(i))));
    EXPECT_EQ(store.files().size(), 5u);
    EXPECT_EQ(core::crash::report_file_name(17, 42, 1), "17-42.json");
    EXPECT_EQ(core::crash::report_file_name(17, 42, 3), "17-42-3.json");
}

TEST(CrashStore, PrunesTheOldestPastTheCap) {
    test_support::TempDir dir;
    const CrashStore store(dir / "crashes", std::nullopt, settings_with(3));
    write_file(dir / "crashes" / "1000-1.json", "not json");
    write_file(dir / "crashes" / "1001-1.JSON", "{}");
    write_file(dir / "crashes" / "1002-1.txt", "{}");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(store.save(report_saying(std::to_string(i))));
    // The damaged file counted and went first; other extensions are not reports.
    EXPECT_FALSE(fs::exists(dir / "crashes" / "1000-1.json"));
    EXPECT_TRUE(fs::exists(dir / "crashes" / "1001-1.JSON"));
    EXPECT_TRUE(fs::exists(dir / "crashes" / "1002-1.txt"));
    ASSERT_EQ(store.pending().size(), 3u);
    EXPECT_EQ(store.pending().front().second.message, "0");
}

TEST(CrashStore, CapOfZeroDeletesEveryReportYetGivesThePath) {
    test_support::TempDir dir;
    const CrashStore store(dir / "crashes", std::nullopt, settings_with(0));
    const auto saved = store.save(report_saying("x"));
    ASSERT_TRUE(saved);
    EXPECT_FALSE(fs::exists(*saved));
}

TEST(CrashStore, PendingSkipsDamagedFilesAndCutsToTheCurrentLimits) {
    test_support::TempDir dir;
    core::config::CrashSettings wide = settings_with(20);
    ASSERT_TRUE(CrashStore(dir / "crashes", std::nullopt, wide).save(report_saying("abcdef")));
    write_file(dir / "crashes" / "9999999999999999999-1.json", "\xff\xfe");
    core::config::CrashSettings narrow = wide;
    narrow.message_limit = 2;
    const CrashStore store(dir / "crashes", std::nullopt, narrow);
    const auto pending = store.pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].second.message, "ab");
    EXPECT_EQ(store.files().size(), 2u);
    store.remove(pending[0].first);
    EXPECT_EQ(store.files().size(), 1u);
}

TEST(SessionMarker, TellsOfAMarkerLeftBehindAndHoldsThisProcessId) {
    test_support::TempDir dir;
    const fs::path marker = dir / "data" / "session.lock";
    const auto first = core::crash::SessionMarker::begin(marker);
    EXPECT_FALSE(first.previous_unclean());
    const auto second = core::crash::SessionMarker::begin(marker);
    EXPECT_TRUE(second.previous_unclean());
    std::ifstream in(marker);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, std::to_string(::getpid()));
    second.end();
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(core::crash::SessionMarker::begin(marker).previous_unclean());
}

} // namespace

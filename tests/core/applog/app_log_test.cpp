#include "core/applog/app_log.hpp"

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

using namespace core::applog;
using test_support::TempDir;

namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "<unix seconds> <text>", as record() writes a line.
bool stamped(std::string_view line, std::string_view text) {
    const std::size_t digits = line.find_first_not_of("0123456789");
    return digits > 0 && digits != std::string_view::npos && line.substr(digits) == " " + std::string(text);
}

void put(const std::filesystem::path& file, std::string_view bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(AppLog, EventTexts) {
    EXPECT_EQ(event_text(SessionStarted{"0.2.14"}), "INFO session started v0.2.14");
    EXPECT_EQ(event_text(SessionEnded{}), "INFO session ended");
    EXPECT_EQ(event_text(Screen{"crash centre"}), "INFO screen crash centre");
    EXPECT_EQ(event_text(JobFailed{"fair_use"}), "ERROR job failed: fair_use");
    EXPECT_EQ(event_text(UncleanExit{}), "WARN previous session ended uncleanly");
    EXPECT_EQ(event_text(CrashReportsSent{3}), "INFO crash reports sent: 3");
}

struct TailCase {
    const char* label;
    std::string_view content;
    std::size_t lines;
    std::uint64_t bytes;
    std::string_view expected;
};
const TailCase tail_cases[] = {
    {"two_lines", "a\nb\nc\n", 2, 100, "b\nc"},
    {"byte_budget", "a\nb\nc\n", 2, 3, "c"},
    {"budget_too_small", "a\nb\nc\n", 2, 1, ""},
    {"no_lines", "a\nb\nc\n", 0, 100, ""},
    {"crlf", "a\r\nb\r\n", 5, 100, "a\nb"},
    {"no_final_lf", "a\nb", 5, 100, "a\nb"},
    {"long_line_dropped", "a\nlong line\n", 5, 4, ""},
    {"blank_lines_kept", "a\n\nb\n", 5, 100, "a\n\nb"},
};

TEST(AppLog, TailKeepsTheNewestLinesWithinBothBudgets) {
    TempDir temp;
    for (const auto& c : tail_cases) {
        const auto file = temp.path() / c.label;
        put(file, c.content);
        EXPECT_EQ(tail(file, c.lines, c.bytes), c.expected) << c.label;
    }
    EXPECT_EQ(tail(temp.path() / "missing", 5, 100), "");
    put(temp.path() / "latin1", "caf\xe9\n");
    EXPECT_EQ(tail(temp.path() / "latin1", 5, 100), "");
}

TEST(AppLog, RecordCreatesTheFolderAndWritesOneLine) {
    TempDir temp;
    AppLog log(temp.path() / "logs" / "deeper" / "app.log", 1 << 20);
    log.record(CrashReportsSent{3});
    const std::string content = slurp(log.path());
    ASSERT_TRUE(content.ends_with('\n'));
    EXPECT_TRUE(stamped(std::string_view(content).substr(0, content.size() - 1), "INFO crash reports sent: 3")) << content;
}

// The size check runs before the new line: exactly the cap stays, one more byte is cut.
TEST(AppLog, TrimsOnlyPastTheCap) {
    TempDir temp;
    const auto file = temp.path() / "app.log";
    const std::string four_lines = "0123456789\n0123456789\n0123456789\n0123456789\n";
    put(file, four_lines);
    AppLog exact(file, four_lines.size());
    exact.record(SessionEnded{});
    EXPECT_TRUE(slurp(file).starts_with(four_lines));

    put(file, four_lines);
    AppLog over(file, four_lines.size() - 1);
    over.record(SessionEnded{});
    // Half of 43 bytes holds one 11-byte line; the new line follows it.
    const std::string trimmed = slurp(file);
    ASSERT_TRUE(trimmed.starts_with("0123456789\n") && trimmed.ends_with('\n')) << trimmed;
    EXPECT_TRUE(stamped(std::string_view(trimmed).substr(11, trimmed.size() - 12), "INFO session ended")) << trimmed;
}

TEST(AppLog, CapZeroKeepsOnlyTheNewestLine) {
    TempDir temp;
    AppLog log(temp.path() / "app.log", 0);
    log.record(SessionStarted{"1"});
    log.record(Screen{"home"});
    log.record(SessionEnded{});
    const std::string content = slurp(log.path());
    ASSERT_TRUE(content.ends_with('\n'));
    EXPECT_TRUE(stamped(std::string_view(content).substr(0, content.size() - 1), "INFO session ended")) << content;
}

TEST(AppLog, TrimmingKeepsLinesAroundAStrayByte) {
    TempDir temp;
    const auto file = temp.path() / "app.log";
    put(file, "1 old\n2 torn \xff\n3 newer\n4 newest\n");
    AppLog log(file, 20);
    log.record(SessionEnded{});
    const std::string content = slurp(file);
    EXPECT_TRUE(content.starts_with("4 newest\n")) << content;
}

TEST(AppLog, ConcurrentRecordsGiveWholeLines) {
    TempDir temp;
    AppLog log(temp.path() / "app.log", 1 << 24);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([copy = log] {
            for (int i = 0; i < 300; ++i)
                copy.record(JobFailed{"offline"});
        });
    for (auto& thread : threads)
        thread.join();
    const std::string content = slurp(log.path());
    std::size_t lines = 0;
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = content.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(stamped(std::string_view(content).substr(at, end - at), "ERROR job failed: offline"));
        ++lines;
        at = end + 1;
    }
    EXPECT_EQ(lines, 2400u);
}

} // namespace

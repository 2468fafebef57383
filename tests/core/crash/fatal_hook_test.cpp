#include "core/crash/fatal_hook.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <fstream>

#include "core/config/settings.hpp"
#include "tests/support/temp_dir.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using core::crash::CrashReport;

struct Child {
    int status = 0;
    std::string stderr_text;
};

std::string read_all(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Child run_child(const fs::path& data, const std::string& mode, const std::string& planted = "planted") {
    const std::string err = (data / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string data_text = data.string();
    const std::string planted_env = "PLANTED=" + planted;
    char* argv[] = {const_cast<char*>(CRASH_CHILD_PATH), const_cast<char*>(data_text.c_str()),
                    const_cast<char*>(mode.c_str()), nullptr};
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(const_cast<char*>(planted_env.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, CRASH_CHILD_PATH, &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    Child child;
    waitpid(pid, &child.status, 0);
    child.stderr_text = read_all(err);
    return child;
}

std::vector<CrashReport> stored_reports(const fs::path& data) {
    std::vector<CrashReport> out;
    for (const auto& entry : fs::directory_iterator(data / "crashes"))
        out.push_back(CrashReport::from_json(read_all(entry.path())).value());
    return out;
}

struct FailureCase {
    const char* label;
    const char* mode;
    int signal;
    const char* message_part;
    const char* thread;
    const char* frame;
};

const FailureCase failure_cases[] = {
    {"segv_in_job_thread", "segv-worker", SIGSEGV, "fatal signal SIGSEGV at address 0x0", "job-worker",
     "segfault_in_worker"},
    {"uncaught_exception", "throw", SIGABRT, "planted", "crash_child", "throw_on_ui_thread"},
    {"failed_check", "check", SIGABRT, "planted", "crash_child", "fail_check_here"},
    {"abort", "abort", SIGABRT, "fatal signal SIGABRT", "crash_child", "main"},
};

class FatalHook : public testing::TestWithParam<FailureCase> {};

TEST_P(FatalHook, WritesOneReportAndTheProcessStillEndsByItsSignal) {
    const FailureCase& c = GetParam();
    test_support::TempDir dir;
    const Child child = run_child(dir.path(), c.mode);
    ASSERT_TRUE(WIFSIGNALED(child.status)) << child.status;
    EXPECT_EQ(WTERMSIG(child.status), c.signal);
    if (c.signal == SIGSEGV || std::string_view(c.mode) == "abort") {
        EXPECT_NE(child.stderr_text.find("previous handler"), std::string::npos) << child.stderr_text;
    }
    const auto reports = stored_reports(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    const CrashReport& report = reports[0];
    EXPECT_EQ(report.kind, "panic");
    EXPECT_NE(report.message.find(c.message_part), std::string::npos) << report.message;
    EXPECT_EQ(report.thread, c.thread);
    EXPECT_NE(report.backtrace.find(c.frame), std::string::npos) << report.backtrace;
    EXPECT_EQ(report.screen, "viewer");
    EXPECT_EQ(report.device_id, "dev-1");
    EXPECT_GT(report.occurred_at, 0);
    if (std::string_view(c.mode) != "abort") {
        EXPECT_FALSE(report.location.empty());
    }
    // The folder of the test is the home folder: no path of it is stored.
    EXPECT_EQ(report.backtrace.find(dir.path().string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CrashChild, FatalHook, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FatalHook, CheckLocationIsTheSourceLine) {
    test_support::TempDir dir;
    run_child(dir.path(), "check");
    const auto reports = stored_reports(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].location.find("crash_child.cpp:"), std::string::npos) << reports[0].location;
}

TEST(FatalHook, AFailureWhileTheContextIsHeldReportsAnEmptyContext) {
    test_support::TempDir dir;
    const Child child = run_child(dir.path(), "check-holding-context");
    EXPECT_TRUE(WIFSIGNALED(child.status));
    const auto reports = stored_reports(dir.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].screen, "");
    EXPECT_EQ(reports[0].device_id, "");
    EXPECT_EQ(reports[0].message, "planted");
}

TEST(FatalHook, PlantedSecretsNeverReachTheStoredReport) {
    test_support::TempDir dir;
    const std::string home = dir.path().string();
    const std::vector<std::string> secrets = {
        "abcDEF123bearer", "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxMjM0NTY3ODkwIn0.c2lnbmF0dXJl", "rt-999-opaque",
        "ak-777-secret", "dilnoza.k@mail.example.uz", home};
    const std::string planted = "Bearer " + secrets[0] + " " + secrets[1] + " refresh_token=" + secrets[2] +
                                " {\"apiKey\":\"" + secrets[3] + "\"} " + secrets[4] + " " + home + "/a.docx " +
                                home + "/b.docx";
    fs::create_directories(dir / "logs");
    std::ofstream(dir / "logs" / "app.log") << "1 INFO " << planted << "\n";
    for (const char* mode : {"throw", "check"}) {
        fs::remove_all(dir / "crashes");
        run_child(dir.path(), mode, planted);
        const auto reports = stored_reports(dir.path());
        ASSERT_EQ(reports.size(), 1u) << mode;
        const std::string stored = read_all(fs::directory_iterator(dir / "crashes")->path());
        for (const std::string& secret : secrets)
            EXPECT_EQ(stored.find(secret), std::string::npos) << mode << ": " << secret << " in " << stored;
        EXPECT_NE(reports[0].log_tail.find("~/a.docx"), std::string::npos) << reports[0].log_tail;
    }
}

TEST(FatalHook, TheNextStartFindsTheReportAndTheMarker) {
    test_support::TempDir dir;
    {
        const auto marker = core::crash::SessionMarker::begin(dir / "session.lock");
        EXPECT_FALSE(marker.previous_unclean());
        run_child(dir.path(), "segv-worker");
        // The crashed run never ends its marker.
    }
    EXPECT_TRUE(core::crash::SessionMarker::begin(dir / "session.lock").previous_unclean());
    const core::crash::CrashStore store(dir / "crashes", dir.path(), core::config::Settings::defaults().crash);
    ASSERT_EQ(store.pending().size(), 1u);
}

} // namespace

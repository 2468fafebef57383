/*
 * Starts small real programs through run_process or ChildProcess::spawn and checks their output,
 * exit codes and the two ways a wait is cut short, cancelling and the time limit. The remaining
 * tests cover the folders that private_folder and TempDir provide. The process tests rely on
 * /bin/sh, /bin/echo and /bin/sleep, and the check for a dead process reads /proc, so they are
 * tied to Linux.
 */
#include "core/platform/process.hpp"

#include <filesystem>

#include "core/platform/platform.hpp"
#include "core/platform/temp_dir.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <thread>

using namespace core;
using namespace core::platform;
using namespace std::chrono_literals;

namespace {
// Handed to every wait as the error to return when time runs out, so a test can compare the result
// with this exact value.
const CoreError timeout = CoreError::convert("too slow");

// Gone, or a zombie waiting for a reaper that this sandbox may not run.
bool is_dead(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The program name stands in parentheses and may itself contain one, so the last is searched
    // for. The state letter comes two characters later: in "123 (sleep) Z" the parenthesis is at
    // 10 and the Z at 12. A file that cannot be read gives empty text, which counts as gone.
    auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z');
}
} // namespace

TEST(ChildProcess, CapturesOutputAndExitCode) {
    ProcessSpec spec{"/bin/sh", {"-c", "printf out; printf err >&2; exit 3"}, Output::Capture, {}};
    auto finished = run_process(spec, CancelToken(), WaitLimits{}, timeout);
    ASSERT_TRUE(finished) << finished.error().text();
    EXPECT_EQ(finished->out, "out");
    EXPECT_EQ(finished->err, "err");
    EXPECT_EQ(finished->status.code, 3);
}

// A shell would expand $HOME and end the command at the semicolon. Here each argument arrives
// unchanged.
TEST(ChildProcess, PassesArgumentsWithoutAShell) {
    ProcessSpec spec{"/bin/echo", {"$HOME", "a;b", "-n"}, Output::Capture, {}};
    auto finished = run_process(spec, CancelToken(), WaitLimits{}, timeout);
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->out, "$HOME a;b -n\n");
}

TEST(ChildProcess, DoesNotSearchThePath) {
    ProcessSpec spec{"echo", {"x"}, Output::Discard, {}};
    auto child = ChildProcess::spawn(spec);
    ASSERT_FALSE(child);
    ASSERT_TRUE(child.error().as_io());
    // With no search of PATH, "echo" is just a relative path, and the failed start reports ENOENT
    // to the caller.
    EXPECT_EQ(child.error().as_io()->source.value(), ENOENT);
}

TEST(ChildProcess, WritesToAFile) {
    auto folder = TempDir::create("process-test");
    ASSERT_TRUE(folder);
    auto log = folder->path() / "log";
    ProcessSpec spec{"/bin/sh", {"-c", "echo one; echo two >&2"}, Output::ToFile, log};
    ASSERT_TRUE(run_process(spec, CancelToken(), WaitLimits{}, timeout));
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Both streams go to the same file, and neither overwrites what the other wrote.
    EXPECT_EQ(text, "one\ntwo\n");
}

TEST(ChildProcess, CancelKillsTheWholeGroup) {
    auto folder = TempDir::create("process-test");
    ASSERT_TRUE(folder);
    auto pid_file = folder->path() / "pid";
    // The grandchild records its pid; the kill must reach it too.
    ProcessSpec spec{"/bin/sh", {"-c", "sleep 30 & echo $! > " + pid_file.string() + "; wait"}, Output::Discard, {}};
    auto child = ChildProcess::spawn(spec);
    ASSERT_TRUE(child);
    CancelToken cancel;
    std::thread canceller([&] {
        // Waits up to 2 seconds for the pid file. The shell creates it before echo writes to it,
        // so the further 20 ms give the number time to land.
        for (int i = 0; i < 200 && !std::filesystem::exists(pid_file); ++i)
            std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(20ms);
        cancel.cancel();
    });
    auto finished = child->wait(cancel, WaitLimits{}, timeout);
    // Joined before any assertion, as an ASSERT that returned early would destroy a joinable
    // thread and terminate the program.
    canceller.join();
    ASSERT_FALSE(finished);
    EXPECT_TRUE(finished.error().is(ErrorKind::Cancelled));
    std::ifstream in(pid_file);
    pid_t grandchild = 0;
    in >> grandchild;
    // Stays 0 if the file held no number, and there would be no process to look for.
    ASSERT_GT(grandchild, 0);
    // The grandchild may take a moment to disappear after the kill, so it is polled for up to a
    // second. Left alone it would sleep for 30.
    for (int i = 0; i < 100 && !is_dead(grandchild); ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(is_dead(grandchild));
}

TEST(ChildProcess, TimeLimitEndsTheChild) {
    ProcessSpec spec{"/bin/sleep", {"30"}, Output::Discard, {}};
    // The child would sleep for 30 seconds, so after 50 ms the wait must give up and return the
    // error it was given.
    auto finished = run_process(spec, CancelToken(), WaitLimits{50ms}, timeout);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), timeout);
}

// A preferred folder open to others is passed over for one stable sibling:
// every run lands in the same one instead of making a new folder.
TEST(PrivateFolder, FallsBackToOneStableSibling) {
    auto dir = platform::TempDir::create("private-folder-").value();
    const auto preferred = dir.path() / "ravilo-desktop";
    std::filesystem::create_directory(preferred);
    std::filesystem::permissions(preferred, std::filesystem::perms::all);
    const auto first = platform::private_folder(preferred);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_NE(*first, preferred);
    EXPECT_EQ(platform::private_folder(preferred), first);
    std::size_t siblings = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++siblings;
    // The preferred folder and its one replacement; a second call that made another folder would
    // give three.
    EXPECT_EQ(siblings, 2u);
    // Opening the replacement to others makes it unfit as well, so the next call has to move on to
    // a different folder.
    std::filesystem::permissions(*first, std::filesystem::perms::all);
    const auto next = platform::private_folder(preferred);
    ASSERT_TRUE(next);
    EXPECT_NE(*next, *first);
    EXPECT_EQ(std::filesystem::status(*next).permissions() & std::filesystem::perms::others_all, std::filesystem::perms::none);
}

TEST(TempDir, RemovesItsContents) {
    std::filesystem::path kept;
    {
        auto folder = TempDir::create("process-test");
        ASSERT_TRUE(folder);
        kept = folder->path();
        std::ofstream(kept / "file") << "x";
        EXPECT_TRUE(std::filesystem::exists(kept / "file"));
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

// The shared runtime's threads outlive main: a process whose transfers ran on
// them (libcurl over OpenSSL) must still end cleanly, every time. The race
// shows only now and then, so the probe tests' process is run many times.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DownloadsExit, EndsCleanlyAfterTransfersRanOnTheRuntime) {
    const std::string command =
        "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter='Probe.*' > /dev/null 2>&1";
    int failures = 0;
    for (int run = 0; run < 80; ++run) {
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    EXPECT_EQ(failures, 0);
}

} // namespace

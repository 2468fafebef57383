// Two real processes of the driver: the second hands its files to the first.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

using test_support::TempDir;

namespace {

// A driver process whose standard output the test reads line by line.
class Driver {
public:
    // The parent closes its copy of the pipe's write end after the fork; while it stayed open,
    // line() would never meet the end of the output.
    explicit Driver(std::vector<std::string> args) {
        int out[2];
        EXPECT_EQ(::pipe(out), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            std::vector<char*> argv;
            // execv takes pointers to writable characters, so the path is held in a string rather
            // than passed as a literal.
            static std::string program = RAVILO_CLI_PATH;
            argv.push_back(program.data());
            for (auto& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    // A process id of -1 means wait() or kill() has already reaped the child. Without the guard, a
    // kill of -1 would signal every process this user may signal.
    ~Driver() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }

    // The next line of output; empty at the end of the output.
    std::string line() {
        // Reading one byte at a time takes nothing beyond the newline, so the next call starts
        // exactly at the next line.
        std::string text;
        char c = 0;
        while (::read(m_out, &c, 1) == 1 && c != '\n')
            text += c;
        return text;
    }
    int wait() {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        // A driver ended by a signal has no exit code and gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void kill() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST(CliInstance, SecondLaunchHandsOverAndTheNextAfterAKillIsPrimary) {
    TempDir temp;
    const std::string data = (temp.path() / "data").string();
    for (const char* name : {"a.pdf", "b c.djvu"})
        std::ofstream(temp.path() / name) << "x";

    Driver first({"instance", "--data", data});
    // Waiting for this line makes sure the first process is primary before the others start.
    ASSERT_TRUE(first.line().starts_with("primary on port "));

    // A path that names no file is refused before anything is handed over.
    Driver refused({"instance", "--data", data, (temp.path() / "a.pdf").string(), (temp.path() / "missing.pdf").string()});
    EXPECT_EQ(refused.line(), "");
    EXPECT_EQ(refused.wait(), 1);

    Driver second({"instance", "--data", data, (temp.path() / "b c.djvu").string(), (temp.path() / "a.pdf").string()});
    EXPECT_EQ(second.line(), "handed over 2 path(s)");
    EXPECT_EQ(second.wait(), 0);
    // The refused launch also named a.pdf, the good path before the missing one. Had it been
    // handed over, it would be read here ahead of "b c.djvu".
    EXPECT_EQ(first.line(), "open: " + (temp.path() / "b c.djvu").string());
    EXPECT_EQ(first.line(), "open: " + (temp.path() / "a.pdf").string());

    first.kill();
    // The kill above gave the first process no chance to tidy up, so this launch meets whatever it
    // left in the data folder.
    Driver third({"instance", "--data", data, (temp.path() / "a.pdf").string()});
    EXPECT_TRUE(third.line().starts_with("primary on port "));
    EXPECT_EQ(third.line(), "open: " + (temp.path() / "a.pdf").string());
}

TEST(CliInstance, ANonAnsweringHolderIsNotJoinedBySecondInstance) {
    TempDir temp;
    const auto data = temp.path() / "data";
    std::filesystem::create_directories(data);
    // The test holds the lock itself and answers nobody, as a hung primary would.
    const int holder = ::open((data / "instance.lock").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    Driver blocked({"instance", "--data", data.string(), "--timeout-ms", "100"});
    EXPECT_EQ(blocked.line(), "");
    EXPECT_EQ(blocked.wait(), 1);
    ::close(holder);
}

} // namespace

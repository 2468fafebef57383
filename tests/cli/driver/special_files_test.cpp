// What a command does when a path it is given holds no plain file: a pipe
// (read by someone or by nobody), a socket, a link that ends nowhere, a
// folder or a device. It writes into a device or a pipe that is read, never
// replacing it; everything else is refused with exit code 1, by name and in
// words a user reads; it never waits on a pipe.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/cli.hpp"
#include "tests/support/cli_folder.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::run_shell;

enum class Kind { UnreadPipe, Socket, LinkLoop, Folder, Device };

const char* name_of(Kind kind) {
    switch (kind) {
    case Kind::UnreadPipe: return "a pipe nobody reads";
    case Kind::Socket: return "a socket";
    case Kind::LinkLoop: return "a link loop";
    case Kind::Folder: return "a folder";
    case Kind::Device: return "a device";
    }
    return "";
}

class CliSpecialFiles : public testing::Test, protected test_support::CliFolder {
protected:
    void SetUp() override {
        const auto made = run_shell("printf '# One\\n\\nA page.\\n' > " + at("a.md") + " && mkdir " + at("models"));
        ASSERT_EQ(made.status, 0);
    }

    // The special file of that kind, made in the folder (a device where
    // devices can be made; the system's null device otherwise).
    fs::path make(Kind kind, const std::string& name) const {
        const fs::path path = dir / name;
        switch (kind) {
        case Kind::UnreadPipe: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Kind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
            ::close(fd);
            break;
        }
        case Kind::LinkLoop: fs::create_symlink(name, path); break;
        case Kind::Folder: fs::create_directory(path); break;
        case Kind::Device:
            if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                return "/dev/null";
            break;
        }
        return path;
    }

    std::string cli(const std::string& arguments, const fs::path& special) const {
        std::string text = arguments;
        text.replace(text.find("{X}"), 3, "'" + special.string() + "'");
        return "timeout -k 5 20 '" RAVILO_CLI_PATH "' " + line(text) + " 2>&1";
    }
};

TEST_F(CliSpecialFiles, AreRefusedByNameOrWrittenInto) {
    const struct {
        const char* arguments; // {X} is the special file
        Kind kind;
        int status;
        const char* message; // after the path, when refused
    } cases[] = {
        // With --code the source is one language file, whatever it turns out to be.
        {"models import {X} --code zzz --dir {models}", Kind::UnreadPipe, 1, " is not a regular file"},
        {"models import {X} --code zzz --dir {models}", Kind::Socket, 1, " is not a regular file"},
        {"models import {X} --code zzz --dir {models}", Kind::LinkLoop, 1, ": Too many levels of symbolic links"},
        {"models import {X} --code zzz --dir {models}", Kind::Folder, 1, ": Is a directory"},
        {"models import {X} --dir {models}", Kind::UnreadPipe, 1, ""},
        {"models import {X} --dir {models}", Kind::Socket, 1, ""},
        // The sample is written through the writer every output goes through.
        {"demo {X}", Kind::Device, 0, ""},
        {"demo {X}", Kind::UnreadPipe, 1, ": nobody reads the pipe"},
        {"demo {X}", Kind::Socket, 1, ": it is a socket, not a file"},
        {"demo {X}", Kind::LinkLoop, 1, ": Too many levels of symbolic links"},
        {"demo {X}", Kind::Folder, 1, ": Is a directory"},
        {"doc pdf {a.md} {X}", Kind::UnreadPipe, 1, ": nobody reads the pipe"},
        {"doc pdf {a.md} {X}", Kind::Device, 0, ""},
    };
    int made = 0;
    for (const auto& c : cases) {
        const fs::path special = make(c.kind, "x" + std::to_string(made++));
        const auto run = run_shell(cli(c.arguments, special));
        const std::string label = std::string(c.arguments) + " with " + name_of(c.kind) + "\n" + run.out;
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.out.find("usage:"), std::string::npos) << label;
        if (c.status != 0) {
            EXPECT_NE(run.out.find(special.string() + c.message), std::string::npos) << label;
        }
        struct stat status {};
        EXPECT_EQ(::lstat(special.c_str(), &status), 0) << label;
        if (c.kind == Kind::Device) {
            EXPECT_TRUE(S_ISCHR(status.st_mode)) << label << "the device was replaced";
        }
    }
    EXPECT_TRUE(fs::is_empty(dir / "models"));
}

// A pipe somebody reads gets the whole sample, as a file would.
TEST_F(CliSpecialFiles, ThePipeSomebodyReadsGetsTheWholeSample) {
    const fs::path pipe = dir / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opened without waiting, so the reader is there before the writer comes.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string got;
    std::thread drain([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buffer[1 << 16];
        while (std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 && !got.empty())
                break; // the writer is done
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto run = run_shell(cli("demo {X}", pipe));
    drain.join();
    ::close(reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(got.starts_with("%PDF-")) << got.substr(0, 16);
    EXPECT_NE(got.find("%%EOF", got.size() > 64 ? got.size() - 64 : 0), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
}

} // namespace

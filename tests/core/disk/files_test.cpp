// The one reader of inputs: what is no regular file of a bounded size is
// refused by name without blocking, and a regular file reads whole.
#include "core/disk/files.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::disk::InputFile;
using core::disk::read_input_file;

std::string text_of(const std::vector<std::byte>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The reader's answer, or a failure when it does not come within seconds: a
// reader blocked on a pipe is let go by a writer opened for it.
core::Result<std::vector<std::byte>> read_guarded(const fs::path& path, std::uintmax_t limit) {
    // Held by both this function and the detached thread, so the promise lives until the later of
    // the two is done with it.
    auto promise = std::make_shared<std::promise<core::Result<std::vector<std::byte>>>>();
    auto answer = promise->get_future();
    // Path and limit are captured by value because the detached thread may still use them after
    // the wait below has timed out.
    std::thread([promise, path, limit] { promise->set_value(read_input_file(path, limit)); }).detach();
    if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return answer.get();
    ADD_FAILURE() << path << ": the reader blocked";
    // O_NONBLOCK keeps this open from hanging when no reader is there. Closing the writer at once
    // gives a blocked reader the end of the file.
    if (int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
        ::close(writer);
    // Waits for the released reader to answer, so that it does not go on working while the test's
    // folder is being removed.
    answer.wait();
    return core::fail(core::CoreError::convert("blocked"));
}

// Gives each test a folder with one entry of every kind the reader has to tell apart: plain, empty
// and oversized files, a folder, a pipe, a socket, a good link and a looping one.
class InputFiles : public testing::Test {
protected:
    void SetUp() override {
        test_support::write_file(dir / "a.txt", "some text");
        test_support::write_file(dir / "empty.csv", "");
        fs::create_directory(dir / "folder.toml");
        ASSERT_EQ(::mkfifo((dir / "pipe.csv").c_str(), 0600), 0);
        // The link names itself, so following it can only end in the system's "too many levels"
        // error.
        fs::create_symlink("loop.toml", dir / "loop.toml");
        fs::create_symlink("a.txt", dir / "link.txt");
        test_support::write_file(dir / "huge.pdf", "");
        // Only the length is set and no data is written, so a file system with sparse files spends
        // almost no room on it. 3 << 30 bytes are the 3072 MiB in the expected message.
        fs::resize_file(dir / "huge.pdf", std::uintmax_t{3} << 30);
        test_support::write_file(dir / "past.pdf", "");
        // One byte past 2 GiB, which is 2147483649. In whole mebibytes this would read 2048, the
        // same as the limit.
        fs::resize_file(dir / "past.pdf", (std::uintmax_t{2} << 30) + 1);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = (dir / "socket.toml").string();
        // Strictly less, because the copy below takes size() + 1 bytes: the ending zero has to fit
        // into the fixed array too.
        ASSERT_LT(socket_path.size(), sizeof address.sun_path);
        std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
        // Binding is what creates the socket's entry in the folder; nothing needs to listen on it.
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(m_socket); }

    test_support::TempDir dir;
    // Stays -1 if SetUp stops at an earlier assertion. TearDown still runs then, and closing -1
    // merely fails.
    int m_socket = -1;
};

TEST_F(InputFiles, WhatIsNoRegularFileIsRefusedByNameWithoutBlocking) {
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"pipe.csv", "pipe.csv is not a regular file"},
        {"folder.toml", "folder.toml: Is a directory"},
        {"socket.toml", "socket.toml is not a regular file"},
        {"loop.toml", "loop.toml: Too many levels of symbolic links"},
        {"missing.pdf", "missing.pdf: No such file or directory"},
        {"huge.pdf", "huge.pdf is 3072 MiB, more than the 2048 MiB a file read here may hold"},
        // Past the limit by less than a mebibyte, the size is told in bytes, not as the limit again.
        {"past.pdf", "past.pdf is 2147483649 bytes, more than the 2048 MiB a file read here may hold"},
    };
    for (const auto& c : cases) {
        const auto read = read_guarded(dir / c.name, core::disk::default_input_limit);
        ASSERT_FALSE(read) << c.name;
        EXPECT_NE(read.error().text().find(c.message), std::string::npos) << read.error().text();
        // The check that does not read the content has to refuse the same entries as the reader.
        EXPECT_FALSE(core::disk::check_input_file(dir / c.name)) << c.name;
    }
    // This device never reaches an end, so a reader that went by the end of the data alone would
    // not come back.
    const auto device = read_guarded("/dev/zero", core::disk::default_input_limit);
    ASSERT_FALSE(device);
    EXPECT_NE(device.error().text().find("/dev/zero is not a regular file"), std::string::npos);
}

TEST_F(InputFiles, ARegularFileReadsWholeThroughLinks) {
    for (const char* name : {"a.txt", "link.txt"}) {
        const auto read = read_guarded(dir / name, core::disk::default_input_limit);
        ASSERT_TRUE(read) << read.error().text();
        EXPECT_EQ(text_of(*read), "some text");
    }
    const auto empty = read_guarded(dir / "empty.csv", core::disk::default_input_limit);
    ASSERT_TRUE(empty) << empty.error().text();
    EXPECT_TRUE(empty->empty());
    // A limit below a mebibyte is told to a tenth of one.
    test_support::write_file(dir / "big.toml", std::string(1536 * 1024, 'x'));
    // 1536 * 1024 bytes are 1.5 MiB against a limit of 1 << 20 bytes, which is 1 MiB.
    const auto big = read_guarded(dir / "big.toml", std::uintmax_t{1} << 20);
    ASSERT_FALSE(big);
    EXPECT_NE(big.error().text().find("big.toml is 1.5 MiB, more than the 1 MiB"), std::string::npos)
        << big.error().text();
}

TEST_F(InputFiles, AFileThatGrowsPastTheLimitWhileReadIsRefused) {
    // The 9 bytes of "some text" are within the limit of 12, so the open succeeds and the refusal
    // can only come from the later read.
    auto file = InputFile::open(dir / "a.txt", 12);
    ASSERT_TRUE(file) << file.error().text();
    EXPECT_EQ(file->size(), 9u);
    // Adds 15 bytes behind the open file's back, 24 in all. The size taken at the open is
    // therefore no bound for read_rest, which has to hold the limit against what it really finds.
    std::ofstream(dir / "a.txt", std::ios::app) << " and more of it";
    const auto rest = file->read_rest<char>();
    ASSERT_FALSE(rest);
    EXPECT_NE(rest.error().text().find("a.txt is"), std::string::npos) << rest.error().text();
}

TEST_F(InputFiles, NotFollowedALinkIsRefusedAndTheFileItselfReads) {
    using core::disk::Links;
    // A good link is refused here with the same system text as a loop, so the message alone does
    // not tell the two apart.
    const auto link = read_input_file(dir / "link.txt", core::disk::default_input_limit, Links::NotFollowed);
    ASSERT_FALSE(link);
    EXPECT_NE(link.error().text().find("link.txt: Too many levels of symbolic links"), std::string::npos)
        << link.error().text();
    const auto file = read_input_file(dir / "a.txt", core::disk::default_input_limit, Links::NotFollowed);
    ASSERT_TRUE(file) << file.error().text();
    EXPECT_EQ(text_of(*file), "some text");
}

TEST_F(InputFiles, APositionedReadLeavesThePositionWhereItWas) {
    auto file = InputFile::open(dir / "a.txt");
    ASSERT_TRUE(file) << file.error().text();
    std::byte first[4];
    // Takes "some" and leaves the position at 4, the place from which read_rest must go on after
    // the positioned read.
    ASSERT_EQ(file->fill(first).value(), 4u);
    std::byte tail[8];
    // Offset 5 is past the space. Only 4 bytes are left there for a buffer of 8, so a short count
    // means the end was reached and is no error.
    EXPECT_EQ(file->fill_at(5, tail).value(), 4u); // "text", to the end
    EXPECT_EQ(text_of({tail, tail + 4}), "text");
    EXPECT_EQ(text_of(file->read_rest<std::byte>().value()), " text");
}

} // namespace

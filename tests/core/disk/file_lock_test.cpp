// FileLock: a second taker waits for the first to let go and then finds the
// file the first put in place, whether it was there before, was created, or
// is reached through a link; a replace waits for a lock held elsewhere; a
// thread that holds a lock has it again at once; a device takes none.
#include "core/disk/file_lock.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/disk/replace_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::disk::FileLock;

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void put(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(core::disk::replace_file(path, std::as_bytes(std::span(text.data(), text.size()))));
}

// Long enough that the second taker is waiting before the first lets go; the
// outcome does not depend on it.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

struct TakerCase {
    const char* label;
    bool exists;      // the file is there before the first taker
    bool via_link;    // the second taker names a symbolic link to it
};

const TakerCase taker_cases[] = {
    {"existing_file", true, false},
    {"file_created_by_the_first", false, false},
    {"through_a_link", true, true},
};

class SecondTaker : public testing::TestWithParam<TakerCase> {
protected:
    test_support::TempDir dir;
};

// The first takes the lock, replaces the file (a new inode under the old
// name) and lets go; the second, asking meanwhile, reads what it wrote.
TEST_P(SecondTaker, WaitsAndReadsWhatTheFirstWrote) {
    const auto& c = GetParam();
    const fs::path file = dir / "book.xlsx";
    if (c.exists)
        put(file, "old");
    fs::path second_name = file;
    if (c.via_link) {
        second_name = dir / "link.xlsx";
        fs::create_symlink(file.filename(), second_name);
    }
    auto taken = FileLock::take(file);
    ASSERT_TRUE(taken) << taken.error().text();
    EXPECT_TRUE(taken->held());
    std::optional<FileLock> first(std::move(*taken));
    std::atomic<bool> let_go = false;
    auto second = std::async(std::launch::async, [&] {
        auto lock = FileLock::take(second_name);
        const bool waited = let_go.load();
        return std::pair{waited, lock ? contents(file) : lock.error().text()};
    });
    pause();
    put(file, "new");
    let_go = true;
    first.reset();
    const auto [waited, seen] = second.get();
    EXPECT_TRUE(waited) << "the second had the lock while the first held it";
    EXPECT_EQ(seen, "new");
}

INSTANTIATE_TEST_SUITE_P(FileLock, SecondTaker, testing::ValuesIn(taker_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// The window's save is a replace: it waits for an edit in progress.
TEST(FileLock, AReplaceWaitsForTheLockHeldElsewhere) {
    test_support::TempDir dir;
    const fs::path file = dir / "notes.txt";
    put(file, "read by the edit");
    std::atomic<bool> edited = false;
    auto taken = FileLock::take(file);
    ASSERT_TRUE(taken);
    std::optional<FileLock> lock(std::move(*taken));
    auto save = std::async(std::launch::async, [&] {
        put(file, "saved");
        return edited.load();
    });
    pause();
    put(file, "edited");
    edited = true;
    lock.reset();
    EXPECT_TRUE(save.get()) << "the save replaced the file during the edit";
    EXPECT_EQ(contents(file), "saved");
}

TEST(FileLock, TheHoldingThreadHasItAgainAndReplacesUnderIt) {
    test_support::TempDir dir;
    for (const bool exists : {true, false}) {
        const fs::path file = dir / (exists ? "there.toml" : "new.toml");
        if (exists)
            put(file, "old");
        auto outer = FileLock::take(file);
        ASSERT_TRUE(outer);
        auto inner = FileLock::take(file);
        ASSERT_TRUE(inner);
        EXPECT_FALSE(inner->held());
        put(file, "new");
        EXPECT_EQ(contents(file), "new");
    }
}

TEST(FileLock, ADeviceTakesNone) {
    auto lock = FileLock::take("/dev/null");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->held());
    auto again = FileLock::take("/dev/null");
    ASSERT_TRUE(again);
}

TEST(FileLock, AMissingFolderIsNamed) {
    test_support::TempDir dir;
    const auto lock = FileLock::take(dir / "missing" / "x.txt");
    ASSERT_FALSE(lock);
    EXPECT_NE(lock.error().text().find("x.txt"), std::string::npos) << lock.error().text();
}

} // namespace

// The writer's pieces: which file a save reaches, how the new content takes
// the old one's place, and what an output that is no regular file gets.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/disk/files.hpp"
#include "core/disk/replace_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

// Sorted because directory order is not fixed. It lists hidden entries as well, so a temporary
// left behind shows up in the comparisons.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir))
        out.push_back(entry.path().filename());
    std::ranges::sort(out);
    return out;
}

// Uses lstat, so a link is reported as itself and not as its target. The word struct is needed in
// the return type because stat is also the name of a function.
struct stat status_of(const fs::path& path) {
    struct stat s {};
    EXPECT_EQ(::lstat(path.c_str(), &s), 0) << path;
    return s;
}

TEST(SaveTarget, FollowsEveryLinkToTheFileItNames) {
    test_support::TempDir dir;
    fs::create_directory(dir / "sub");
    write_file(dir / "sub" / "real.pdf", "x");
    // A relative target is resolved from the folder the link is in, not from the working
    // directory. The chain two.pdf, one.pdf, sub/real.pdf therefore has to be walked link by link.
    fs::create_symlink("sub/real.pdf", dir / "one.pdf");
    fs::create_symlink("one.pdf", dir / "two.pdf");
    fs::create_symlink(dir / "sub" / "later.pdf", dir / "dangling.pdf");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    const struct {
        fs::path given, saved;
    } cases[] = {
        {dir / "sub" / "real.pdf", dir / "sub" / "real.pdf"},
        {dir / "one.pdf", dir / "sub/real.pdf"},
        {dir / "two.pdf", dir / "sub/real.pdf"},
        // A link to a file not made yet: the save makes it.
        {dir / "dangling.pdf", dir / "sub" / "later.pdf"},
        // A loop has no end: the save is refused where the loop is.
        {dir / "loop-a", dir / "loop-a"},
        {dir / "new.pdf", dir / "new.pdf"},
    };
    // The normalising is purely lexical and asks nothing of the disk, so it evens out spelling
    // only. A link that was not followed would still compare as different.
    for (const auto& c : cases)
        EXPECT_EQ(core::disk::save_target(c.given).lexically_normal(), c.saved.lexically_normal()) << c.given;
}

TEST(SameFile, OneFileUnderEverySpelling) {
    test_support::TempDir dir;
    write_file(dir / "a.pdf", "x");
    write_file(dir / "b.pdf", "x");
    fs::create_hard_link(dir / "a.pdf", dir / "hard.pdf");
    fs::create_symlink("a.pdf", dir / "soft.pdf");
    // Identity is what counts, not name or content: b.pdf holds the same byte as a.pdf and is
    // another file, while a missing file is not even the same as itself.
    const struct {
        fs::path first, second;
        bool same;
    } cases[] = {
        {dir / "a.pdf", dir / "a.pdf", true},
        {dir / "a.pdf", dir / "." / "a.pdf", true},
        {dir / "a.pdf", dir / "hard.pdf", true},
        {dir / "soft.pdf", dir / "a.pdf", true},
        {dir / "a.pdf", dir / "b.pdf", false},
        {dir / "a.pdf", dir / "missing.pdf", false},
        {dir / "missing.pdf", dir / "missing.pdf", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::disk::same_file(c.first, c.second), c.same) << c.first << " " << c.second;
}

// Covers the two ways new content takes its place. A file with one name is replaced by a rename;
// one with several hard links is written into, since a rename would part the names from each
// other.
TEST(PutInPlace, RenamesOverALoneFileAndRefillsAShared) {
    test_support::TempDir dir;
    write_file(dir / "lone.pdf", "old");
    write_file(dir / "t1", "new lone");
    ASSERT_TRUE(core::disk::put_in_place(dir / "t1", dir / "lone.pdf"));
    EXPECT_EQ(read_file(dir / "lone.pdf"), "new lone");

    // Longer than the new content, so a refill that did not cut the file to its new length would
    // leave an old tail behind.
    write_file(dir / "shared.pdf", "old bytes, longer than the new ones");
    fs::create_hard_link(dir / "shared.pdf", dir / "other.pdf");
    // Noted before the replace: an unchanged inode and a link count of 2 afterwards show that the
    // file was filled anew and not exchanged.
    const auto inode = status_of(dir / "shared.pdf").st_ino;
    write_file(dir / "t2", "new");
    ASSERT_TRUE(core::disk::put_in_place(dir / "t2", dir / "shared.pdf"));
    EXPECT_EQ(read_file(dir / "other.pdf"), "new");
    EXPECT_EQ(status_of(dir / "shared.pdf").st_ino, inode);
    EXPECT_EQ(status_of(dir / "shared.pdf").st_nlink, 2u);

    write_file(dir / "t3", "x");
    // A file cannot be renamed over a folder, which gives a failure that does not depend on
    // rights.
    fs::create_directories(dir / "folder" / "inside");
    auto refused = core::disk::put_in_place(dir / "t3", dir / "folder");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().as_io()->path, dir / "folder");
    // t1 and t2 are gone after their successes, but t3 is still there: on failure the source file
    // is left for the caller to deal with.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"folder", "lone.pdf", "other.pdf", "shared.pdf", "t3"}));
}

// A null device of our own: a bug here must never replace the system's.
bool make_null_device(const fs::path& path) { return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; }

TEST(OutputFile, StreamsAndCommitsOrLeavesNothing) {
    test_support::TempDir dir;
    write_file(dir / "o.pdf", "old");
    // A mode set on purpose, so that the check after the commit can tell whether the new file took
    // over the old one's rights.
    ASSERT_EQ(::chmod((dir / "o.pdf").c_str(), 0600), 0);
    {
        auto out = core::disk::OutputFile::open(dir / "o.pdf");
        ASSERT_TRUE(out);
        std::string big(200000, 'b');
        ASSERT_TRUE(out->write("a"));
        ASSERT_TRUE(out->write(bytes_of(big)));
        // Before the commit, readers of the name still get the old content. The second entry in
        // the folder is the temporary that collects the new one.
        EXPECT_EQ(read_file(dir / "o.pdf"), "old");
        EXPECT_EQ(names_in(dir.path()).size(), 2u);
        // Dropped uncommitted.
    }
    // Leaving the block destroyed the writer, and that alone must remove its temporary.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"o.pdf"});
    EXPECT_EQ(read_file(dir / "o.pdf"), "old");

    auto out = core::disk::OutputFile::open(dir / "o.pdf");
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->write("new "));
    ASSERT_TRUE(out->write("content"));
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(read_file(dir / "o.pdf"), "new content");
    // The mask drops the file type bits and keeps the permissions with the set-id and sticky bits.
    EXPECT_EQ(status_of(dir / "o.pdf").st_mode & 07777, 0600u);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"o.pdf"});
}

TEST(OutputFile, LinksStayLinks) {
    test_support::TempDir dir;
    write_file(dir / "real.pdf", "old");
    fs::create_symlink("real.pdf", dir / "soft.pdf");
    fs::create_hard_link(dir / "real.pdf", dir / "hard.pdf");
    // The name given is a link, and its target has two hard links. The save has to go through the
    // first and keep the second, so the text must turn up under hard.pdf as well.
    ASSERT_TRUE(core::disk::replace_file(dir / "soft.pdf", bytes_of("via soft")));
    EXPECT_TRUE(fs::is_symlink(dir / "soft.pdf"));
    EXPECT_EQ(read_file(dir / "hard.pdf"), "via soft");
    ASSERT_TRUE(core::disk::replace_file(dir / "hard.pdf", bytes_of("via hard")));
    EXPECT_EQ(read_file(dir / "real.pdf"), "via hard");
    EXPECT_EQ(fs::hard_link_count(dir / "real.pdf"), 2u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"hard.pdf", "real.pdf", "soft.pdf"}));
}

TEST(OutputFile, ADeviceIsWrittenIntoAndItsErrorsFail) {
    test_support::TempDir dir;
    // Making a device node usually takes privileges, so the test is skipped where the system
    // refuses.
    if (!make_null_device(dir / "nul"))
        GTEST_SKIP() << "mknod is not allowed here";
    ASSERT_TRUE(core::disk::replace_file(dir / "nul", bytes_of("gone")));
    // Still a character device: a temporary renamed over it would have left a regular file here.
    EXPECT_TRUE(S_ISCHR(status_of(dir / "nul").st_mode));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"nul"});

    // On Linux this is the device whose writes all fail for want of space, so the error comes from
    // the writing and not from the open.
    ASSERT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
    auto full = core::disk::replace_file(dir / "full", bytes_of("no room"));
    ASSERT_FALSE(full);
    ASSERT_NE(full.error().as_io(), nullptr);
    EXPECT_EQ(full.error().as_io()->path, dir / "full");
    EXPECT_EQ(full.error().as_io()->source, std::errc::no_space_on_device);
    EXPECT_TRUE(S_ISCHR(status_of(dir / "full").st_mode));

    // A pipe nobody reads fails at once rather than waiting.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // Opening a pipe for writing normally waits for a reader. The failure therefore has to come
    // from the open itself, before any content is handed over.
    auto unread = core::disk::OutputFile::open(dir / "pipe");
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.error().as_io()->path, dir / "pipe");
    EXPECT_EQ(unread.error().text(), "io error at " + (dir / "pipe").string() + ": nobody reads the pipe");
}

TEST(OutputFile, TwoWritersEachLeaveAWholeFile) {
    test_support::TempDir dir;
    // Each text repeats one digit, so a mixture of the two or a shortened file equals neither.
    // Which writer wins is left open.
    const std::string first(300000, '1'), second(300000, '2');
    for (int round = 0; round < 20; ++round) {
        std::thread a([&] { EXPECT_TRUE(core::disk::replace_file(dir / "o.pdf", bytes_of(first))); });
        std::thread b([&] { EXPECT_TRUE(core::disk::replace_file(dir / "o.pdf", bytes_of(second))); });
        a.join();
        b.join();
        const auto now = read_file(dir / "o.pdf");
        EXPECT_TRUE(now == first || now == second) << "round " << round;
    }
    // One entry after 20 rounds of two writers: no temporary was left, and neither writer tripped
    // over the other's.
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"o.pdf"});
}

TEST(OutputFile, AFullDiskKeepsTheOldFile) {
    test_support::TempDir dir;
    fs::create_directory(dir / "full");
    if (::mount("tmpfs", (dir / "full").c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Declared after the folder and so destroyed before it: the mount is gone when the folder is
    // removed, also when an assertion leaves the test early. MNT_DETACH lets the unmount go
    // through even if something in it is still open.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir / "full"};
    // The file system holds 262144 bytes. The old 100000 and the new 200000 do not fit together,
    // so the write runs out of space while the old content is still needed.
    const std::string old(100000, 'o'), larger(200000, 'n');
    write_file(dir / "full" / "o.pdf", old);
    fs::create_hard_link(dir / "full" / "o.pdf", dir / "full" / "link.pdf");
    // The first name is an existing file with two links, the second does not exist yet. In both
    // cases the error names the file asked for, not a temporary.
    for (const char* name : {"o.pdf", "new.pdf"}) {
        auto written = core::disk::replace_file(dir / "full" / name, bytes_of(larger));
        ASSERT_FALSE(written) << name;
        EXPECT_EQ(written.error().as_io()->path, dir / "full" / name);
        EXPECT_EQ(written.error().as_io()->source, std::errc::no_space_on_device);
    }
    EXPECT_EQ(read_file(dir / "full" / "o.pdf"), old);
    // new.pdf is missing from the list, so a failed save does not leave an empty or partial file
    // under a new name.
    EXPECT_EQ(names_in(dir / "full"), (std::vector<std::string>{"link.pdf", "o.pdf"}));
    // The new content fits beside the old, but not twice: the shared file is refilled only when it fits.
    const std::string fits(60000, 'f');
    ASSERT_TRUE(core::disk::replace_file(dir / "full" / "link.pdf", bytes_of(fits)));
    // Written under one name and read under the other, which shows that the shared file itself got
    // the new content.
    EXPECT_EQ(read_file(dir / "full" / "o.pdf"), fits);
}

} // namespace

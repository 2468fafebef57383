/*
 * Writes through replace_file and sweeps with remove_stale_temporaries in a temporary folder made
 * new for each test, then inspects what is left on disk. Contents and permission bits are read
 * back from the target, and the sorted listing of the whole folder is compared, so a leftover
 * sibling shows up whatever it is called.
 */
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/disk/replace_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The span only views the text, so the text must outlive the call; the literals used here do. The
// terminating zero is not part of it: "first" gives five bytes and "" gives none.
std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits: a regular
// file's 0100640 becomes 0640. If stat fails, the failure is recorded and the zeroed struct yields
// 0.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat s {};
    EXPECT_EQ(::stat(path.c_str(), &s), 0) << path;
    return s.st_mode & 07777;
}

// Directory iteration has no set order, so the names are sorted before they can be compared with a
// fixed list.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) out.push_back(entry.path().filename());
    std::ranges::sort(out);
    return out;
}

TEST(ReplaceFile, NewAndExistingTargets) {
    test_support::TempDir dir;
    // A new file gets what any freshly created file would.
    std::ofstream(dir / "reference") << "";
    ASSERT_TRUE(core::disk::replace_file(dir / "new.pptx", bytes_of("first")));
    EXPECT_EQ(test_support::read_file(dir / "new.pptx"), "first");
    // The umask decides the mode of a new file, so it is compared with a reference file rather
    // than a number. With umask 022 both are 0644.
    EXPECT_EQ(mode_of(dir / "new.pptx"), mode_of(dir / "reference"));

    // The old text is longer than the new, so a write that did not cut the file would leave a tail
    // behind "new".
    test_support::write_file(dir / "kept.xlsx", "old bytes, longer than the new ones");
    ASSERT_EQ(::chmod((dir / "kept.xlsx").c_str(), 0640), 0);
    ASSERT_TRUE(core::disk::replace_file(dir / "kept.xlsx", bytes_of("new")));
    EXPECT_EQ(test_support::read_file(dir / "kept.xlsx"), "new");
    EXPECT_EQ(mode_of(dir / "kept.xlsx"), 0640U);

    ASSERT_TRUE(core::disk::replace_file(dir / "empty", bytes_of("")));
    EXPECT_EQ(test_support::read_file(dir / "empty"), "");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"empty", "kept.xlsx", "new.pptx", "reference"}));
}

TEST(ReplaceFile, FailuresLeaveTheTargetAndNoSibling) {
    test_support::TempDir dir;
    // rename(2) cannot put a file over a folder that holds something.
    test_support::write_file(dir / "deck.pptx" / "inside", "x");
    auto over_folder = core::disk::replace_file(dir / "deck.pptx", bytes_of("new"));
    ASSERT_FALSE(over_folder);
    ASSERT_NE(over_folder.error().as_io(), nullptr);
    // The error has to carry the target's own path, not that of a temporary sibling.
    EXPECT_EQ(over_folder.error().as_io()->path, dir / "deck.pptx");
    EXPECT_EQ(test_support::read_file(dir / "deck.pptx" / "inside"), "x");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"deck.pptx"}));

    auto no_folder = core::disk::replace_file(dir / "absent" / "deck.pptx", bytes_of("new"));
    ASSERT_FALSE(no_folder);
    ASSERT_NE(no_folder.error().as_io(), nullptr);
    EXPECT_EQ(no_folder.error().as_io()->path, dir / "absent" / "deck.pptx");
}

} // namespace

namespace {

TEST(RemoveStaleTemporaries, TakesOnlyOldSiblingsOfTheWritersOwnNames) {
    test_support::TempDir dir;
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // The stream is a temporary and closes at the end of its statement. The time is set after
    // that, since a later flush would make the file look new again.
    auto make = [&](const std::string& name, bool aged) {
        std::ofstream(dir / name) << "x";
        if (aged)
            std::filesystem::last_write_time(dir / name, old);
    };
    // Two shapes count: ".tmp" with six letters or digits, and a name followed by ".tmp-" and
    // digits. The next list misses them narrowly: ".tmpAb3x" has four characters, ".tmp-12" has no
    // name in front, "a.tmp-12x" ends in a letter.
    for (const char* name : {".tmpAb3xY9", "settings.toml.tmp-4242", "ui_state.toml.tmp-7"})
        make(name, true);
    // Not ours, or still being written.
    for (const char* name : {"settings.toml", ".tmpAb3x", ".tmp-12", "a.tmp-12x", "notes.tmp", ".tmp_b3xY9"})
        make(name, true);
    make(".tmpZZZZZZ", false);
    std::filesystem::create_directory(dir / ".tmpFolder");
    // The link's name fits and the file it points to is an hour old, yet both must stay.
    std::filesystem::create_symlink(dir / "settings.toml", dir / "x.toml.tmp-1");

    // The cutoff lies between the aged files (one hour) and the fresh one. Twelve entries were
    // made and three go, so nine remain.
    EXPECT_EQ(core::disk::remove_stale_temporaries(dir.path(), std::filesystem::file_time_type::clock::now() -
                                                            std::chrono::minutes(1)),
              3u);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{".tmp-12", ".tmpAb3x", ".tmpFolder", ".tmpZZZZZZ",
                                                        ".tmp_b3xY9", "a.tmp-12x", "notes.tmp", "settings.toml",
                                                        "x.toml.tmp-1"}));
    EXPECT_EQ(core::disk::remove_stale_temporaries(dir / "missing", {}), 0u);
}

} // namespace

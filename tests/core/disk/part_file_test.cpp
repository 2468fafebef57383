// The writer every download and cache shares: a file is made under
// "<target>.part" and renamed into place whole, so the target is the old file
// or the whole new one, and a writer that fails leaves no part behind.
#include "core/disk/part_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::disk::part_path;
using core::disk::write_through_part;
using test_support::read_file;
using test_support::write_file;

bool exists_as_anything(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// Writes half the new bytes, lets the case look at the disk, writes the rest.
core::Result<void> fill_in_two(const fs::path& part, const std::function<void()>& midway) {
    write_file(part, "new ");
    midway();
    write_file(part, "new bytes");
    return {};
}

struct WriterCase {
    const char* label;
    const char* before;         // the target's bytes, or none
    bool stale_part;            // a cut part of an earlier writer stands at the part's name
    bool part_is_link;          // a link to a file elsewhere stands there instead
    bool fill_fails;            // the writer fails after writing some bytes
    bool target_is_folder;      // the rename into place fails
    bool written;
};

const WriterCase writer_cases[] = {
    {"new_file", nullptr, false, false, false, false, true},
    {"replaces_a_file", "old bytes", false, false, false, false, true},
    {"over_a_cut_earlier_part", "old bytes", true, false, false, false, true},
    {"not_through_a_planted_link", "old bytes", false, true, false, false, true},
    {"failed_fill_of_a_new_file", nullptr, false, false, true, false, false},
    {"failed_fill_keeps_the_old_file", "old bytes", true, false, true, false, false},
    {"failed_rename", nullptr, false, false, false, true, false},
};

class PartWriter : public testing::TestWithParam<WriterCase> {};

TEST_P(PartWriter, ShowsNoPartialFileAndLeavesNoPart) {
    const WriterCase& c = GetParam();
    test_support::TempDir dir;
    const fs::path target = dir / "model.bin";
    const fs::path part = part_path(target);
    const fs::path elsewhere = dir / "elsewhere.bin";
    if (c.before)
        write_file(target, c.before);
    if (c.target_is_folder)
        write_file(target / "inside", "kept");
    if (c.stale_part)
        write_file(part, "cut earl");
    if (c.part_is_link) {
        write_file(elsewhere, "not ours");
        fs::create_symlink(elsewhere, part);
    }
    bool looked = false;
    auto written = write_through_part(target, [&](const fs::path& given) -> core::Result<void> {
        EXPECT_EQ(given, part);
        EXPECT_FALSE(exists_as_anything(given)) << "the writer starts on an empty name";
        TRY(fill_in_two(given, [&] {
            looked = true;
            if (c.target_is_folder) {
                EXPECT_TRUE(fs::is_directory(target));
            } else {
                EXPECT_EQ(c.before ? read_file(target) : "", c.before ? c.before : "")
                    << "the target never holds a partial file";
            }
            EXPECT_EQ(exists_as_anything(target), c.before != nullptr || c.target_is_folder);
        }));
        if (c.fill_fails)
            return core::fail(core::CoreError::cancelled());
        return {};
    });
    EXPECT_TRUE(looked);
    EXPECT_EQ(written.has_value(), c.written);
    EXPECT_FALSE(exists_as_anything(part)) << "no part is left behind";
    if (c.written) {
        EXPECT_EQ(read_file(target), "new bytes");
    } else if (c.target_is_folder) {
        EXPECT_EQ(read_file(target / "inside"), "kept");
    } else {
        EXPECT_EQ(exists_as_anything(target) ? read_file(target) : "", c.before ? c.before : "");
    }
    if (c.target_is_folder) {
        ASSERT_FALSE(written.has_value());
        EXPECT_NE(written.error().text().find("model.bin"), std::string::npos) << written.error().text();
    }
    if (c.part_is_link) {
        EXPECT_EQ(read_file(elsewhere), "not ours");
    }
}

INSTANTIATE_TEST_SUITE_P(PartFile, PartWriter, testing::ValuesIn(writer_cases),
                         [](const auto& info) { return std::string(info.param.label); });

// A resumed download: only a part of its own is resumed or written into.
TEST(PartFile, ResumesOnlyARegularPartAndNeverWritesThroughALink) {
    test_support::TempDir dir;
    const fs::path part = dir / "a.part";
    EXPECT_EQ(core::disk::part_left(part), 0u) << "none yet";
    write_file(part, "12345");
    EXPECT_EQ(core::disk::part_left(part), 5u);

    write_file(dir / "elsewhere", "not ours");
    fs::remove(part);
    fs::create_symlink(dir / "elsewhere", part);
    EXPECT_FALSE(core::disk::open_part(part, true)) << "opened through a link";
    EXPECT_EQ(core::disk::part_left(part), 0u);
    EXPECT_FALSE(exists_as_anything(part)) << "the link goes";
    EXPECT_EQ(read_file(dir / "elsewhere"), "not ours");

    fs::create_directories(part / "inside");
    EXPECT_EQ(core::disk::part_left(part), 0u);
    EXPECT_FALSE(exists_as_anything(part)) << "the folder goes";

    write_file(part, "12345");
    {
        auto opened = core::disk::open_part(part, true);
        ASSERT_TRUE(opened) << opened.error().text();
        ASSERT_EQ(::write(opened->get(), "678", 3), 3);
    }
    EXPECT_EQ(read_file(part), "12345678");
    {
        auto opened = core::disk::open_part(part, false);
        ASSERT_TRUE(opened) << opened.error().text();
    }
    EXPECT_EQ(read_file(part), "") << "a fresh start empties the part";

    write_file(part, "whole");
    ASSERT_TRUE(core::disk::commit_part(part, dir / "a"));
    EXPECT_EQ(read_file(dir / "a"), "whole");
    EXPECT_FALSE(exists_as_anything(part));
}

} // namespace

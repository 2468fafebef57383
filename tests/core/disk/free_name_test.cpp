// Free names: the first candidate that can be created is taken, a name that
// is there (a dangling link too) moves on, another failure is named; a
// written file under a free name is whole, and a failed write gives the
// name back and leaves no temporary.
#include "core/disk/free_name.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using core::disk::Claim;

// A directory is listed in no fixed order, so the names are sorted to be comparable with a literal
// list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One row: the entries present beforehand, the name asked for, and the name that must come back.
struct ClaimCase {
    const char* label;
    const char* wanted;
    std::vector<const char*> there; // files made first
    Claim claim;
    const char* got;
};

// Numbering starts at 2, since the plain name counts as the first candidate. With "a.pdf" and "a
// (2).pdf" present, the next one tried is "a (3).pdf". Only the last extension stays behind the
// number, so "archive.tar.gz" gives "archive.tar (2).gz".
const ClaimCase claim_cases[] = {
    {"free", "a.pdf", {}, Claim::File, "a.pdf"},
    {"numbered_before_the_extension", "a.pdf", {"a.pdf", "a (2).pdf"}, Claim::File, "a (3).pdf"},
    {"last_extension_only", "archive.tar.gz", {"archive.tar.gz"}, Claim::File, "archive.tar (2).gz"},
    {"folder", "pages", {"pages"}, Claim::Folder, "pages (2)"},
    {"no_extension", "scan", {"scan"}, Claim::File, "scan (2)"},
};

class ClaimFreeName : public testing::TestWithParam<ClaimCase> {};

TEST_P(ClaimFreeName, TakesTheFirstNameThatCanBeCreated) {
    const auto& c = GetParam();
    test_support::TempDir dir;
    // These are plain files even in the folder case: an entry of any kind blocks the name.
    for (const char* name : c.there)
        std::ofstream(dir / name) << "x";
    const auto claimed = core::disk::claim_free_name(dir / c.wanted, c.claim);
    ASSERT_TRUE(claimed) << claimed.error().text();
    EXPECT_EQ(*claimed, dir / c.got);
    EXPECT_TRUE(c.claim == Claim::Folder ? fs::is_directory(*claimed) : fs::is_regular_file(*claimed));
}

INSTANTIATE_TEST_SUITE_P(FreeName, ClaimFreeName, testing::ValuesIn(claim_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FreeName, ADanglingLinkIsTakenAndAMissingFolderNamed) {
    test_support::TempDir dir;
    // The link's target does not exist, so a test for existence that follows links would call the
    // name free. The entry itself is there, and nothing may be created through it at "nowhere".
    fs::create_symlink(dir / "nowhere", dir / "link.txt");
    EXPECT_EQ(core::disk::claim_free_name(dir / "link.txt").value(), dir / "link (2).txt");
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    const auto missing = core::disk::claim_free_name(dir / "missing" / "x.txt");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().text().find("x.txt"), std::string::npos) << missing.error().text();
}

TEST(FreeName, EveryCandidateTakenIsAnError) {
    test_support::TempDir dir;
    // Makes the candidates from a number, counted from 1. With 1 to 3 on disk, a bound of 3 runs
    // out, while a bound of 4 reaches "R (s 4)", so the bound itself is still tried.
    const auto name_for = [&](unsigned n) { return dir / ("R (s " + std::to_string(n) + ")"); };
    for (unsigned n = 1; n <= 3; ++n)
        std::ofstream(name_for(n)) << "x";
    EXPECT_FALSE(core::disk::claim_free_name(name_for, 3));
    EXPECT_EQ(core::disk::claim_free_name(name_for, 4).value(), name_for(4));
}

TEST(FreeName, AFailedWriteGivesTheNameBack) {
    test_support::TempDir dir;
    const std::string text(4096, 'x');
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    EXPECT_EQ(core::disk::write_free_name(dir / "copy.txt", bytes).value(), dir / "copy.txt");
    EXPECT_EQ(fs::file_size(dir / "copy.txt"), text.size());
    // Past the size a process may write, every write fails.
    rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error the code can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, as an unprivileged process could not raise a lowered hard
    // limit again. 1024 is less than the 4096 bytes to be written.
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // "copy.txt" is taken by the first write, so this call needs another name. The single entry
    // expected at the end shows that neither that name nor a temporary is left.
    const auto failed = core::disk::write_free_name(dir / "copy.txt", bytes);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The limit and the handler hold for the whole process, so both are put back before any check
    // can report or leave the test.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(failed);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"copy.txt"});
}

} // namespace

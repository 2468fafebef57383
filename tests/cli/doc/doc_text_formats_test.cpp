// The doc commands over plain text, RTF and RTFD bundles, as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

TEST(CliDocTextFormats, TextConvertsToRtfAndBackUnchanged) {
    test_support::TempDir dir("ravilo-cli-text-");
    // "Привет\r\nмир\r\n" in windows-1251.
    std::string original = "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xEC\xE8\xF0\r\n";
    test_support::write_file(dir / "in.txt", original);
    auto dump = test_support::run_cli("doc dump '" + (dir / "in.txt").string() + "'");
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_NE(dump.out.find("paragraph [normal] \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"), std::string::npos)
        << dump.out;
    ASSERT_EQ(test_support::run_cli("doc convert '" + (dir / "in.txt").string() + "' '" + (dir / "same.txt").string() + "'").status, 0);
    EXPECT_EQ(test_support::read_file(dir / "same.txt"), original);

    ASSERT_EQ(test_support::run_cli("doc convert '" + (dir / "in.txt").string() + "' '" + (dir / "out.rtf").string() + "'").status, 0);
    EXPECT_TRUE(test_support::read_file(dir / "out.rtf").starts_with("{\\rtf1\\ansi"));
    auto rtf_dump = test_support::run_cli("doc dump '" + (dir / "out.rtf").string() + "'");
    ASSERT_EQ(rtf_dump.status, 0);
    EXPECT_NE(rtf_dump.out.find("\xD0\xBC\xD0\xB8\xD1\x80"), std::string::npos) << rtf_dump.out;
}

TEST(CliDocTextFormats, RtfdFolderDumps) {
    test_support::TempDir dir("ravilo-cli-rtfd-");
    test_support::write_file(dir / "note.rtfd" / "TXT.rtf", "{\\rtf1 {\\b bold} words\\par}");
    auto dump = test_support::run_cli("doc dump '" + (dir / "note.rtfd").string() + "'");
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_NE(dump.out.find("bold words"), std::string::npos) << dump.out;
    auto refused = test_support::run_cli("doc convert '" + (dir / "note.rtfd").string() + "' '" +
                                         (dir / "copy.rtfd").string() + "'");
    EXPECT_NE(refused.status, 0);
}

TEST(CliDocTextFormats, HostileRtfFailsOrReadsWithoutCrashing) {
    test_support::TempDir dir("ravilo-cli-hostile-");
    test_support::write_file(dir / "deep.rtf", "{\\rtf1 " + std::string(100000, '{') + "x");
    auto deep = test_support::run_cli("doc dump '" + (dir / "deep.rtf").string() + "'");
    EXPECT_EQ(deep.status, 0) << deep.out;
    test_support::write_file(dir / "fake.rtf", "not rtf at all");
    auto fake = test_support::run_cli("doc dump '" + (dir / "fake.rtf").string() + "'");
    EXPECT_NE(fake.status, 0);
}

} // namespace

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

// A Markdown file or a page converted into its own format is the file as it
// was, with no warning, though this program would write each of its blocks otherwise.
TEST(CliDocTextFormats, MarkdownAndHtmlConvertToThemselvesUnchanged) {
    test_support::TempDir dir("ravilo-cli-keep-");
    const std::pair<const char*, std::string> files[] = {
        {"in.md", "\xEF\xBB\xBF#### Four\r\n\r\n1.  one\r\n2.  two\r\n\r\nSee [it](a.md \"Title\") (Lv 1).\r\n"},
        {"in.html", "<!DOCTYPE html>\n<html>\n<head><title>T</title><style>p {}</style></head>\n<body>\n"
                    "  <h4>Four</h4>\n  <ul><li>one</li></ul>\n</body>\n</html>\n"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        test_support::write_file(dir / name, text);
        const std::string out = "same-" + std::string(name);
        auto run = test_support::run_cli("doc convert '" + (dir / name).string() + "' '" + (dir / out).string() + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
        EXPECT_EQ(test_support::read_file(dir / out), text);
    }
    // Another format writes the link's title nowhere, and says so.
    auto other = test_support::run_cli("doc convert '" + (dir / "in.md").string() + "' '" + (dir / "out.html").string() + "'");
    ASSERT_EQ(other.status, 0) << other.out;
    EXPECT_NE(other.out.find("warning:"), std::string::npos) << other.out;
}

// A chapter of curly quotes with three bytes that are no UTF-8 on line 23 is
// read as UTF-8: its quotes arrive whole, the three bytes become U+FFFD and
// one warning says how many and where; in its own format it is the file again.
TEST(CliDocTextFormats, Utf8ButForAFewBytesStaysUtf8) {
    test_support::TempDir dir("ravilo-cli-stray-");
    std::string chapter;
    for (int paragraph = 1; paragraph <= 20; ++paragraph) // a paragraph and an empty line each
        chapter += paragraph == 12 ? std::string("Paragraph 12: bad \xFF bytes \xFE here \xC3 too.\n\n")
                                   : "Paragraph " + std::to_string(paragraph) + ": it\xE2\x80\x99s a \xE2\x80\x9Cquoted\xE2\x80\x9D word.\n\n";
    for (const char* name : {"chapter.md", "chapter.txt"}) {
        SCOPED_TRACE(name);
        const std::string in = (dir / name).string();
        test_support::write_file(in, chapter);
        const std::string html = (dir / (std::string(name) + ".html")).string();
        auto run = test_support::run_cli("doc convert '" + in + "' '" + html + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_NE(run.out.find("warning: 3 invalid byte sequences are replaced with U+FFFD, the first on line 23\n"), std::string::npos)
            << run.out;
        const std::string page = test_support::read_file(html);
        EXPECT_NE(page.find("it\xE2\x80\x99s a \xE2\x80\x9Cquoted\xE2\x80\x9D word."), std::string::npos) << page;
        EXPECT_EQ(page.find("\xC3\xA2\xE2\x82\xAC"), std::string::npos) << page; // no "â€"
        EXPECT_NE(page.find("bad \xEF\xBF\xBD bytes \xEF\xBF\xBD here \xEF\xBF\xBD too."), std::string::npos) << page;
        const std::string same = (dir / (std::string("same-") + name)).string();
        run = test_support::run_cli("doc convert '" + in + "' '" + same + "'");
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
        EXPECT_EQ(test_support::read_file(same), chapter);
    }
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
    test_support::write_file(dir / "deep.rtf", "{\\rtf1 " + std::string(100000, '{') + "x" + std::string(100001, '}'));
    auto deep = test_support::run_cli("doc dump '" + (dir / "deep.rtf").string() + "'");
    EXPECT_EQ(deep.status, 0) << deep.out;
    // Never closed, it is a file cut short: refused by name, not passed off as whole.
    test_support::write_file(dir / "open.rtf", "{\\rtf1 " + std::string(100000, '{') + "x");
    auto open = test_support::run_cli("doc dump '" + (dir / "open.rtf").string() + "'");
    EXPECT_EQ(open.status, 1) << open.out;
    EXPECT_NE(open.out.find("open.rtf: the file is cut short"), std::string::npos) << open.out;
    test_support::write_file(dir / "fake.rtf", "not rtf at all");
    auto fake = test_support::run_cli("doc dump '" + (dir / "fake.rtf").string() + "'");
    EXPECT_NE(fake.status, 0);
}

// A Markdown file converted to DOCX says what DOCX cannot hold, one line a kind, and succeeds.
TEST(CliDocTextFormats, MarkdownConversionNamesWhatItDrops) {
    test_support::TempDir dir("ravilo-cli-md-");
    test_support::write_file(dir / "readme.md",
                             "# Tool\n\n#### Deep\n\nSee [a](http://a \"A\") and [b](http://b 'B').\n\n```sh\nmake\n```\n");
    auto run = test_support::run_cli("doc convert '" + (dir / "readme.md").string() + "' '" + (dir / "readme.docx").string() + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    for (std::string_view line : {"warning: 2 link titles are dropped", "warning: a heading of level 4 to 6 becomes level 3",
                                  "warning: a code block's language is dropped"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    auto same = test_support::run_cli("doc convert '" + (dir / "readme.md").string() + "' '" + (dir / "copy.md").string() + "'");
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out.find("warning"), std::string::npos) << same.out;
    EXPECT_EQ(test_support::read_file(dir / "copy.md"), test_support::read_file(dir / "readme.md"));
}

} // namespace

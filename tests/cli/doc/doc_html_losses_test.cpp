// A page converted with `doc convert`: each kind of thing the conversion
// leaves out is named on one warning line, and the conversion still succeeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/cli.hpp"

namespace {

namespace fs = std::filesystem;

// One page carries four kinds of loss, and every target format must report the same four lines.
// The test fails if a format gains support for one of them, so the list then has to be split by
// format.
TEST(CliDocConvertHtml, WarnsOfEachKindLeftOut) {
    std::random_device device;
    auto dir = fs::temp_directory_path() / ("ravilo-cli-html-losses-" + std::to_string(device()));
    fs::create_directories(dir);
    // Both heading ids fall under a single line with a count of 2, while the other kinds occur
    // once and are worded in the singular. The list item with two paragraphs is no loss and has no
    // line of its own.
    std::ofstream(dir / "in.html") << "<html><head><title>Elsewhere</title><script>go()</script></head><body>"
                                      "<h2 id=\"a\">A</h2><h2 id=\"b\">B</h2><dl><dt>t</dt><dd>d</dd></dl>"
                                      "<ol><li><p>one</p><p>more</p></li><li>two</li></ol></body></html>";
    for (const char* out : {"out.docx", "out.odt", "out.rtf", "out.md"}) {
        // Paths are put in single quotes because the command line goes through a shell.
        auto run = test_support::run_cli("doc convert '" + (dir / "in.html").string() + "' '" + (dir / out).string() + "'");
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(fs::exists(dir / out));
        for (const char* line : {"warning: 2 anchors that links can point to are dropped\n",
                                 "warning: a definition list becomes plain paragraphs\n", "warning: a script is dropped\n",
                                 "warning: the page's title is dropped\n"})
            EXPECT_NE(run.out.find(line), std::string::npos) << out << "\n" << run.out;
        EXPECT_EQ(run.out.find("some of the source"), std::string::npos) << run.out;
    }
    // A page of what the model holds converts without a word.
    std::ofstream(dir / "plain.html") << "<h1>T</h1><ol><li><p>one</p><p>more</p></li><li>two</li></ol>"
                                         "<blockquote><p>a</p><p>b</p></blockquote>";
    // This source has no html, head or body element, and that alone must not cause a warning.
    auto run = test_support::run_cli("doc convert '" + (dir / "plain.html").string() + "' '" + (dir / "p.docx").string() + "'");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
    fs::remove_all(dir);
}

} // namespace

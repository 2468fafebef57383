// Nested lists of other makers, each naming its own list style: an unedited
// save keeps every list's style, and the kinds the model reads are the ones
// LibreOffice shows.
#include <gtest/gtest.h>

#include <regex>

#include "core/package/zip_package.hpp"
#include "tests/core/odt/odt_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::odt {
namespace {

using odt_fixture::bytes_of;
using odt_fixture::text_of;

// The text:style-name of every text:list in document order, "" for none.
std::vector<std::string> list_styles(const std::string& odt) {
    auto content = package::Package::open(odt).value().read("content.xml").value().value();
    std::vector<std::string> out;
    // After the name only a space or the closing bracket may follow, so text:list-item and
    // text:list-style are not taken for lists.
    static const std::regex list(R"(<text:list(\s[^>]*)?>)");
    // The backslash before the last quote is needed: a bare quote right after the bracket would
    // end the raw string. In the pattern it still matches a plain quote.
    static const std::regex style(R"(text:style-name="([^"]*)\")");
    for (std::sregex_iterator it(content.begin(), content.end(), list), end; it != end; ++it) {
        std::smatch name;
        // The match keeps pointers into this string, so it must be a named variable that outlives
        // the use of name[1].
        auto tag = it->str();
        out.push_back(std::regex_search(tag, name, style) ? name[1].str() : "");
    }
    return out;
}

// One source text and what the model should read from it. The name becomes the stem of every file
// made for the case, so it must be unique.
struct Case {
    const char* name;
    const char* maker;  // "pandoc" from Markdown, "soffice" from HTML
    const char* source;
    std::vector<std::pair<ListKind, std::uint8_t>> items;  // kind and level of each list paragraph
};

// The items are in document order with levels from 0. Coming back from an inner list matters as
// much as going in: in three_levels the kinds run bullet, numbered, bullet, numbered, bullet at
// levels 0, 1, 2, 1, 0, so an inner list's kind must not stick to the outer one.
const Case cases[] = {
    {"numbered_in_bullet", "pandoc", "- outer\n    1. inner a\n    2. inner b\n- outer 2\n",
     {{ListKind::Bullet, 0}, {ListKind::Numbered, 1}, {ListKind::Numbered, 1}, {ListKind::Bullet, 0}}},
    {"bullet_in_numbered", "pandoc", "1. outer\n    - inner a\n    - inner b\n2. outer 2\n",
     {{ListKind::Numbered, 0}, {ListKind::Bullet, 1}, {ListKind::Bullet, 1}, {ListKind::Numbered, 0}}},
    {"three_levels", "pandoc", "- one\n    1. two\n        - three\n    2. two b\n- one b\n",
     {{ListKind::Bullet, 0}, {ListKind::Numbered, 1}, {ListKind::Bullet, 2}, {ListKind::Numbered, 1}, {ListKind::Bullet, 0}}},
    {"lo_numbered_in_bullet", "soffice", "<ul><li>outer<ol><li>inner a</li><li>inner b</li></ol></li><li>outer 2</li></ul>",
     {{ListKind::Bullet, 0}, {ListKind::Numbered, 1}, {ListKind::Numbered, 1}, {ListKind::Bullet, 0}}},
    {"lo_three_levels", "soffice", "<ol><li>one<ul><li>two<ol><li>three</li></ol></li></ul></li><li>one b</li></ol>",
     {{ListKind::Numbered, 0}, {ListKind::Bullet, 1}, {ListKind::Numbered, 2}, {ListKind::Numbered, 0}}},
};

// Makes all sources first, then reads and saves each, and last lets LibreOffice export sources and
// saved copies together, so that it starts only once for the comparison.
TEST(OdtNestedLists, UneditedSaveKeepsEachListsStyleAndLibreOfficeShowsTheSameLabels) {
    test_support::TempDir dir("ravilo-odt-nested-");
    auto run = [&](const std::string& command) { return test_support::run_in(dir.path(), command + " >/dev/null 2>&1"); };
    std::string sources, outputs;
    for (const auto& c : cases) {
        std::string stem = c.name;
        if (std::string_view(c.maker) == "pandoc") {
            test_support::write_file(dir.path() / (stem + ".md"), c.source);
            ASSERT_EQ(run("pandoc " + stem + ".md -o " + stem + ".odt"), 0) << stem;
        } else {
            // The cases hold only the list itself, so it is wrapped into a whole page for
            // LibreOffice.
            test_support::write_file(dir.path() / (stem + ".html"), std::string("<html><body>") + c.source + "</body></html>");
            ASSERT_EQ(run(test_support::soffice(dir.path()) + " --convert-to odt " + stem + ".html"), 0) << stem;
        }
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string stem = c.name;
        auto source = test_support::read_file(dir.path() / (stem + ".odt"));
        ASSERT_FALSE(source.empty());
        auto document = read(bytes_of(source));
        ASSERT_TRUE(document) << document.error().text();
        std::vector<std::pair<ListKind, std::uint8_t>> items;
        for (const auto& block : document->blocks) {
            for (const auto* paragraph : Document::block_paragraphs(block)) {
                // Paragraphs outside any list are passed over, so the case tables name list items
                // only.
                if (paragraph->format.list)
                    items.emplace_back(paragraph->format.list->kind, paragraph->format.list->level);
            }
        }
        EXPECT_EQ(items, c.items);
        auto written = write(*document);
        ASSERT_TRUE(written) << written.error().text();
        auto saved = text_of(*written);
        // Compares the names in order, including "" for lists that name none, so a style that is
        // moved, dropped or added shows up.
        EXPECT_EQ(list_styles(saved), list_styles(source));
        test_support::write_file(dir.path() / ("saved-" + stem + ".odt"), saved);
        sources += " " + stem + ".odt";
        outputs += " saved-" + stem + ".odt";
    }
    ASSERT_EQ(run(test_support::soffice(dir.path()) + " --convert-to txt:Text --outdir txt" + sources + outputs), 0);
    for (const auto& c : cases) {
        std::string stem = c.name;
        auto theirs = test_support::read_file(dir.path() / "txt" / (stem + ".txt"));
        EXPECT_FALSE(theirs.empty()) << stem;
        // The styles may be named alike and still be defined differently; equal text, with its
        // numbers and bullets, shows that the lists look the same.
        EXPECT_EQ(test_support::read_file(dir.path() / "txt" / ("saved-" + stem + ".txt")), theirs) << stem;
    }
}

} // namespace
} // namespace core::document::odt

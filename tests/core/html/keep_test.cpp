// An HTML page saved as HTML: the page's untouched top-level blocks, head and
// body wrappers come back byte for byte; an edited block gets this writer's
// form in their midst.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/document/io.hpp"
#include "core/html/html.hpp"
#include "core/plain_text/plain_text.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::document::html {
namespace {

class HtmlKeep : public testing::Test {
protected:
    void SetUp() override {
        text::install(m_registry);
        install(m_registry);
    }
    Document read_html(std::string_view bytes) {
        auto document = read(std::as_bytes(std::span(bytes)), DocFormat::Html, m_registry);
        EXPECT_TRUE(document.has_value());
        return document.value_or(Document{});
    }
    std::string write_html(const Document& document) {
        auto bytes = write(document, DocFormat::Html, Unencodable::Replace, m_registry);
        EXPECT_TRUE(bytes.has_value());
        return bytes ? std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size()) : std::string();
    }
    void expect_kept(const std::string& page) {
        Document document = read_html(page);
        EXPECT_EQ(write_html(document), page);
        EXPECT_TRUE(losses_as(document, DocFormat::Html, m_registry).empty());
    }

    FormatRegistry m_registry;
};

const std::string plain_page =
    "<!DOCTYPE html>\n<html lang=\"uz\">\n<head>\n  <meta charset=\"utf-8\">\n  <title>Hisobot</title>\n"
    "  <style>body { margin: 2em; }</style>\n</head>\n<body>\n"
    "  <h1 class=\"top\">Hisobot</h1>\n"
    "  <p>Birinchi   paragraf,\n  ikki qatorda.</p>\n"
    "  <ul>\n    <li>bir</li>\n    <li>ikki</li>\n  </ul>\n"
    "  <table border=\"1\">\n    <tr><th>A</th><th>B</th></tr>\n    <tr><td>1</td><td>2</td></tr>\n  </table>\n"
    "  <p>Oxirgi.</p>\n</body>\n</html>\n";

TEST_F(HtmlKeep, UneditedPagesSaveByteForByte) {
    expect_kept(plain_page);
    // A page this writer made, from a document with lists, a table and a note.
    Document made = Document::from_paragraphs({Paragraph::plain("Intro")});
    Paragraph item = Paragraph::plain("item");
    item.format.list = ListItem{ListKind::Numbered, 0, std::nullopt};
    made.blocks.emplace_back(item);
    made.blocks.emplace_back(Table::grid(2, 2));
    Paragraph noted = Paragraph::plain("noted");
    noted.runs.push_back(Run::note_atom(0));
    made.blocks.emplace_back(noted);
    made.notes.push_back(Note{{Paragraph::plain("the note")}, {}});
    expect_kept(write(made));
    // Line ends and byte-order mark as read.
    std::string crlf;
    for (char c : plain_page)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    expect_kept(crlf);
    expect_kept("\xEF\xBB\xBF" + plain_page);
}

TEST_F(HtmlKeep, PandocPagesSaveByteForByte) {
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    test_support::TempDir dir{"ravilo-html-keep-"};
    test_support::write_file(dir / "in.md",
                             "# Title\n\nText with *emphasis* and a note.[^1]\n\n1. one\n2. two\n    - inner\n\n"
                             "| a | b |\n|---|--:|\n| 1 | 2 |\n\n> quoted\n\n```c\nint x;\n```\n\n[^1]: The note.\n");
    test_support::shell("cd '" + dir.path().string() + "' && pandoc -s -o out.html in.md");
    const std::string page = test_support::read_file(dir / "out.html");
    ASSERT_FALSE(page.empty());
    expect_kept(page);
}

struct Edit {
    const char* name;
    std::function<void(Document&)> edit;
    std::string from, to;  // the one stretch of the page that changes
};

void append_word(Document& d, std::size_t block, std::string_view word) {
    auto& paragraph = std::get<Paragraph>(d.blocks.at(block));
    paragraph.push_text(word, paragraph.runs.back().style);
}

TEST_F(HtmlKeep, AnEditChangesOnlyItsBlock) {
    const Edit edits[] = {
        {"last_paragraph", [](Document& d) { append_word(d, d.blocks.size() - 1, " Tamom"); }, "  <p>Oxirgi.</p>",
         "  <p>Oxirgi. Tamom</p>"},
        {"list_item", [](Document& d) { append_word(d, 2, "!"); },
         "  <ul>\n    <li>bir</li>\n    <li>ikki</li>\n  </ul>", "  <ul>\n<li>bir!</li>\n<li>ikki</li></ul>"},
        {"paragraph_deleted", [](Document& d) { d.blocks.erase(d.blocks.begin() + 1); },
         "  <p>Birinchi   paragraf,\n  ikki qatorda.</p>\n", ""},
    };
    for (const auto& [name, edit, from, to] : edits) {
        SCOPED_TRACE(name);
        Document document = read_html(plain_page);
        edit(document);
        std::string expected = plain_page;
        expected.replace(expected.find(from), from.size(), to);
        EXPECT_EQ(write_html(document), expected);
        Document again = read_html(expected);
        EXPECT_EQ(again.blocks, document.blocks);
    }
}

TEST_F(HtmlKeep, ChangedNotesAreWrittenAnew) {
    const std::string page = "<html><body>\n<p>Text<a href=\"#fn1\">1</a></p>\n<p>More</p>\n"
                             "<ol class=\"footnotes\">\n<li id=\"fn1\"><p>Old note</p></li>\n</ol>\n</body></html>\n";
    Document document = read_html(page);
    ASSERT_EQ(document.notes.size(), 1u);
    auto& note = document.notes[0].paragraphs.at(0);
    note.push_text(" text", note.runs.back().style);
    const std::string written = write_html(document);
    EXPECT_EQ(written.find("Old note</p></li>"), std::string::npos) << written;
    Document again = read_html(written);
    EXPECT_EQ(again.notes, document.notes);
    EXPECT_EQ(again.blocks, document.blocks);
    EXPECT_TRUE(written.starts_with("<html><body>\n<p>Text<a href=\"#fn1\">1</a></p>\n<p>More</p>\n")) << written;
}

} // namespace
} // namespace core::document::html

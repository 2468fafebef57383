// CommonMark and GFM constructs across formats: what the model holds survives
// Markdown → HTML and Markdown → DOCX → Markdown as pandoc reads the results;
// what it cannot hold is named by the save's losses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/markdown/markdown.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;

class MarkdownInterchange : public ::testing::Test {
protected:
    void SetUp() override { formats_test::install_formats(); }

    static Bytes bytes_of(std::string_view text) {
        const auto* data = reinterpret_cast<const std::byte*>(text.data());
        return {data, data + text.size()};
    }
    static std::string text_of(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

    static Document read_markdown(std::string_view source) {
        auto document = read(bytes_of(source), DocFormat::Markdown);
        EXPECT_TRUE(document);
        return document ? std::move(*document) : Document{};
    }

    // The document through `format` and back, written as Markdown.
    static std::string through(const Document& document, DocFormat format) {
        auto written = write(document, format);
        EXPECT_TRUE(written) << format_name(format);
        if (!written)
            return {};
        auto again = read(*written, format);
        EXPECT_TRUE(again) << format_name(format);
        if (!again)
            return {};
        auto markdown = write(*again, DocFormat::Markdown);
        return markdown ? text_of(*markdown) : std::string();
    }

    // pandoc's GFM of a file, blank lines and trailing blanks set aside: a
    // list is as tight or loose as each program lays it out.
    std::string pandoc(std::string_view from, const std::string& content, const std::string& name) {
        fs::path path = m_dir / name;
        test_support::write_file(path, content);
        std::string out = test_support::shell("pandoc -f " + std::string(from) + " -t gfm --wrap=none '" + path.string() + "'");
        std::string kept;
        std::size_t start = 0;
        while (start < out.size()) {
            std::size_t end = std::min(out.find('\n', start), out.size());
            std::string line = out.substr(start, end - start);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
                line.pop_back();
            if (!line.empty())
                kept += line + "\n";
            start = end + 1;
        }
        return kept;
    }

    test_support::TempDir m_dir{"ravilo-md-interchange-"};
};

struct Construct {
    const char* name;
    const char* markdown;
    bool through_html = true;  // HTML holds it as the model does
};

TEST_F(MarkdownInterchange, ModelledConstructsSurviveHtmlAndDocxAsPandocReadsThem) {
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    const Construct constructs[] = {
        {"year_line", "The year was\n2004. After that.\n"},
        {"indented_code", "Text\n\n    code line\n      more\n\n    again\n\nafter\n"},
        {"consecutive_fences", "```\na = 1\n```\n```\nb\n```\n"},
        {"fence_starts_item", "- ```\n  code\n  ```\n- b\n"},
        {"empty_item", "- a\n-\n- c\n"},
        {"item_paragraphs", "1. first\n\n   second para\n2. next\n3. last\n"},
        {"item_quote", "- a\n\n  > quoted\n- b\n"},
        {"item_code", "- a\n\n  ```\n  x\n  ```\n- b\n"},
        {"after_sublist", "- a\n  - b\n\n  more a\n- c\n"},
        {"paren_link", "See [x](https://en.wikipedia.org/wiki/Foo_(bar)) now.\n"},
        // pandoc's HTML reader writes the space of an address as "%20".
        {"angle_link", "[x](<my file.md>)\n", false},
        {"autolinks", "<http://example.com/a> and <mail@example.com>\n"},
        // The model has no header row, which a page's table needs to read as a pipe table's.
        {"table_code_pipe", "| a | b |\n| --- | --- |\n| `x \\| y` | z |\n", false},
        {"quote_paragraphs", "> one\n>\n> two\n"},
        {"list_in_quote", "> - a\n> - b\n", false},
        {"inline_code", "Use `x = 1` and ``a ` b`` here.\n"},
        {"undefined_note", "Text[^nope] here.\n"},
        {"note", "Text[^1] here.\n\n[^1]: The note.\n", false},
        // Each kind of reference is a link in every format, its text one link however many inlines it holds.
        {"reference_links", "See [the site][site], [Docs] and [*x* y][].\n\n[site]: https://example.org/\n[docs]: docs/a.md\n"
                            "[*x* y]:\n  http://x.org\n"},
    };
    for (const Construct& c : constructs) {
        SCOPED_TRACE(c.name);
        const std::string expected = pandoc("gfm", c.markdown, std::string(c.name) + ".md");
        ASSERT_FALSE(expected.empty());
        Document document = read_markdown(c.markdown);
        if (c.through_html) {
            auto page = write(document, DocFormat::Html);
            ASSERT_TRUE(page);
            EXPECT_EQ(pandoc("html", text_of(*page), std::string(c.name) + ".html"), expected) << text_of(*page);
        }
        std::string again = through(document, DocFormat::Docx);
        EXPECT_EQ(pandoc("gfm", again, std::string(c.name) + "-docx.md"), expected) << again;
    }
}

// A page's picture inside a link is written as a linked picture, pandoc reading both alike.
TEST_F(MarkdownInterchange, APagesLinkedPictureKeepsItsLink) {
    const std::string page = "<html><body><p><a href=\"https://x.org/a\"><img src=\"https://x.org/b.png\" alt=\"B\"></a> "
                             "and <a href=\"https://x.org/c\"><img src=\"https://x.org/d.png\" alt=\"D\"></a> text</p></body></html>";
    auto document = read(bytes_of(page), DocFormat::Html);
    ASSERT_TRUE(document);
    auto markdown = write(*document, DocFormat::Markdown);
    ASSERT_TRUE(markdown);
    EXPECT_EQ(text_of(*markdown), "[![B](https://x.org/b.png)](https://x.org/a) and "
                                  "[![D](https://x.org/d.png)](https://x.org/c) text\n");
    if (test_support::succeeds("command -v pandoc")) {
        EXPECT_EQ(pandoc("gfm", text_of(*markdown), "linked.md"), pandoc("html", page, "linked.html"));
    }
}

// Inline code is a character style in the word-processor formats, read back as code.
TEST_F(MarkdownInterchange, InlineCodeKeepsItsBackticksThroughEachFormat) {
    Document document = read_markdown("Use `x = 1` and **`bold`** here.\n");
    for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
        EXPECT_EQ(through(document, format), "Use `x = 1` and **`bold`** here.\n") << format_name(format);
        EXPECT_TRUE(losses_as(document, format).empty()) << format_name(format);
    }
    auto page = write(document, DocFormat::Html);
    ASSERT_TRUE(page);
    EXPECT_NE(text_of(*page).find("<p>Use <code>x = 1</code> and <strong><code>bold</code></strong> here.</p>"), std::string::npos)
        << text_of(*page);
}

// Code blocks side by side come back from the office formats as the blocks
// they were; lines such a format holds one paragraph each, as one block.
TEST_F(MarkdownInterchange, AdjacentCodeBlocksStayApartThroughEachFormat) {
    struct Case {
        const char* markdown;
        const char* again;
    };
    const Case cases[] = {
        {"```\na = 1\n```\n```\nb\n```\n", "```\na = 1\n```\n\n```\nb\n```\n"},
        {"    one\n\n```\ntwo\n```\n\n```\nthree\n```\n", "```\none\n```\n\n```\ntwo\n```\n\n```\nthree\n```\n"},
        {"```\na\nb\n```\n```\nc\n```\n", "```\na\nb\n```\n\n```\nc\n```\n"},
    };
    Paragraph first = Paragraph::plain("x = 1"), second = Paragraph::plain("y = 2");
    first.format.role = second.format.role = Role::code();
    const Document lines = Document::from_paragraphs({first, second});
    for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
        for (const Case& c : cases)
            EXPECT_EQ(through(read_markdown(c.markdown), format), c.again) << c.markdown << " through " << format_name(format);
        EXPECT_EQ(through(lines, format), "```\nx = 1\ny = 2\n```\n") << format_name(format);
    }
}

struct Unmodelled {
    const char* markdown;
    const LossKind* kind;
    const char* warning;
    bool page_holds = false;  // a page holds it: only the office formats name it
};

TEST_F(MarkdownInterchange, UnmodelledConstructsAreNamedBeforeASaveDropsThem) {
    const Unmodelled cases[] = {
        {"[a](b \"title\") [c](d 'e')\n", &link_titles, "2 link titles are dropped"},
        {"#### Four\n", &deep_headings, "a heading of level 4 to 6 becomes level 3"},
        {"```py\nx\n```\n", &markdown::code_languages, "a code block's language is dropped"},
        {"> a\n>\n> > b\n", &nested_quotes, "a quote inside a quote is flattened", true},
        {"> # T\n", &markdown::quoted_headings, "a heading in a quote leaves the quote", true},
        {"> ```\n> x\n> ```\n", &markdown::quoted_code, "a code block in a quote leaves the quote", true},
        {"- a\n\n  | b |\n  |---|\n", &markdown::list_tables, "a table in a list item ends the list"},
    };
    for (const Unmodelled& c : cases) {
        SCOPED_TRACE(c.markdown);
        Document document = read_markdown(c.markdown);
        for (DocFormat format : {DocFormat::Docx, DocFormat::Html}) {
            Losses losses = losses_as(document, format);
            if (c.page_holds && format == DocFormat::Html) {
                EXPECT_FALSE(losses.has(*c.kind));
                continue;
            }
            ASSERT_TRUE(losses.has(*c.kind)) << format_name(format);
            EXPECT_EQ(describe(*c.kind, losses.count(*c.kind)), c.warning);
        }
        // Never a literal marker added to the text.
        std::string text = document.plain_text();
        EXPECT_EQ(text.find('>'), std::string::npos) << text;
        EXPECT_EQ(text.find('#'), std::string::npos) << text;
    }
}

// Bytes the decoding cannot read become U+FFFD, and the save says so; a
// U+FFFD the file holds itself is no loss.
TEST_F(MarkdownInterchange, UnreadableBytesAreNamed) {
    auto broken = read(bytes_of("\xEF\xBB\xBF" "a \xFF b \xC3 c\n"), DocFormat::Markdown);
    ASSERT_TRUE(broken);
    Losses losses = losses_as(*broken, DocFormat::Docx);
    ASSERT_TRUE(losses.has(invalid_bytes));
    EXPECT_EQ(describe(invalid_bytes, losses.count(invalid_bytes)), "2 invalid byte sequences are replaced with U+FFFD");
    // Saved as read, the very bytes go back; edited, the decoded text does.
    EXPECT_TRUE(losses_as(*broken, DocFormat::Markdown).empty());
    broken->blocks.push_back(Paragraph::plain("more"));
    EXPECT_TRUE(losses_as(*broken, DocFormat::Markdown).has(invalid_bytes));
    auto whole = read(bytes_of("a \xEF\xBF\xBD b\n"), DocFormat::Markdown);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(losses_as(*whole, DocFormat::Docx).empty());
}

} // namespace

// HTML and Markdown from and for other programs: pandoc and LibreOffice make
// pages and Markdown, we read them, and they read what we write. Texts are
// compared as their sequences of words (letters of any script), which sets
// aside bullets, note numbers, table rules and spacing each program lays out
// its own way.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include "core/document/io.hpp"
#include "core/document/data_uri.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/text/base64.hpp"
#include "core/text/utf8.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/words.hpp"

namespace core::document::html {
namespace {

namespace fs = std::filesystem;

const char* const png_base64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+M/AAAADAQEAyf6S7wAAAABJRU5ErkJggg==";

const char* const markdown_source = R"(# Birinchi sarlavha

O‘zbek matni va кириллица ўқғҳ with *emphasis* and **strong** words[^1] and more[^2].

- Outer one
    - Inner two
        - Deepest three
- Outer four

1. First numbered
2. Second numbered

<table>
<tr><td colspan="2">Merged cell</td><td>Cee</td></tr>
<tr><td>Dee</td><td>Eee</td><td>Eff</td></tr>
</table>

Rasm: ![](dot.png) tugadi.

> A quoted line.

[^1]: First note text.
[^2]: Second note text.
)";

const char* const fodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style></office:automatic-styles>
<office:body><office:text>
<text:h text:outline-level="1">Birinchi sarlavha</text:h>
<text:p>O‘zbek matni va кириллица ўқғҳ, <text:span text:style-name="B">qalin</text:span> so‘z.<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Izoh matni</text:p></text:note-body></text:note> Keyin.</text:p>
<text:list><text:list-item><text:p>Birinchi</text:p><text:list><text:list-item><text:p>Ichki</text:p></text:list-item></text:list></text:list-item><text:list-item><text:p>Ikkinchi</text:p></text:list-item></text:list>
<table:table table:name="T"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>Merged</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>Cee</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Dee</text:p></table:table-cell><table:table-cell><text:p>Eee</text:p></table:table-cell><table:table-cell><text:p>Eff</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Rasm: <draw:frame svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+M/AAAADAQEAyf6S7wAAAABJRU5ErkJggg==</office:binary-data></draw:image></draw:frame> tugadi.</text:p>
</office:text></office:body></office:document>
)";

using test_support::words;

// The body's text followed by the notes', as pandoc prints a page.
std::string all_text(const Document& d) {
    std::string text = d.plain_text();
    for (const Note& note : d.notes)
        for (const Paragraph& p : note.paragraphs)
            text += "\n" + p.text();
    return text;
}

std::vector<const Paragraph*> paragraphs(const Document& d) {
    std::vector<const Paragraph*> out;
    for (const Block& block : d.blocks)
        for (const Paragraph* p : Document::block_paragraphs(block))
            out.push_back(p);
    return out;
}

const Table* first_table(const Document& d) {
    for (const Block& block : d.blocks)
        if (const auto* t = std::get_if<Table>(&block))
            return t;
    return nullptr;
}

// pandoc lays narrow tables out letter by letter unless the page is wide.
const std::string plain = "-f html -t plain --columns=1000";

Document without_raw_html(Document d) {
    std::erase_if(d.blocks, [](const Block& b) {
        const auto* p = std::get_if<Paragraph>(&b);
        const auto* kept = std::get_if<Native>(&b);
        return (p && p->text().starts_with('<')) || (kept && kept->format == DocFormat::Markdown);
    });
    return d;
}

// The words run together: pandoc breaks a narrow table cell's word over lines.
std::string letters(std::string_view text) {
    std::string out;
    for (const std::string& word : words(text))
        out += word;
    return out;
}

class Interop : public testing::Test {
protected:
    void SetUp() override {
        if (!test_support::succeeds("command -v pandoc") || !test_support::succeeds("command -v soffice"))
            GTEST_SKIP() << "pandoc and LibreOffice are part of the test setup";
        FormatRegistry& registry = FormatRegistry::shared();
        text::install(registry);
        install(registry);
        markdown::install(registry);
    }
    fs::path soffice(const fs::path& input, const std::string& filter, const std::string& extension,
                     const std::string& out = "out") {
        return test_support::soffice_convert(m_dir.path(), input, filter, extension, m_dir / out).value_or(fs::path());
    }
    std::string pandoc(const std::string& args, const fs::path& input) {
        return test_support::shell("cd '" + m_dir.path().string() + "' && pandoc " + args + " '" + input.string() + "'");
    }
    Document read_as(const fs::path& path, DocFormat format) {
        auto document = read_path(path, format);
        EXPECT_TRUE(document) << path;
        return document ? std::move(*document) : Document{};
    }
    // Our page of `d`, then what pandoc and LibreOffice read in it, and our own second reading.
    // The page is this writer's own: a page read keeps its source's markup only while unchanged.
    // `folder`: where the page read was, whose pictures ours names as it did.
    void check_written_page(Document d, const std::string& name, const fs::path& folder = {}) {
        d.kept = {};
        std::string page = write(d);
        fs::path ours = (folder.empty() ? m_dir.path() : folder) / (name + ".html");
        auto saved = save(d, ours, DocFormat::Html);
        ASSERT_TRUE(saved);
        EXPECT_EQ(test_support::read_file(ours), page);
        // Read from the same folder, so the pictures it names are read again.
        Document again = read_as(ours, DocFormat::Html);
        EXPECT_EQ(again.blocks, d.blocks);
        EXPECT_EQ(again.notes, d.notes);
        EXPECT_EQ(again.images, d.images);
        EXPECT_EQ(write(again), page);
        EXPECT_EQ(words(pandoc(plain, ours)), words(all_text(d)));
        fs::path txt = soffice(ours, "txt:Text (encoded):UTF8", "txt", name + "-txt");
        ASSERT_FALSE(txt.empty());
        EXPECT_EQ(words(test_support::read_file(txt)), words(all_text(d)));
    }

    test_support::TempDir m_dir{"ravilo-html-interop-"};
};

TEST_F(Interop, PandocPagesReadAsPandocReadsThem) {
    test_support::write_file(m_dir / "dot.png", [] {
        std::string bytes;
        Bytes png = core::text::base64::decode(png_base64).value_or(Bytes{});
        for (std::byte b : png)
            bytes += static_cast<char>(b);
        return bytes;
    }());
    test_support::write_file(m_dir / "src.md", markdown_source);
    pandoc("-s --self-contained --metadata title=T -t html -o page.html", m_dir / "src.md");
    ASSERT_TRUE(fs::exists(m_dir / "page.html"));
    Document d = read_as(m_dir / "page.html", DocFormat::Html);

    EXPECT_EQ(words(all_text(d)), words(pandoc(plain, m_dir / "page.html")));
    ASSERT_EQ(d.notes.size(), 2u);
    EXPECT_EQ(d.notes[0].paragraphs.at(0).text(), "First note text.");
    EXPECT_EQ(d.notes[1].paragraphs.at(0).text(), "Second note text.");
    std::vector<std::pair<std::string, std::optional<ListItem>>> lists;
    for (const Paragraph* p : paragraphs(d))
        if (p->format.list)
            lists.emplace_back(p->text(), p->format.list.optional());
    ASSERT_EQ(lists.size(), 6u);
    EXPECT_EQ(lists[2].second, (ListItem{ListKind::Bullet, 2, std::nullopt}));
    EXPECT_EQ(lists[3].second, (ListItem{ListKind::Bullet, 0, std::nullopt}));
    // pandoc writes the decimal style out (type="1").
    EXPECT_EQ(lists[4].second, (ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::Decimal}));
    const Table* table = first_table(d);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.at(0).cells.at(0).span, 2u);
    EXPECT_EQ(table->columns(), 3u);
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].media_type, "png");
    EXPECT_EQ(d.encoding, (SourceEncoding{"UTF-8", LineEnding::Lf, false}));
    EXPECT_EQ(d.origin, DocFormat::Html);
    check_written_page(d, "from-pandoc");

    // The same source as GitHub Markdown: pandoc's reading of it is ours.
    pandoc("-t gfm -o page.md", m_dir / "src.md");
    Document md = read_as(m_dir / "page.md", DocFormat::Markdown);
    // Raw HTML is kept as written in our dialect, where pandoc's plain text
    // leaves it out: the table, which only HTML can give a spanned cell, is
    // left out of our side.
    EXPECT_EQ(words(all_text(without_raw_html(md))), words(pandoc("-f gfm -t plain --columns=1000", m_dir / "page.md")));
    ASSERT_EQ(md.notes.size(), 2u);
    // And pandoc reads the same text in the Markdown we write.
    fs::path ours = m_dir / "ours.md";
    ASSERT_TRUE(save(md, ours, DocFormat::Markdown));
    EXPECT_EQ(words(pandoc("-f markdown -t plain --columns=1000", ours)), words(all_text(md)));
    Document again = read_as(ours, DocFormat::Markdown);
    EXPECT_EQ(again.blocks, md.blocks);
    EXPECT_EQ(again.notes, md.notes);
}

TEST_F(Interop, OfficePagesReadAsPandocReadsThem) {
    test_support::write_file(m_dir / "in.fodt", fodt);
    fs::path docx = soffice(m_dir / "in.fodt", "docx", "docx");
    ASSERT_FALSE(docx.empty());
    fs::path page = soffice(docx, "html", "html", "page");
    ASSERT_FALSE(page.empty());
    Document d = read_as(page, DocFormat::Html);
    EXPECT_EQ(letters(all_text(d)), letters(pandoc(plain, page)));
    const Table* table = first_table(d);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.at(0).cells.at(0).span, 2u);
    std::vector<std::uint8_t> levels;
    for (const Paragraph* p : paragraphs(d))
        if (p->format.list && p->format.list->kind == ListKind::Bullet)
            levels.push_back(p->format.list->level);
    EXPECT_EQ(levels, (std::vector<std::uint8_t>{0, 1, 0}));
    check_written_page(d, "from-office", page.parent_path());
}

// Number styles and starts of our page as LibreOffice and pandoc show them:
// a Roman list carried on after a paragraph, a decimal one after bullets.
TEST_F(Interop, ListNumbersShowInOfficeAndPandoc) {
    std::vector<Paragraph> paragraphs;
    auto add = [&](const char* text, std::optional<ListItem> list) {
        paragraphs.push_back(Paragraph::plain(text));
        paragraphs.back().format.list = list;
    };
    add("one", ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::UpperRoman});
    add("two", ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::UpperRoman});
    add("gap", std::nullopt);
    add("three", ListItem{ListKind::Numbered, 0, 3, NumberStyle::UpperRoman});
    add("dot", ListItem{ListKind::Bullet, 0});
    add("seven", ListItem{ListKind::Numbered, 0, 7, NumberStyle::Decimal});
    add("eight", ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::Decimal});
    fs::path ours = m_dir / "lists.html";
    test_support::write_file(ours, write(Document::from_paragraphs(paragraphs)));
    // Markers as "I. one": one space after each, as the programs pad them their own way.
    auto squeezed = [](const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n'))
                out += c;
        }
        return out;
    };
    std::string office = squeezed(test_support::read_file(soffice(ours, "txt:Text (encoded):UTF8", "txt", "lists-txt")));
    std::string theirs = squeezed(pandoc(plain, ours));
    for (const char* line : {"I. one", "II. two", "III. three", "7. seven", "8. eight"}) {
        EXPECT_NE(office.find(line), std::string::npos) << line << " in\n" << office;
        EXPECT_NE(theirs.find(line), std::string::npos) << line << " in\n" << theirs;
    }
}

TEST_F(Interop, LegacyEncodedPagesAreSavedAsTheUtf8TheyDeclare) {
    // The page in windows-1251, made by iconv: read, it keeps its encoding;
    // saved as HTML it is UTF-8, so other programs read the same letters.
    test_support::write_file(m_dir / "utf8.html",
                             "<p>Русский текст и ещё немного слов, чтобы кодировку было легко узнать.</p>"
                             "<p>Второй абзац.</p>");
    ASSERT_TRUE(test_support::succeeds("iconv -f UTF-8 -t WINDOWS-1251 -o '" + (m_dir / "cp1251.html").string() + "' '" +
                                       (m_dir / "utf8.html").string() + "'"));
    Document d = read_as(m_dir / "cp1251.html", DocFormat::Html);
    ASSERT_TRUE(d.encoding);
    EXPECT_EQ(d.encoding->charset, "windows-1251");
    EXPECT_EQ(words(d.plain_text()).at(0), "Русский");
    check_written_page(d, "from-1251");

    // Markdown goes back the way it came, with what 1251 cannot hold as references.
    Document md = d;
    std::get<Paragraph>(md.blocks[1]).runs[0].text += " қ";
    fs::path saved = m_dir / "back.md";
    ASSERT_TRUE(save(md, saved, DocFormat::Markdown));
    Document again = read_as(saved, DocFormat::Markdown);
    EXPECT_EQ(again.encoding, d.encoding);
    EXPECT_EQ(again.plain_text(), md.plain_text());
}

} // namespace
} // namespace core::document::html

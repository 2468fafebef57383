// Pages converted to the word-processor formats and back: what the model
// holds comes back as pandoc reads it, what it does not hold is named, and
// the pictures a page names beside it travel inside the converted file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "core/document/io.hpp"
#include "core/document/local_pictures.hpp"
#include "core/html/escape.hpp"
#include "core/html/html.hpp"
#include "core/text/base64.hpp"
#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace core::document::html {
namespace {

namespace fs = std::filesystem;

std::string png_bytes() { return test_support::tiny_png(); }

std::string page(std::string_view body) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n" + std::string(body) +
           "\n</body>\n</html>\n";
}

bool names(const Losses& losses, std::string_view key) {
    return std::ranges::any_of(losses.entries(), [&](const Losses::Entry& e) { return e.kind->key == key; });
}

std::string keys(const Losses& losses) {
    std::string out;
    for (const auto& e : losses.entries())
        out += std::string(e.kind->key) + " ";
    return out;
}

class Conversion : public testing::Test {
protected:
    void SetUp() override {
        formats_test::install_formats();
    }
    Document read_as(const fs::path& path, DocFormat format) {
        auto document = read_path(path, format);
        EXPECT_TRUE(document) << path;
        return document ? std::move(*document) : Document{};
    }
    // The page through `via` and back to HTML, in the same folder.
    fs::path round_trip(const fs::path& source, DocFormat via, const std::string& extension) {
        Document read = read_as(source, DocFormat::Html);
        fs::path middle = source.parent_path() / (source.stem().string() + "." + extension);
        EXPECT_TRUE(save(read, middle, via));
        Document back = read_as(middle, via);
        fs::path out = source.parent_path() / (source.stem().string() + "-back.html");
        EXPECT_TRUE(save(back, out, DocFormat::Html));
        return out;
    }
    // pandoc's reading of a file, spacing and the tight or loose form of items set aside.
    std::string tree(const fs::path& file, std::string_view from) {
        std::string native = test_support::shell("pandoc -f " + std::string(from) + " -t native '" + file.string() + "'");
        native = std::regex_replace(native, std::regex("Plain"), "Para");
        native = std::regex_replace(native, std::regex("SoftBreak"), "Space");
        // type="1" says what the default shows.
        native = std::regex_replace(native, std::regex("Decimal"), "DefaultStyle");
        return std::regex_replace(native, std::regex("\\s+"), " ");
    }

    test_support::TempDir m_dir{"ravilo-html-conversion-"};
};

// Constructs the model holds: each reads back as pandoc read the source, after
// a trip through DOCX and as the Markdown we write.
TEST_F(Conversion, ModelledConstructsComeBackAsPandocReadsThem) {
    if (!test_support::succeeds("command -v pandoc"))
        GTEST_SKIP() << "pandoc is part of the test setup";
    struct Case {
        const char* name;
        const char* body;
        bool through_markdown;
        bool through_odt = true;  // the ODT writer keeps no list's start yet
    };
    const Case cases[] = {
        {"item_of_two_paragraphs", "<ol><li><p>one</p><p>more of one</p></li><li><p>two</p></li></ol>", false},
        {"text_after_a_sub_list", "<ul><li>a<ul><li>b</li></ul>tail of a</li><li>c</li></ul>", false},
        {"code_in_an_item", "<ul><li><p>a</p><pre>x = 1</pre></li><li><p>b</p></li></ul>", false},
        {"quote_of_two_paragraphs", "<blockquote><p>first</p><p>second</p></blockquote><p>after</p>", false},
        {"quote_holding_a_list", "<blockquote><ul><li>x</li><li>y</li></ul></blockquote>", true},
        {"numbers_after_a_long_item", "<ol start=\"3\"><li><p>c</p><p>still c</p></li><li><p>d</p></li></ol>", false},
    };
    for (const Case& c : cases) {
        fs::path source = m_dir / (std::string(c.name) + ".html");
        test_support::write_file(source, page(c.body));
        const std::string expected = tree(source, "html");
        EXPECT_EQ(tree(round_trip(source, DocFormat::Docx, "docx"), "html"), expected) << c.name;
        if (c.through_odt) {
            EXPECT_EQ(tree(round_trip(source, DocFormat::Odt, "odt"), "html"), expected) << c.name;
        }
        Document read = read_as(source, DocFormat::Html);
        EXPECT_TRUE(losses_as(read, DocFormat::Docx).empty()) << c.name << ": " << keys(losses_as(read, DocFormat::Docx));
        if (c.through_markdown) {
            fs::path md = m_dir / (std::string(c.name) + ".md");
            ASSERT_TRUE(save(read, md, DocFormat::Markdown));
            EXPECT_EQ(tree(md, "markdown"), expected) << c.name;
        }
    }
}

// What the model has no place for is named, for every format a save could go to.
TEST_F(Conversion, UnmodelledConstructsAreNamed) {
    const std::string png = png_bytes();
    const std::string dot = "data:image/png;base64," +
                            core::text::base64::encode(std::as_bytes(std::span(png.data(), png.size())));
    struct Case {
        std::string html;
        std::string_view key;
    };
    const Case cases[] = {
        {"<dl><dt>term</dt><dd>meaning</dd></dl>", "definition_lists"},
        {"<table><tr><td>c</td></tr><tfoot><tr><td>sum</td></tr></tfoot></table>", "table_header_rows"},
        {"<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "row_spans"},
        {"<table><caption>Cap</caption><tr><td>a</td></tr></table>", "table_captions"},
        {"<h2 id=\"intro\">Intro</h2>", "anchors"},
        {"<p><a name=\"here\"></a>x</p>", "anchors"},
        {"<head><title>Another title</title></head><body><h1>Heading</h1>", "page_title"},
        {"<p><img src=\"" + dot + "\" alt=\"A dot\"></p>", "picture_alt_texts"},
        {"<script>var x = 1;</script><p>x</p>", "scripts"},
        {"<p onclick=\"go()\">x</p>", "scripts"},
        {"<style>p { color: red }</style><p>x</p>", "style_sheets"},
        {"<link rel=\"stylesheet\" href=\"a.css\"><p>x</p>", "style_sheets"},
        {"<form><input name=\"q\"><button>Go</button></form>", "form_controls"},
        {"<iframe src=\"https://example.org/\"></iframe><p>x</p>", "embedded_objects"},
        {"<p>a <svg><circle r=\"1\"/></svg> b</p>", "embedded_objects"},
        {"<p class=\"note\">x</p>", "class_names"},
        {"<p><a href=\"https://example.org/\" title=\"Example\">x</a></p>", "link_titles"},
        {"<blockquote><table><tr><td>t</td></tr></table></blockquote>", "quoted_blocks"},
        {"<h4>Four</h4><h6 class=\"title\">T</h6><h6>Six</h6>", "deep_headings"},
        {"<ul><li>a<table><tr><td>t</td></tr></table></li></ul>", "list_item_tables"},
        {"<p>The <abbr title=\"World Health Organization\">WHO</abbr> said</p>", "abbreviations"},
        {"<p>She said <q>yes</q></p>", "inline_quotes"},
        {"<p>Price <small>before tax</small></p>", "small_print"},
        {"<p>Press <kbd>Enter</kbd></p>", "keyboard_input"},
        {"<p>Read <cite>The Book</cite></p>", "citations"},
    };
    for (const Case& c : cases) {
        Document d = read(c.html);
        for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf, DocFormat::Markdown})
            EXPECT_TRUE(names(losses_as(d, format), c.key)) << c.html << " as " << format_name(format) << ": "
                                                            << keys(losses_as(d, format));
        // A page saved as read keeps its markup; written anew it loses the same.
        EXPECT_TRUE(losses_as(d, DocFormat::Html).empty()) << c.html << ": " << keys(losses_as(d, DocFormat::Html));
        Document own = d;
        own.kept = {};
        EXPECT_TRUE(names(losses_as(own, DocFormat::Html), c.key)) << c.html;
    }
    // A table in a cell is carried where tables nest; Markdown names it.
    Document nested = read("<table><tr><td><table><tr><td>in</td></tr></table></td></tr></table>");
    for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf, DocFormat::Html})
        EXPECT_FALSE(names(losses_as(nested, format), "nested_tables")) << format_name(format);
    EXPECT_TRUE(names(losses_as(nested, DocFormat::Markdown), "nested_tables"));
    // What the writer makes reads back with nothing to name.
    Document plain = read("<h1>T</h1><p class=\"title\">x</p><ol><li><p>a</p><p>b</p></li></ol><blockquote><p>q</p></blockquote>");
    EXPECT_TRUE(losses_as(plain, DocFormat::Docx).empty()) << keys(losses_as(plain, DocFormat::Docx));
    Document again = read(write(plain));
    EXPECT_TRUE(again.read_losses.empty()) << keys(read_losses_of(again));
    EXPECT_EQ(again.blocks, plain.blocks);
}

// A page and a Markdown file nest quotes and hold headings and code in them;
// the office formats write each paragraph's role alone and say so.
TEST_F(Conversion, QuotesInQuotesAreNamedWhereTheyFlatten) {
    struct Case {
        std::string_view html;
        const LossKind* kind;
        std::string_view warning;
    };
    const Case cases[] = {
        {"<blockquote><p>a</p><blockquote><p>b</p></blockquote></blockquote>", &nested_quotes,
         "a quote inside a quote is flattened"},
        {"<blockquote><h2>H</h2><p>x</p></blockquote>", &quoted_headings, "a heading in a quote leaves the quote"},
        {"<blockquote><pre>code</pre><p>x</p><pre>more</pre></blockquote>", &quoted_code,
         "2 code blocks in quotes leave their quotes"},
    };
    for (const Case& c : cases) {
        auto opened = core::document::read(std::as_bytes(std::span(c.html)), DocFormat::Html);
        ASSERT_TRUE(opened);
        const Document& d = *opened;
        for (DocFormat format : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
            Losses losses = losses_as(d, format);
            ASSERT_TRUE(losses.has(*c.kind)) << c.html << " as " << format_name(format) << ": " << keys(losses);
            EXPECT_EQ(describe(*c.kind, losses.count(*c.kind)), c.warning);
        }
        Document own = d;
        own.kept = {};
        for (DocFormat format : {DocFormat::Markdown, DocFormat::Html})
            EXPECT_TRUE(losses_as(own, format).empty()) << c.html << " as " << format_name(format) << ": "
                                                        << keys(losses_as(own, format));
        // Written anew, the page and the Markdown file read back with the same quotes.
        own.origin.reset();
        Document page = read(write(own));
        EXPECT_EQ(page.blocks, d.blocks) << c.html;
        auto markdown = core::document::write(own, DocFormat::Markdown);
        ASSERT_TRUE(markdown);
        auto file = core::document::read(*markdown, DocFormat::Markdown);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->blocks, d.blocks) << c.html;
    }
}

// What the page writer cannot carry of a word-processor document is named.
TEST_F(Conversion, PagePartsTheWriterCannotCarryAreNamed) {
    Paragraph numbered = Paragraph::plain("Page ");
    numbered.runs.push_back(Run::field_atom(Field::Page));
    Document d = Document::from_paragraphs({numbered});
    d.section.bands.header.push_back(Paragraph::plain("Head"));
    d.section.page.width += 10;
    Losses losses = losses_as(d, DocFormat::Html);
    EXPECT_TRUE(names(losses, "page_fields")) << keys(losses);
    EXPECT_TRUE(names(losses, "headers_footers")) << keys(losses);
    // The page's size goes in an @page rule.
    EXPECT_FALSE(names(losses, "page_setup")) << keys(losses);
    EXPECT_TRUE(names(losses_as(d, DocFormat::Markdown), "page_setup"));
    EXPECT_TRUE(losses_as(Document::from_paragraphs({Paragraph::plain("x")}), DocFormat::Html).empty());
}

// A picture beside the page is read when the page is opened: the page's own
// format writes the address back, the word-processor formats embed the picture.
TEST_F(Conversion, PicturesBesideThePageAreEmbedded) {
    const std::string png = png_bytes();
    fs::create_directories(m_dir / "img");
    test_support::write_file(m_dir / "pic.png", png);
    test_support::write_file(m_dir / "img" / "in sub.png", png);
    struct Case {
        const char* file;
        DocFormat format;
        const char* text;
        const char* kept;  // what a save in the file's own format writes
    };
    const Case cases[] = {
        {"page.html", DocFormat::Html, "<p>A <img src=\"pic.png\" alt=\"dot\" width=\"40\"> b</p>",
         "<img src=\"pic.png\" alt=\"dot\" width=\"40\">"},
        {"sub.html", DocFormat::Html, "<p><img src=\"img/in%20sub.png\"></p>", "<img src=\"img/in%20sub.png\">"},
        {"note.md", DocFormat::Markdown, "A ![dot](pic.png) b\n", "![dot](pic.png)"},
        {"dotted.md", DocFormat::Markdown, "A ![](<./img/in sub.png>) b\n", "![](<./img/in sub.png>)"},
    };
    for (const Case& c : cases) {
        fs::path source = m_dir / c.file;
        test_support::write_file(source, c.format == DocFormat::Html ? page(c.text) : std::string(c.text));
        Document d = read_as(source, c.format);
        ASSERT_EQ(d.images.size(), 1u) << c.file;
        EXPECT_EQ(d.images[0].media_type, "png");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.images[0].data.data()), d.images[0].data.size()), png);
        auto written = write(d, c.format);
        ASSERT_TRUE(written);
        std::string text(reinterpret_cast<const char*>(written->data()), written->size());
        EXPECT_NE(text.find(c.kept), std::string::npos) << c.file << "\n" << text;
        EXPECT_EQ(text.find("data:"), std::string::npos) << c.file;
        EXPECT_TRUE(losses_as(d, c.format).empty()) << c.file << ": " << keys(losses_as(d, c.format));
        for (auto [format, extension] : {std::pair{DocFormat::Docx, "docx"}, {DocFormat::Odt, "odt"}, {DocFormat::Rtf, "rtf"}}) {
            EXPECT_TRUE(losses_as(d, format).empty()) << c.file << " as " << extension << ": " << keys(losses_as(d, format));
            fs::path out = m_dir / (std::string(c.file) + "." + extension);
            ASSERT_TRUE(save(d, out, format));
            Document back = read_as(out, format);
            ASSERT_EQ(back.images.size(), 1u) << out;
            if (test_support::succeeds("command -v soffice")) {
                fs::path shown = test_support::soffice_convert(m_dir.path(), out, "html", "html",
                                                               m_dir / (std::string(c.file) + "-" + extension))
                                     .value_or(fs::path());
                ASSERT_FALSE(shown.empty()) << out;
                EXPECT_NE(test_support::read_file(shown).find("<img"), std::string::npos) << out;
            }
        }
    }
}

// Nothing outside the page's folder is read, nothing is fetched, and only pictures are taken.
TEST_F(Conversion, PicturesOutsideTheFolderAreNotRead) {
    const std::string png = png_bytes();
    test_support::TempDir outside{"ravilo-html-outside-"};
    test_support::write_file(outside / "x.png", png);
    fs::path folder = m_dir / "page";
    fs::create_directories(folder / "sub");
    test_support::write_file(m_dir / "x.png", png);  // the page folder's parent
    test_support::write_file(folder / "fake.png", "not a picture at all");
    fs::create_symlink(outside / "x.png", folder / "out.png");
    fs::create_symlink(outside.path(), folder / "outdir");
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    const std::string hostile[] = {
        "../x.png",
        "sub/../../x.png",
        "%2e%2e/x.png",
        "..%2Fx.png",
        "..\\x.png",
        (outside / "x.png").string(),
        "file://" + (outside / "x.png").string(),
        "//localhost" + (outside / "x.png").string(),
        "out.png",
        "outdir/x.png",
        "http://127.0.0.1:9/x.png",
        "",
    };
    // Inside the folder, but no picture.
    const std::string not_pictures[] = {"fake.png", "pipe.png", "sub", "missing.png"};
    // Nothing read: a picture by an address is at most linked to.
    auto nothing_read = [](const Document& d) { return std::ranges::all_of(d.images, [](const Image& i) { return i.data.empty(); }); };
    for (const std::string& src : not_pictures) {
        test_support::write_file(folder / "page.html", page("<p><img src=\"" + escape_attr(src) + "\"></p>"));
        EXPECT_TRUE(nothing_read(read_as(folder / "page.html", DocFormat::Html))) << src;
    }
    for (const std::string& src : hostile) {
        test_support::write_file(folder / "page.html", page("<p><img src=\"" + escape_attr(src) + "\"></p>"));
        test_support::write_file(folder / "note.md", "![x](<" + src + ">)\n");
        Document d = read_as(folder / "page.html", DocFormat::Html);
        EXPECT_TRUE(nothing_read(d)) << src;
        EXPECT_TRUE(nothing_read(read_as(folder / "note.md", DocFormat::Markdown))) << src;
        // Linked to where the format links (never an absolute path, which on
        // Windows reaches other hosts), else left out and said so; the page's own keeps the address.
        const bool linked = std::ranges::any_of(d.images, [](const Image& i) { return i.linked_only(); });
        EXPECT_EQ(linked, !src.empty() && src.front() != '/' && !src.starts_with("file:")) << src;
        if (!src.empty()) {
            EXPECT_EQ(names(losses_as(d, DocFormat::Docx), "linked_pictures"), !linked) << src;
            EXPECT_TRUE(names(losses_as(d, DocFormat::Rtf), "linked_pictures")) << src;
            EXPECT_FALSE(names(losses_as(d, DocFormat::Html), "linked_pictures")) << src;
        }
        EXPECT_FALSE(local_picture_path(src, folder)) << src;
    }
    // A link that stays inside the folder is followed.
    test_support::write_file(folder / "sub" / "in.png", png);
    fs::create_symlink("sub/in.png", folder / "alias.png");
    EXPECT_EQ(local_picture_path("alias.png", folder), fs::canonical(folder / "sub" / "in.png"));
}

} // namespace
} // namespace core::document::html

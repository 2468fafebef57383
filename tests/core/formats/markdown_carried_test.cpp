// What a Markdown or HTML page holds beyond its text reaches the other
// formats: table header rows and column alignment, pictures by path and by
// address, and a Markdown page's raw HTML.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/formats/install.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/tiny_png.hpp"

namespace {

namespace fs = std::filesystem;
using namespace core::document;
using formats_test::as_bytes;
using formats_test::as_string;

// Formats the header-row round trip saves to. A source's own format is skipped there, so each
// source goes through the other four.
constexpr DocFormat targets[] = {DocFormat::Html, DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf, DocFormat::Markdown};

// The static helpers report a failure with EXPECT and return something empty, since gtest's ASSERT
// macros need a function that returns void. A test therefore runs on after a failed read_text or
// written. Where a test goes on to dereference a result, it calls read or read_path itself and
// stops with ASSERT.
class MarkdownCarried : public ::testing::Test {
protected:
    // Runs before each test, so tests that share a process install into the same shared registry
    // again and again.
    void SetUp() override { formats_test::install_formats(); }

    // Only the text is handed over, no path, so a relative picture address has no folder to be
    // looked up in. Tests that need the picture's bytes write a page to m_dir and use read_path.
    static Document read_text(std::string_view text, DocFormat format) {
        auto document = read(as_bytes(text), format);
        EXPECT_TRUE(document) << format_name(format);
        return document ? std::move(*document) : Document{};
    }
    // A failed write gives an empty string. A later check that some text is absent would still
    // pass on it, so the EXPECT here is what marks the failure.
    static std::string written(const Document& document, DocFormat format) {
        auto bytes = write(document, format);
        EXPECT_TRUE(bytes) << format_name(format);
        return bytes ? as_string(*bytes) : std::string();
    }
    // Matches by the text of the key, not by the LossKind object. A misspelt key simply gives
    // false, which an EXPECT_FALSE cannot tell from a loss that was not reported, so change the
    // keys here together with the kinds.
    static bool names(const Losses& losses, std::string_view key) {
        for (const auto& entry : losses.entries())
            if (entry.kind->key == key)
                return true;
        return false;
    }
    // Looks at top-level blocks only and returns null when none is a table. The pointer goes into
    // the document's own blocks, so the document must be kept in a variable and its blocks left
    // alone while the pointer is in use.
    static const Table* first_table(const Document& document) {
        for (const Block& block : document.blocks)
            if (const auto* table = std::get_if<Table>(&block))
                return table;
        return nullptr;
    }
    // The pointers stay valid only while the document lives and its runs are not moved. Run is
    // written with its namespace because testing::Test has a member function Run, which the plain
    // name would find inside a fixture.
    static std::vector<const core::document::Run*> runs(const Document& document) {
        std::vector<const core::document::Run*> out;
        for (const Paragraph* paragraph : document.body_paragraphs())
            for (const core::document::Run& run : paragraph->runs)
                out.push_back(&run);
        return out;
    }

    // gtest builds a new fixture object for each test, so every test has its own folder and names
    // such as pic.png and page.md can be reused.
    test_support::TempDir m_dir{"ravilo-md-carried-"};
};

// Each source must give exactly two rows, the first a header and the second not, both when first
// read and after a save and reload in each other format. Four sources by four targets make 16
// round trips.
TEST_F(MarkdownCarried, HeaderRowsAreReadAndWrittenByEveryFormat) {
    struct Source {
        const char* name;
        DocFormat format;
        const char* text;
    };
    // The "th row" case fixes the rule for tables without a thead: its first row is all th and
    // counts as a header, while its second mixes th with td and does not. In the RTF source only
    // the first row carries \trhdr.
    const Source sources[] = {
        {"pipe table", DocFormat::Markdown, "| a | b |\n| --- | --- |\n| 1 | 2 |\n"},
        {"thead", DocFormat::Html, "<table><thead><tr><td>a</td><td>b</td></tr></thead><tbody><tr><td>1</td><td>2</td></tr></tbody></table>"},
        {"th row", DocFormat::Html, "<table><tr><th>a</th><th>b</th></tr><tr><th>1</th><td>2</td></tr></table>"},
        {"trhdr", DocFormat::Rtf,
         "{\\rtf1\\ansi\\trowd\\trhdr\\cellx1000\\cellx2000 a\\cell b\\cell\\row\\trowd\\cellx1000\\cellx2000 1\\cell 2\\cell\\row}"},
    };
    for (const Source& source : sources) {
        Document document = read_text(source.text, source.format);
        const Table* table = first_table(document);
        // Has to stop the test on failure, because the next lines index rows 0 and 1.
        ASSERT_TRUE(table && table->rows.size() == 2) << source.name;
        EXPECT_TRUE(table->rows[0].header) << source.name;
        EXPECT_FALSE(table->rows[1].header) << source.name;
        for (DocFormat target : targets) {
            if (target == source.format)
                continue;
            // The loss report is checked beside the real round trip, so a writer that keeps the
            // header but still warns about it fails as well.
            EXPECT_FALSE(names(losses_as(document, target), "table_header_rows")) << source.name << " to " << format_name(target);
            auto bytes = write(document, target);
            ASSERT_TRUE(bytes) << source.name << " to " << format_name(target);
            // Kept in a variable because back points into it.
            auto again = read(*bytes, target);
            ASSERT_TRUE(again) << source.name << " to " << format_name(target);
            const Table* back = first_table(*again);
            ASSERT_TRUE(back && back->rows.size() == 2) << source.name << " to " << format_name(target);
            EXPECT_TRUE(back->rows[0].header) << source.name << " to " << format_name(target);
            EXPECT_FALSE(back->rows[1].header) << source.name << " to " << format_name(target);
        }
    }
}

TEST_F(MarkdownCarried, HeaderRowsAsOtherProgramsReadThem) {
    Document document = read_text("| Name | Size |\n| --- | --- |\n| a | 1 |\n", DocFormat::Markdown);
    std::string html = written(document, DocFormat::Html);
    // Pins the writer's exact layout, line break included: the head row is in a thead, its cells
    // are th, and the cell text is still a paragraph inside the cell.
    EXPECT_NE(html.find("<thead>\n<tr><th><p>Name</p>"), std::string::npos) << html;
    // pandoc takes a table without a head as one with an empty head row.
    fs::path page = m_dir.path() / "table.html";
    test_support::write_file(page, html);
    // The single quotes keep the shell from splitting the path, which works as long as the path
    // holds no single quote itself. If the command prints nothing, the first line is empty and the
    // next check fails.
    std::string gfm = test_support::shell("pandoc -f html -t gfm '" + page.string() + "'");
    EXPECT_EQ(gfm.substr(0, gfm.find('\n')), "| Name | Size |") << gfm;
    // LibreOffice repeats the DOCX header row: its own page of it has the row in a thead.
    fs::path docx = m_dir.path() / "table.docx";
    test_support::write_file(docx, written(document, DocFormat::Docx));
    auto converted = test_support::soffice_convert(m_dir.path(), docx, "html", "html", m_dir.path() / "lo");
    ASSERT_TRUE(converted);
    std::string lo = test_support::read_file(*converted);
    // Searched without the closing bracket so that a thead with attributes is found too.
    auto head = lo.find("<thead");
    ASSERT_NE(head, std::string::npos) << lo;
    EXPECT_NE(lo.find("Name", head), std::string::npos);
    EXPECT_GT(lo.find("a", lo.find("</thead>")), lo.find("</thead>"));
}

TEST_F(MarkdownCarried, PipeTableAlignmentIsTheCellsAlignment) {
    Document document = read_text("| l | c | r |\n| :-- | :-: | --: |\n| 1 | 2 | 3 |\n", DocFormat::Markdown);
    // Indexed by column. The left column is marked ":--" in the source, so its cells must come
    // back as Left and not merely as unaligned text.
    const Align expected[] = {Align::Left, Align::Center, Align::Right};
    for (DocFormat target : {DocFormat::Html, DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
        auto again = read(as_bytes(written(document, target)), target);
        ASSERT_TRUE(again) << format_name(target);
        const Table* table = first_table(*again);
        ASSERT_TRUE(table) << format_name(target);
        // Header and body rows are both checked, since the alignment belongs to each cell's
        // paragraphs and not to a column object.
        for (const Row& row : table->rows)
            for (std::size_t c = 0; c < 3 && c < row.cells.size(); ++c)
                for (const Paragraph& paragraph : row.cells[c].paragraphs)
                    EXPECT_EQ(paragraph.format.align, expected[c]) << format_name(target) << " column " << c;
        // A column whose cells share one alignment is written with it.
        std::string markdown = written(*again, DocFormat::Markdown);
        // Left is written as a bare "---", so the source's ":--" does not return: Left, Center,
        // Right give "---", ":---:", "---:".
        EXPECT_NE(markdown.find("| --- | :---: | ---: |"), std::string::npos) << format_name(target) << "\n" << markdown;
        // The delimiter row already carries the cells' alignment, so it must not also be reported
        // as lost paragraph layout.
        EXPECT_FALSE(names(losses_as(*again, DocFormat::Markdown), "paragraph_layouts")) << format_name(target);
        EXPECT_FALSE(names(losses_as(document, target), "table_alignments")) << format_name(target);
    }
    // Cells of one column that differ keep their own alignment and the column none.
    Table mixed = Table::grid(2, 1);
    // Only the first of the two rows is centred. The column then has no shared alignment, so its
    // delimiter must stay "---". This has to be set before emplace_back, which copies the table.
    mixed.rows[0].cells[0].paragraphs[0].format.align = Align::Center;
    Document built;
    built.blocks.emplace_back(mixed);
    EXPECT_NE(written(built, DocFormat::Markdown).find("| --- |"), std::string::npos);
}

TEST_F(MarkdownCarried, PicturesByPathAndByAddressReachEveryFormat) {
    // Must exist before read_path runs, as the picture is loaded during the read. missing.png is
    // never written, which makes it the case of a path that leads to no file.
    test_support::write_file(m_dir.path() / "pic.png", test_support::tiny_png());
    fs::path page = m_dir.path() / "page.md";
    test_support::write_file(page, "![a red box](pic.png)\n\n![remote](https://example.org/r.png) and ![gone](missing.png)\n");
    auto document = read_path(page, DocFormat::Markdown);
    ASSERT_TRUE(document);
    // One side given keeps the picture's proportions.
    fs::path sized = m_dir.path() / "sized.md";
    test_support::write_file(sized, "<img src=\"pic.png\" width=\"30\">\n");
    auto scaled = read_path(sized, DocFormat::Markdown);
    ASSERT_TRUE(scaled && !scaled->images.empty());
    const auto& natural = Image::from_data(document->images[0].data, "png");
    // A width of 30 CSS pixels is 30 × 0.75 = 22.5 points. The height is not given, so the next
    // check derives it from the natural size: natural height × 22.5 / natural width.
    EXPECT_FLOAT_EQ(scaled->images[0].width, 22.5f);
    EXPECT_FLOAT_EQ(scaled->images[0].height, natural.height * 22.5f / natural.width);
    struct Expect {
        DocFormat target;
        std::string part;  // in a package: the entry looked at
        std::vector<std::string> shown;
        bool warned;
    };
    // DOCX appears twice because the addresses are in the relationships part, while document.xml
    // holds the references and the alternative text. ODT writes "../missing.png" since a relative
    // address starts inside the package and must first step out of it. RTF embeds pic.png but has
    // only the alternative text for the other two, so it is the one case that warns.
    const Expect cases[] = {
        {DocFormat::Html, "", {"<img src=\"pic.png\" alt=\"a red box\"", "<img src=\"https://example.org/r.png\" alt=\"remote\">",
                               "<img src=\"missing.png\" alt=\"gone\">"}, false},
        {DocFormat::Docx, "word/_rels/document.xml.rels",
         {"Target=\"https://example.org/r.png\" TargetMode=\"External\"", "Target=\"missing.png\" TargetMode=\"External\"",
          "Target=\"media/ravilo_image"}, false},
        {DocFormat::Docx, "word/document.xml", {"r:embed=", "r:link=", "descr=\"a red box\""}, false},
        {DocFormat::Odt, "content.xml", {"xlink:href=\"https://example.org/r.png\"", "xlink:href=\"../missing.png\"",
                                          "xlink:href=\"Pictures/"}, false},
        {DocFormat::Rtf, "", {"\\pict\\pngblip", "remote", "gone"}, true},
    };
    for (const Expect& c : cases) {
        std::string out = written(*document, c.target);
        // HTML and RTF are searched whole; for a package the output is replaced by the one entry
        // named in part.
        if (!c.part.empty())
            out = test_support::entry_data(out, c.part);
        for (const std::string& shown : c.shown)
            EXPECT_NE(out.find(shown), std::string::npos) << format_name(c.target) << " " << shown << "\n" << out;
        EXPECT_EQ(names(losses_as(*document, c.target), "linked_pictures"), c.warned) << format_name(c.target);
    }
    // The embedded picture comes back from the office formats.
    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt}) {
        auto again = read(as_bytes(written(*document, target)), target);
        ASSERT_TRUE(again);
        std::string html = written(*again, DocFormat::Html);
        // Before the round trip the page pointed to pic.png by name. The picture read back from a
        // package is instead written into the page as base64 data.
        EXPECT_NE(html.find("base64"), std::string::npos) << format_name(target);
    }
    // The same file read from bytes alone (no folder) links every picture.
    auto from_bytes = read(as_bytes(test_support::read_file(page)), DocFormat::Markdown);
    ASSERT_TRUE(from_bytes);
    // The closing bracket right after alt is part of the check: no size is written for a picture
    // whose bytes were not read.
    EXPECT_NE(written(*from_bytes, DocFormat::Html).find("<img src=\"pic.png\" alt=\"a red box\">"), std::string::npos);
    // The page's own format writes it as it was.
    EXPECT_EQ(written(*document, DocFormat::Markdown), test_support::read_file(page));
    // A picture inside a link (a badge) leads where the link does.
    Document badge = *from_bytes;
    // Puts the link on every run, the text between the pictures included, and works on a copy of
    // the document.
    for (Block& block : badge.blocks)
        if (auto* paragraph = std::get_if<Paragraph>(&block))
            for (core::document::Run& run : paragraph->runs)
                run.style.link = Symbol("https://example.org/ci");
    EXPECT_NE(written(badge, DocFormat::Html).find("<a href=\"https://example.org/ci\"><img src=\"pic.png\""), std::string::npos);
}

// A page names a picture by the address written, an absolute path too: that
// reads no file. The office formats would read or link a file outside the
// page's folder, so they leave it out and say so. A reference's picture is
// the definition's.
TEST_F(MarkdownCarried, PicturesAtAbsolutePathsReachOnlyPages) {
    test_support::write_file(m_dir.path() / "pic.png", test_support::tiny_png());
    fs::path page = m_dir.path() / "page.md";
    // The C++ escape leaves one backslash in the address, which the HTML check below expects as
    // %5C. The reference [p] is defined after its use, so it can be resolved only once the
    // definition has been read.
    test_support::write_file(page, "![abs](/srv/p\\x.png \"t\") ![ref][p]\n\n[p]: <pic.png> \"title\"\n");
    auto document = read_path(page, DocFormat::Markdown);
    ASSERT_TRUE(document);
    // The absolute path gets no entry in images, so the only one belongs to the reference and
    // index 0 below is pic.png.
    ASSERT_EQ(document->images.size(), 1u);
    EXPECT_FALSE(document->images[0].data.empty());  // the reference's picture, read from the folder
    const std::string html = written(*document, DocFormat::Html);
    for (std::string_view shown : {"<img src=\"/srv/p%5Cx.png\" alt=\"abs\">", "<img src=\"pic.png\" alt=\"ref\""})
        EXPECT_NE(html.find(shown), std::string::npos) << shown << "\n" << html;
    EXPECT_FALSE(names(losses_as(*document, DocFormat::Html), "linked_pictures"));
    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
        std::string out = written(*document, target);
        // Looks where each format keeps a picture's address: the relationships part in DOCX,
        // content.xml in ODT, and the whole text in RTF.
        if (target != DocFormat::Rtf)
            out = test_support::entry_data(out, target == DocFormat::Docx ? "word/_rels/document.xml.rels" : "content.xml");
        EXPECT_EQ(out.find("/srv"), std::string::npos) << format_name(target);
        // DOCX and ODT warn here although they link web addresses and relative paths without a
        // warning in the test above. The absolute path makes the difference.
        EXPECT_TRUE(names(losses_as(*document, target), "linked_pictures")) << format_name(target);
    }
    EXPECT_EQ(written(*document, DocFormat::Markdown), test_support::read_file(page));
}

TEST_F(MarkdownCarried, RawHtmlPassesIntoPagesAndIsReadForOtherFormats) {
    test_support::write_file(m_dir.path() / "pic.png", test_support::tiny_png());
    // Covers raw blocks (figure, table, script) and inline tags within a Markdown paragraph, as
    // the two are reported under separate loss keys, html_blocks and inline_html.
    const std::string source =
        "# Raw\n\n"
        "<figure><img src=\"pic.png\" alt=\"fig\"><figcaption>Caption here</figcaption></figure>\n\n"
        "<table><tr><th>Head</th></tr><tr><td>Cell</td></tr></table>\n\n"
        "Some <b>bold</b> and <i>slanted</i> words.\n\n"
        "<script>alert(1)</script>\n";
    fs::path page = m_dir.path() / "raw.md";
    test_support::write_file(page, source);
    auto document = read_path(page, DocFormat::Markdown);
    ASSERT_TRUE(document);

    std::string html = written(*document, DocFormat::Html);
    for (std::string_view kept : {"<figure><img src=\"pic.png\" alt=\"fig\"><figcaption>Caption here</figcaption></figure>",
                                  "<table><tr><th>Head</th></tr><tr><td>Cell</td></tr></table>"})
        EXPECT_NE(html.find(kept), std::string::npos) << kept << "\n" << html;
    // Either pair of tags will do: the inline HTML may pass through as written or be rebuilt from
    // the bold and italic styles.
    EXPECT_TRUE(html.find("Some <b>bold</b> and <i>slanted</i> words.") != std::string::npos
                || html.find("Some <strong>bold</strong> and <em>slanted</em> words.") != std::string::npos) << html;
    // Scripts are the exception to raw blocks passing through. Leaving one out is not reported
    // under html_blocks, as the next check shows.
    EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
    EXPECT_FALSE(names(losses_as(*document, DocFormat::Html), "html_blocks"));

    for (DocFormat target : {DocFormat::Docx, DocFormat::Odt, DocFormat::Rtf}) {
        EXPECT_FALSE(names(losses_as(*document, target), "html_blocks")) << format_name(target);
        EXPECT_FALSE(names(losses_as(*document, target), "inline_html")) << format_name(target);
        auto again = read(as_bytes(written(*document, target)), target);
        ASSERT_TRUE(again) << format_name(target);
        std::size_t pictures = 0;
        std::string bold, slanted;
        for (const core::document::Run* run : runs(*again)) {
            // The index is compared with the size of images before it is used, and a picture
            // counts only if its bytes came back, so a mere link to pic.png would leave the count
            // at 0.
            pictures += run->image && *run->image < again->images.size() && !again->images[*run->image].data.empty() ? 1 : 0;
            // Pieces are joined, so a format may split the word over several runs. The exact match
            // below still fails if any other of these runs comes back bold.
            if (run->style.bold)
                bold += run->text;
            if (run->style.italic)
                slanted += run->text;
        }
        EXPECT_EQ(pictures, 1u) << format_name(target);
        EXPECT_EQ(bold, "bold") << format_name(target);
        EXPECT_EQ(slanted, "slanted") << format_name(target);
        const Table* table = first_table(*again);
        ASSERT_TRUE(table && table->rows.size() == 2) << format_name(target);
        EXPECT_TRUE(table->rows[0].header) << format_name(target);
        EXPECT_EQ(table->rows[1].cells[0].text(), "Cell") << format_name(target);
        EXPECT_NE(again->plain_text().find("Caption here"), std::string::npos) << format_name(target);
        EXPECT_NE(again->plain_text().find("Some bold and slanted words."), std::string::npos) << format_name(target);
        // The script's content must not turn up as ordinary text once its tags are gone.
        EXPECT_EQ(again->plain_text().find("alert"), std::string::npos) << format_name(target);
    }
    // A Markdown save still writes them as written.
    EXPECT_EQ(written(*document, DocFormat::Markdown), source);
}

} // namespace

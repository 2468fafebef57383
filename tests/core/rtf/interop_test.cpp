// RTF from and for other programs: LibreOffice writes a document with the
// structures the reader knows, and LibreOffice and pandoc read it and ours.
// Texts are compared as their sequences of words (letters of any script),
// which sets aside the list bullets, note numbers, table rules and spacing
// each program lays out its own way.
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/docx/docx.hpp"
#include "core/text/utf8.hpp"
#include "tests/core/rtf/rtf_support.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/words.hpp"

namespace core::document::rtf {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// A flat OpenDocument text holding one of each structure the test looks for: header, footer with a
// page number, footnote, list, comment, tracked insertion, table with a merged cell, and picture.
// The text starts on the line of the opening quote because an XML declaration may have nothing
// before it, not even a line break.
const char* const fodt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:master-styles><style:master-page style:name="Standard"><style:header><text:p>Header line</text:p></style:header><style:footer><text:p>Page <text:page-number text:select-page="current">1</text:page-number></text:p></style:footer></style:master-page></office:master-styles>
<office:body><office:text>
<text:tracked-changes><text:changed-region text:id="ct1"><text:insertion><office:change-info><dc:creator>Editor</dc:creator><dc:date>2024-03-05T14:07:00</dc:date></office:change-info></text:insertion></text:changed-region></text:tracked-changes>
<text:h text:outline-level="1">Birinchi sarlavha</text:h>
<text:p>O‘zbek matni va кириллица ўқғҳ, Русский текст.<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Izoh matni</text:p></text:note-body></text:note> Keyin.</text:p>
<text:list><text:list-item><text:p>Birinchi</text:p></text:list-item><text:list-item><text:p>Ikkinchi</text:p></text:list-item></text:list>
<text:p>Sharh<office:annotation><dc:creator>Ann</dc:creator><text:p>Comment body</text:p></office:annotation> bor. <text:change-start text:change-id="ct1"/>Inserted words<text:change-end text:change-id="ct1"/>.</text:p>
<table:table table:name="T"><table:table-column table:number-columns-repeated="3"/>
<table:table-row><table:table-cell table:number-columns-spanned="2"><text:p>Merged</text:p></table:table-cell><table:covered-table-cell/><table:table-cell><text:p>Cee</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p>Dee</text:p></table:table-cell><table:table-cell><text:p>Eee</text:p></table:table-cell><table:table-cell><text:p>Eff</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>Rasm: <draw:frame svg:width="1cm" svg:height="1cm"><draw:image><office:binary-data>iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGNg+M/AAAADAQEAyf6S7wAAAABJRU5ErkJggg==</office:binary-data></draw:image></draw:frame> tugadi.</text:p>
</office:text></office:body></office:document>
)";

using test_support::words;

// Holds the conversions and readings the tests compare, all done in a temporary folder.
// LibreOffice and pandoc run as outside programs, so both must be present for the tests to pass.
class Interop : public testing::Test {
protected:
    // The output path, or empty.
    fs::path soffice(const fs::path& input, const std::string& filter, const std::string& extension) {
        // A failed conversion becomes an empty path, which the callers check.
        return test_support::soffice_convert(m_dir.path(), input, filter, extension, m_dir / "out").value_or(fs::path());
    }
    std::string office_text(const fs::path& rtf) {
        fs::path txt = soffice(rtf, "txt:Text (encoded):UTF8", "txt");
        // An ASSERT returns without a value and so cannot stand in a function that returns one.
        // The check is recorded as a failure and the function goes on.
        EXPECT_FALSE(txt.empty());
        return test_support::read_file(txt);
    }
    std::string pandoc_text(const fs::path& rtf) {
        return test_support::shell("pandoc -f rtf -t plain '" + rtf.string() + "'");
    }
    Document read_file(const fs::path& path) {
        std::string bytes = test_support::read_file(path);
        auto document = read(bytes_of(bytes));
        EXPECT_TRUE(document);
        // After a failed read the caller gets an empty document, so its own checks fail instead of
        // an absent value being read.
        return document ? std::move(*document) : Document{};
    }

    test_support::TempDir m_dir{"ravilo-rtf-interop-"};
};

TEST_F(Interop, OfficeRtfReadsAsOfficeAndPandocReadIt) {
    test_support::write_file(m_dir / "in.fodt", fodt);
    fs::path rtf = soffice(m_dir / "in.fodt", "rtf", "rtf");
    ASSERT_FALSE(rtf.empty());
    Document d = read_file(rtf);

    // These words are the yardstick for the whole test: LibreOffice's and pandoc's text of the
    // same file, LibreOffice's text of our RTF, and the DOCX made from it must all match them.
    std::vector<std::string> ours = words(d.plain_text());
    EXPECT_EQ(ours, words(office_text(rtf)));
    EXPECT_EQ(ours, words(pandoc_text(rtf)));

    ASSERT_EQ(d.notes.size(), 1u);
    EXPECT_EQ(words(d.notes[0].paragraphs.at(0).text()), (std::vector<std::string>{"Izoh", "matni"}));
    ASSERT_EQ(d.comments.size(), 1u);
    EXPECT_EQ(d.comments[0].author, "Ann");
    EXPECT_EQ(d.comments[0].text, "Comment body");
    ASSERT_EQ(d.images.size(), 1u);
    EXPECT_EQ(d.images[0].media_type, "png");
    EXPECT_EQ(d.section.bands.header.at(0).text(), "Header line");
    // The footer also shows a literal 1, so the text alone would not prove that the page number
    // came through as a field.
    bool page_field = false;
    for (const auto& run : d.section.bands.footer.at(0).runs)
        page_field |= run.field == Field::Page;
    EXPECT_TRUE(page_field);
    // The insertion may lie in any block and any run, so all are searched. Author, kind and a date
    // must be found together on one run.
    bool inserted_by_editor = false;
    for (const Block& block : d.blocks)
        for (const Paragraph* p : Document::block_paragraphs(block))
            for (const auto& run : p->runs)
                // Dated as LibreOffice dates it.
                inserted_by_editor |= run.revision && run.revision->author == Symbol("Editor")
                                      && run.revision->kind == RevisionKind::Insertion && run.revision->date;
    EXPECT_TRUE(inserted_by_editor);
    // Keeps the last table found; the source document has just one.
    const Table* table = nullptr;
    for (const Block& block : d.blocks)
        if (const auto* t = std::get_if<Table>(&block))
            table = t;
    ASSERT_TRUE(table);
    // The cell "Merged" covers two of the three columns.
    EXPECT_EQ(table->rows.at(0).cells.at(0).span, 2u);

    // Written back, read again: the same model, and LibreOffice sees the same words.
    test_support::write_file(m_dir / "ours.rtf", write(d));
    Document again = read_file(m_dir / "ours.rtf");
    // Runs point to notes and comments by index, so equal blocks mean the same only if those lists
    // are equal too.
    EXPECT_EQ(again.blocks, d.blocks);
    EXPECT_EQ(again.notes, d.notes);
    EXPECT_EQ(again.comments, d.comments);
    EXPECT_EQ(again.section, d.section);
    EXPECT_EQ(words(office_text(m_dir / "ours.rtf")), ours);
    // LibreOffice turns our RTF into DOCX, which our own DOCX reader then opens. Words lost by the
    // RTF writer would be missing here as well.
    fs::path docx = soffice(m_dir / "ours.rtf", "docx", "docx");
    ASSERT_FALSE(docx.empty());
    std::string docx_bytes = test_support::read_file(docx);
    auto opened = docx::read(bytes_of(docx_bytes));
    ASSERT_TRUE(opened);
    EXPECT_EQ(words(opened->plain_text()), ours);
}

TEST_F(Interop, PandocReadsOurRtf) {
    // pandoc drops the character after every "?" fallback of a Unicode
    // escape (it cannot read its own RTF either), so this text is ASCII.
    test_support::write_file(m_dir / "in.md", "# Title here\n\nSome *emphasis* and a [link](http://x.test/).\n\n"
                                              "| a | b |\n|---|---|\n| c | d |\n");
    // -s makes pandoc write a complete RTF document; without it the output is a fragment that
    // lacks the \rtf1 header.
    std::string rtf = test_support::shell("pandoc -s -f markdown -t rtf '" + (m_dir / "in.md").string() + "'");
    auto d = read(bytes_of(rtf));
    ASSERT_TRUE(d);
    // The expected words come from the Markdown directly, not by way of pandoc's RTF.
    EXPECT_EQ(words(d->plain_text()), words(test_support::shell("pandoc -f markdown -t plain '" +
                                                                (m_dir / "in.md").string() + "'")));
    test_support::write_file(m_dir / "ours.rtf", write(*d));
    EXPECT_EQ(words(pandoc_text(m_dir / "ours.rtf")), words(d->plain_text()));
    EXPECT_EQ(words(office_text(m_dir / "ours.rtf")), words(d->plain_text()));
}

// Nested bullets stay bullets at every level in LibreOffice's reading of our
// RTF, numbered items show their style and the model's numbers, and ours
// reads the kinds back.
TEST_F(Interop, ListsShowInOfficeAsTheModelShowsThem) {
    // The model is built by hand, so the test knows which marker each line must show. Every
    // paragraph has a word of its own by which its line can be found again.
    Document d;
    // Levels 0 to 8 are the nine levels that an RTF list has.
    for (std::uint8_t level = 0; level < 9; ++level) {
        d.blocks.emplace_back(Paragraph::plain(fmt::format("bullet{}", level)));
        std::get<Paragraph>(d.blocks.back()).format.list = ListItem{ListKind::Bullet, level};
    }
    // Each level counts for itself, so both items are expected to show 1.
    for (std::uint8_t level = 0; level < 2; ++level) {
        d.blocks.emplace_back(Paragraph::plain(fmt::format("number{}", level)));
        std::get<Paragraph>(d.blocks.back()).format.list = ListItem{ListKind::Numbered, level};
    }
    d.blocks.emplace_back(Paragraph::plain("end"));
    // Here 0 means that no start is set, and the item shows I. The next one sets 4 and must show
    // IV, where plain counting would give II.
    for (std::uint32_t start : {0u, 4u}) {
        d.blocks.emplace_back(Paragraph::plain(fmt::format("roman{}", start)));
        std::get<Paragraph>(d.blocks.back()).format.list = ListItem{ListKind::Numbered, 0, std::nullopt, NumberStyle::UpperRoman};
        if (start)
            std::get<Paragraph>(d.blocks.back()).format.list->start = start;
    }
    d.blocks.emplace_back(Paragraph::plain("last"));
    test_support::write_file(m_dir / "bullets.rtf", write(d));
    std::string text = office_text(m_dir / "bullets.rtf");
    for (std::size_t level = 0; level < 9; ++level) {
        auto line = text.find(fmt::format("bullet{}", level));
        ASSERT_NE(line, std::string::npos) << text;
        // On the first line rfind finds no line break and returns npos, and npos + 1 wraps to 0,
        // the start of the text. The marker is then all that stands before the word: the indent
        // and the bullet.
        auto start = text.rfind('\n', line) + 1;
        auto marker = text.substr(start, line - start);
        EXPECT_EQ(marker.find_first_of("0123456789"), std::string::npos) << "level " << level << ":\n" << text;
        // At least 5 bytes are needed at level 0 and 37 at level 8. The size counts bytes, so a
        // bullet outside ASCII adds more than one.
        EXPECT_GT(marker.size(), 4 * (level + 1)) << "indented by its level:\n" << text;
    }
    EXPECT_NE(text.find("1. number0"), std::string::npos) << text;
    EXPECT_NE(text.find("1. number1"), std::string::npos) << text;
    EXPECT_NE(text.find("I. roman0"), std::string::npos) << text;
    EXPECT_NE(text.find("IV. roman4"), std::string::npos) << text;
    auto back = read_file(m_dir / "bullets.rtf");
    // The first eleven blocks are the nine bullets and the two numbered items; the plain and Roman
    // paragraphs after them are not compared.
    for (std::size_t i = 0; i < 11; ++i)
        EXPECT_EQ(std::get<Paragraph>(back.blocks.at(i)).format.list->kind, std::get<Paragraph>(d.blocks[i]).format.list->kind);
}

} // namespace
} // namespace core::document::rtf

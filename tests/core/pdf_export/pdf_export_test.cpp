/*
 * Exports documents built in memory to PDF and reads the files back with command-line tools such
 * as qpdf, pdftotext and pdfimages. The PdfExport tests share one PDF of a sample document,
 * exported once before the first of them runs, and only read it. The picture and error tests run
 * exports of their own, to see what is reported when a picture does not decode, the target cannot
 * be written or the work is cancelled. Text, counts and positions expected by the tests come from
 * the sample's builder, so the two must change together.
 */
#include "core/pdf_export/pdf_export.hpp"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"
#include <leptonica/allheaders.h>

#include "core/document/edit.hpp"

namespace core::pdf_export {
namespace {
namespace doc = core::document;
namespace fs = std::filesystem;

// Returns what the command writes to standard output. Its exit status is dropped and standard
// error is not captured unless the command redirects it. If the pipe cannot be opened the result
// is empty, which the callers' searches then report as missing text.
std::string run(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::array<char, 4096> buffer{};
    // fgets stops at a newline or after 4095 characters; a longer line arrives in pieces that are
    // joined again here.
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get()))
        out += buffer.data();
    return out;
}

// A private folder for one test, removed afterwards.
struct TempDir {
    // Must stay above path, which refers into it: members are initialised in the order they are
    // declared.
    platform::TempDir dir = *platform::TempDir::create("pdf-export-");
    const fs::path& path = dir.path();
};

doc::SharedBytes red_square_png() {
    PIX* pix = pixCreate(40, 30, 32);
    // Leptonica keeps red in the highest byte of a 32-bit pixel, so this fills the picture with
    // full red.
    pixSetAllArbitrary(pix, 0xff000000);
    l_uint8* data = nullptr;
    size_t size = 0;
    pixWriteMemPng(&data, &size, pix, 0.0);
    pixDestroy(&pix);
    // Leptonica allocated the encoded buffer and the caller has to free it, so the bytes are
    // copied out before lept_free.
    doc::Bytes bytes(reinterpret_cast<std::byte*>(data), reinterpret_cast<std::byte*>(data) + size);
    lept_free(data);
    return bytes;
}

doc::Paragraph styled(std::string_view text, doc::RunStyle style) {
    doc::Paragraph p;
    p.runs.push_back(doc::Run::plain(text, style));
    return p;
}

// Builds the document the shared PDF is made from. Pictures and notes are placed in the text by
// index and their contents are added to the document afterwards, so the order in images and notes
// must match the indexes used in the runs.
doc::Document sample_document() {
    std::vector<doc::Paragraph> paragraphs;
    doc::Paragraph title = doc::Paragraph::plain("Hisobot — Отчёт");
    title.format.role = doc::Role::title();
    paragraphs.push_back(title);
    doc::RunStyle bold;
    bold.bold = true;
    doc::Paragraph mixed = styled("O‘zbekiston ", bold);
    mixed.push_text("Ўзбекистон ", {});
    doc::RunStyle italic;
    italic.italic = true;
    mixed.push_text("Россия", italic);
    // Points at notes[0], which is filled near the end of this function.
    mixed.runs.push_back(doc::Run::note_atom(0));
    paragraphs.push_back(mixed);
    for (int i = 0; i < 3; ++i) {
        doc::Paragraph item = doc::Paragraph::plain("Bandlar ro‘yxati " + std::to_string(i + 1));
        // Only the list format is set; the text holds no number in front. The "2. " that a test
        // looks for before "Bandlar ro‘yxati 2" must therefore come from the exporter.
        item.format.list = doc::ListItem{doc::ListKind::Numbered, 0};
        paragraphs.push_back(item);
    }
    doc::Paragraph picture;
    picture.runs.push_back(doc::Run::image_atom(0));
    paragraphs.push_back(picture);
    // Enough two-script lines to spread the document over at least three pages. They are numbered
    // from 0, so the last one reads "Matn qatori 79", which a test expects on the final page.
    for (int i = 0; i < 80; ++i)
        paragraphs.push_back(doc::Paragraph::plain(
            "Matn qatori " + std::to_string(i) + ": tez jigarrang tulki dangasa it ustidan sakraydi, "
            "быстрая коричневая лиса прыгает через ленивую собаку."));
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    doc::Table table = doc::Table::grid(2, 3);
    table.rows[0].cells[0].paragraphs[0] = doc::Paragraph::plain("Ustun A");
    table.rows[1].cells[2].paragraphs[0] = doc::Paragraph::plain("Ячейка");
    // The title, the mixed paragraph and the three list items take places 0 to 4, so place 5 puts
    // the table between the list and the picture.
    document.blocks.insert(document.blocks.begin() + 5, table);
    document.images.push_back(doc::Image::from_data(red_square_png(), "png"));
    document.notes.push_back({{doc::Paragraph::plain("Izoh matni")}, std::nullopt});
    // The numbers are fields, filled in for the page being drawn: on page 2 of 4 the footer reads
    // "Sahifa 2 / 4".
    doc::Paragraph footer = doc::Paragraph::plain("Sahifa ");
    footer.runs.push_back(doc::Run::field_atom(doc::Field::Page));
    footer.runs.push_back(doc::Run::plain(" / "));
    footer.runs.push_back(doc::Run::field_atom(doc::Field::NumPages));
    document.section.bands.footer.push_back(footer);
    return document;
}

class PdfExport : public testing::Test {
protected:
    // Runs once for the whole suite. The tests must leave the PDF as it is, since they may run in
    // any order and all read the same file.
    static void SetUpTestSuite() {
        dir = new TempDir;
        pdf = dir->path / "report.pdf";
        ASSERT_TRUE(export_document(sample_document(), fonts::FontCatalog::builtin_only(), pdf));
    }
    // Deleting the holder also removes the folder and the PDF in it.
    static void TearDownTestSuite() { delete dir; }
    static inline TempDir* dir = nullptr;
    static inline fs::path pdf;
};

TEST_F(PdfExport, WritesAFileQpdfAccepts) {
    std::string check = run("qpdf --check '" + pdf.string() + "' 2>&1");
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    // No working file may stay beside the finished PDF.
    EXPECT_FALSE(fs::exists(pdf.string() + ".tmp"));
}

TEST_F(PdfExport, EmbedsSubsetFonts) {
    std::string fonts = run("pdffonts '" + pdf.string() + "'");
    // In a PDF a subset font's name starts with a six-letter tag and a plus sign, so the plus
    // shows that only part of the face was embedded.
    EXPECT_NE(fonts.find("+NotoSans-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("+NotoSans-SemiBold"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("CID TrueType"), std::string::npos) << fonts;
    // pdffonts prints yes or no, padded with spaces, for embedded, subset and Unicode map. A no in
    // any of these columns is caught, not only in the first.
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "every font embedded:\n" << fonts;
    // Subsets keep a many-page document small (the full faces are 500 KB each).
    EXPECT_LT(fs::file_size(pdf), 400'000u);
}

TEST_F(PdfExport, TextIsExtractableInReadingOrder) {
    // Only page one is read, so the footnote has to be on the page of its reference. With -layout
    // the text follows its place on the page, which makes the offsets below a check of position.
    std::string text = run("pdftotext -layout -f 1 -l 1 '" + pdf.string() + "' -");
    std::size_t title = text.find("Hisobot — Отчёт");
    std::size_t latin = text.find("O‘zbekiston");
    std::size_t cyrillic = text.find("Ўзбекистон");
    std::size_t item = text.find("2. Bandlar ro‘yxati 2");
    std::size_t cell = text.find("Ячейка");
    std::size_t note = text.find("Izoh matni");
    // A missing string gives npos, the largest value. Without these checks a lost footnote would
    // still pass the comparison that puts it after the table cell.
    ASSERT_NE(title, std::string::npos) << text;
    ASSERT_NE(latin, std::string::npos) << text;
    ASSERT_NE(cyrillic, std::string::npos) << text;
    ASSERT_NE(item, std::string::npos) << text;
    ASSERT_NE(cell, std::string::npos) << text;
    ASSERT_NE(note, std::string::npos) << text;
    EXPECT_LT(title, latin);
    EXPECT_LT(latin, cyrillic);
    EXPECT_LT(cyrillic, item);
    EXPECT_LT(item, cell);
    EXPECT_LT(cell, note); // the footnote sits at the foot of its page
}

TEST_F(PdfExport, BreaksPagesAndNumbersThemInTheFooter) {
    std::string info = run("pdfinfo '" + pdf.string() + "'");
    std::size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos);
    // "Pages:" is six characters long, and stoi skips the blanks before the number.
    int pages = std::stoi(info.substr(at + 6));
    EXPECT_GE(pages, 3);
    // On the last page both fields show the same number, for example "Sahifa 4 / 4", so one search
    // checks the current page and the total.
    std::string last = run("pdftotext -f " + std::to_string(pages) + " -l " + std::to_string(pages) + " '" +
                           pdf.string() + "' -");
    EXPECT_NE(last.find("Sahifa " + std::to_string(pages) + " / " + std::to_string(pages)), std::string::npos) << last;
    EXPECT_NE(last.find("Matn qatori 79"), std::string::npos);
}

TEST_F(PdfExport, DrawsThePicture) {
    std::string images = run("pdfimages -list '" + pdf.string() + "'");
    // Width, height and colour as pdfimages lists them: the picture keeps its own 40 by 30 pixels
    // and is not resampled.
    EXPECT_NE(images.find("   40    30  rgb"), std::string::npos) << images;
}

doc::SharedBytes red_square_jpeg() {
    PIX* pix = pixCreate(40, 30, 32);
    pixSetAllArbitrary(pix, 0xff000000);
    l_uint8* data = nullptr;
    size_t size = 0;
    pixWriteMemJpeg(&data, &size, pix, 90, 0);
    pixDestroy(&pix);
    doc::Bytes bytes(reinterpret_cast<std::byte*>(data), reinterpret_cast<std::byte*>(data) + size);
    lept_free(data);
    return bytes;
}

// Keeps the opening bytes, so the data still starts like a picture of its kind but ends too early
// to decode in full.
doc::SharedBytes first_half(const doc::SharedBytes& whole) {
    const auto bytes = whole.span();
    return doc::Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
}

// A whole picture and a damaged one, each in a paragraph of its own.
doc::Document with_pictures(doc::Image damaged) {
    std::vector<doc::Paragraph> paragraphs{doc::Paragraph::plain("before")};
    for (std::size_t i = 0; i < 2; ++i) {
        doc::Paragraph picture;
        picture.runs.push_back(doc::Run::image_atom(i));
        paragraphs.push_back(std::move(picture));
    }
    doc::Document document = doc::Document::from_paragraphs(std::move(paragraphs));
    // The whole picture must come first: the runs above refer to it as 0 and to the damaged one as
    // 1.
    document.images.push_back(doc::Image::from_data(red_square_png(), "png"));
    document.images.push_back(std::move(damaged));
    return document;
}

// A picture that does not decode must not fail the export. It is counted as a loss and named in
// the warning, while the whole picture beside it is still drawn.
TEST(PdfExportPictures, APictureThatDoesNotDecodeIsNamedAndTheOthersDrawn) {
    const std::string garbage = "not a picture at all, only words in a file named .png";
    const struct {
        const char* name;
        doc::Image damaged;
    } cases[] = {
        {"cut PNG", doc::Image::from_data(first_half(red_square_png()), "png")},
        {"cut JPEG", doc::Image::from_data(first_half(red_square_jpeg()), "jpeg")},
        {"words named .png", doc::Image::from_data(doc::Bytes(reinterpret_cast<const std::byte*>(garbage.data()),
                                                             reinterpret_cast<const std::byte*>(garbage.data()) + garbage.size()),
                                                  "png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path pdf = dir.path / "out.pdf";
        auto exported = export_document(with_pictures(c.damaged), fonts::FontCatalog::builtin_only(), pdf);
        ASSERT_TRUE(exported) << exported.error().text();
        const auto report = exported->save_report();
        EXPECT_EQ(report.lost().count(doc::undecodable_pictures), 1u);
        // The full text is compared, so the singular wording for a count of one is checked as
        // well.
        EXPECT_EQ(report.warnings(), "warning: 1 picture does not decode and is left out\n");
        const std::string images = run("pdfimages -list '" + pdf.string() + "'");
        EXPECT_NE(images.find("   40    30  rgb"), std::string::npos) << images;
    }
}

TEST(PdfExportPictures, WholePicturesAreNoLoss) {
    TempDir dir;
    // Together with the PNG that with_pictures adds, this covers both formats undamaged.
    auto exported = export_document(with_pictures(doc::Image::from_data(red_square_jpeg(), "jpeg")),
                                    fonts::FontCatalog::builtin_only(), dir.path / "out.pdf");
    ASSERT_TRUE(exported) << exported.error().text();
    EXPECT_EQ(exported->save_report().warnings(), "");
    // The listing opens with two heading lines. Starting at the third leaves one line for each
    // picture, and wc ends its count with a newline.
    EXPECT_EQ(run("pdfimages -list '" + (dir.path / "out.pdf").string() + "' | tail -n +3 | wc -l"), "2\n");
}

TEST(PdfExportErrors, UnwritableTargetFailsAndLeavesNothing) {
    auto result = export_document(doc::Document::from_paragraphs({doc::Paragraph::plain("x")}),
                                  fonts::FontCatalog::builtin_only(), "/nonexistent-dir/out.pdf");
    ASSERT_FALSE(result);
    // as_io gives a pointer, so it is checked before the path is read through it.
    ASSERT_TRUE(result.error().as_io());
    // The error names the target the caller asked for, not a working file.
    EXPECT_EQ(result.error().as_io()->path, "/nonexistent-dir/out.pdf");
}

TEST(PdfExportErrors, CancelledBeforeStartWritesNothing) {
    TempDir dir;
    CancelToken cancel;
    // Set before the call, so the export finds the token already cancelled and must fail without
    // creating the target.
    cancel.cancel();
    auto result = export_document(sample_document(), fonts::FontCatalog::builtin_only(), dir.path / "x.pdf", cancel);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "operation cancelled");
    EXPECT_FALSE(fs::exists(dir.path / "x.pdf"));
}

} // namespace
} // namespace core::pdf_export

/*
 * Checks the writing of scans as PDFs with an invisible text layer, from the drawing commands of
 * one page up to whole files made by several workers. Words from recognition are placed over their
 * boxes on the page image, pages are added to a writer in order, and the result is saved under its
 * final name. The first tests look at the produced bytes; the fixture tests build a three-page
 * scan and inspect the output with qpdf, pdfinfo, pdffonts and pdftotext. A cancelled run must
 * leave the output path as it was.
 */
#include "core/ocr/searchable_pdf.hpp"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "core/ocr/ocr_engine.hpp"
#include "core/ocr/parallel_recognition.hpp"
#include "ocr_support.hpp"

using namespace core;
using namespace core::ocr;

TEST(PageContent, PlacesEachWordOverItsBox) {
    std::vector<OcrWord> words{
        {"Salom", 300, 400, 100, 40, 90, 1, 1, 1},
        {"dunyo", 420, 400, 100, 40, 90, 1, 1, 1},
        {"bugun", 540, 400, 100, 40, 90, 1, 1, 1},
        {"yangi", 300, 500, 100, 40, 90, 1, 1, 2},
        {"zero", 300, 600, 0, 40, 90, 1, 1, 3},
    };
    // Pixels per point for a 300 dpi image, about 4.17.
    float scale = 300.0f / 72.0f;
    auto content = page_content(595.2f, 841.92f, words, scale);
    // The image is stretched over the full page first; text mode 3 then makes all following text
    // invisible.
    EXPECT_EQ(content.rfind("q 595.200 0 0 841.920 0 0 cm /Im0 Do Q\nBT\n3 Tr\n", 0), 0u) << content;
    // Words on one line carry a space; the last of a line does not.
    EXPECT_NE(content.find("<00530061006C006F006D0020> Tj"), std::string::npos);
    // The text is written as four hex digits per character. "bugun" ends its line, so no 0020
    // follows it.
    EXPECT_NE(content.find("<0062007500670075006E> Tj"), std::string::npos);
    // The box height of 40 pixels gives the font size, 40 / 4.17 = 9.6 points, and left 300 gives
    // x = 72. PDF counts upwards from the bottom, so the lower edge at 400 + 40 = 440 pixels, or
    // 105.6 points, becomes 841.92 - 105.6 = 736.32.
    EXPECT_NE(content.find("/F1 9.60 Tf\n100.00 Tz\n1 0 0 1 72.00 736.32 Tm\n"), std::string::npos) << content;
    // A word without width cannot be stretched to its box and is left out.
    EXPECT_EQ(content.find("007A00650072006F"), std::string::npos);
    EXPECT_EQ(content.substr(content.size() - 3), "ET\n");
    // A character counts as half the font size, 4.8 points. Four take 19.2 points while the box is
    // 100 pixels or 24 points wide, so the text is stretched to 24 / 19.2 = 125 percent; five
    // letters fill the same box at 100.
    std::vector<OcrWord> four{{"abcd", 0, 0, 100, 40, 90, 1, 1, 1}};
    EXPECT_NE(page_content(100, 100, four, scale).find("/F1 9.60 Tf\n125.00 Tz\n"), std::string::npos);
    EXPECT_EQ(page_content(10, 10, {}, 1), "q 10.000 0 0 10.000 0 0 cm /Im0 Do Q\nBT\n3 Tr\nET\n");
}

TEST(StreamObject, CompressesOnlyWhenItPays) {
    // Compression is asked for, but three bytes would not get smaller, so they are stored plainly
    // and without a filter entry.
    auto small = stream_object("", "abc", true);
    ASSERT_TRUE(small);
    EXPECT_EQ(*small, "<< /Length 3 >>\nstream\nabc\nendstream");
    auto large = stream_object("/Length1 9", std::string(1000, 'x'), true);
    ASSERT_TRUE(large);
    // The caller's own entries stay in front. The compressed length is left open, as it depends on
    // the compressor.
    EXPECT_EQ(large->rfind("<< /Length1 9 /Filter /FlateDecode /Length ", 0), 0u);
}

namespace {

class SearchableRun : public testing::Test {
protected:
    void SetUp() override {
        support::bind();
        // A scan: three page images in a PDF without any text.
        std::vector<std::filesystem::path> images;
        // Latin, Cyrillic and English pages in this order; later tests find one word from each to
        // tell the pages apart.
        const char* lines[3][2] = {{"Birinchi sahifa matni", "Tashkent shahri"},
                                   {"Иккинчи саҳифа", "Самарқанд вилояти"},
                                   {"Third page here", "final words"}};
        for (int i = 0; i < 3; ++i) {
            images.push_back(folder.path() / ("scan" + std::to_string(i) + ".png"));
            support::make_page(images.back(), {lines[i][0], lines[i][1]});
        }
        scan = folder.path() / "scan.pdf";
        // A fatal failure here keeps the test body from running without a scan.
        ASSERT_TRUE(pdf::images_to_pdf(images, scan, JobContext::silent()));
    }

    platform::TempDir folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    std::filesystem::path scan;
};

} // namespace

TEST_F(SearchableRun, WritesAScanWithAnInvisibleTextLayer) {
    auto engine = support::engine({"uzb", "uzb_cyrl", "eng"});
    auto output = folder.path() / "searchable.pdf";
    ASSERT_TRUE(engine.searchable_pdf(pdf::PdfEngine::shared(), scan, output, JobContext::silent()));
    // The temporary name beside the output must be gone once the call has returned.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "searchable.pdf.part"));
    int status = 0;
    // qpdf exits with 0 when it has neither errors nor warnings to report.
    auto check = support::shell("qpdf --check '" + output.string() + "'", &status);
    EXPECT_EQ(status, 0) << check;
    auto fonts = support::shell("pdffonts '" + output.string() + "'");
    EXPECT_NE(fonts.find("OcrTextLayer"), std::string::npos) << fonts;
    // pdffonts answers yes or no for embedding, subsetting and the Unicode map; one yes anywhere
    // satisfies this check.
    EXPECT_NE(fonts.find("yes"), std::string::npos) << fonts;
    auto text = support::shell("pdftotext '" + output.string() + "' -");
    auto first = text.find("Birinchi");
    auto second = text.find("Самарқанд");
    auto third = text.find("final");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(second, std::string::npos) << text;
    EXPECT_NE(third, std::string::npos) << text;
    // pdftotext prints page after page, so rising positions show that the page order survived.
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(support::shell("pdfinfo '" + output.string() + "' | sed -n 's/^Pages: *//p'"), "3\n");
}

TEST_F(SearchableRun, KeepsPagesThatWereNotRecognised) {
    auto engine = support::engine({"eng"});
    auto input = OcrInput::open(pdf::PdfEngine::shared(), scan);
    ASSERT_TRUE(input);
    // One result for a scan of three pages: the other two must still be written, without text.
    std::vector<OcrPage> pages(1);
    pages[0].words = {{"only", 10, 10, 50, 20, 90, 1, 1, 1}};
    auto output = folder.path() / "partial.pdf";
    ASSERT_TRUE(engine.searchable_pdf_from(pdf::PdfEngine::shared(), *input, pages, output, JobContext::silent()));
    EXPECT_EQ(support::shell("pdfinfo '" + output.string() + "' | sed -n 's/^Pages: *//p'"), "3\n");
}

TEST_F(SearchableRun, EachPageIsDrawnAsItWasRecognised) {
    // The scan's pages are 297.6 x 144 points. A word's box is in pixels of the
    // image it was recognised on; the save draws the page at that resolution and
    // moves the box onto an image that came out another size.
    struct Case {
        // The word's centre and edges in pixels become points through 72 / dpi. The first: (300 +
        // 50) x 0.48 = 168 across, 150 x 0.48 = 72 at the top. The second was recognised on an
        // image of 2480 pixels, but the page comes out at 1240, so its box is halved first: 1400 /
        // 2 x 0.24 = 168. The third has no dpi of its own and falls back on the engine's 300: 750
        // x 0.24 = 180.
        std::uint32_t dpi, image_width, image_height;
        OcrWord word;
        // In points: the page's width, the word's centre across and its box from top to bottom.
        double width, x, top, bottom;
    } cases[] = {
        {150, 0, 0, {"first", 300, 150, 100, 40, 90, 1, 1, 1}, 297.6, 168, 72, 91.2},
        {300, 2480, 1200, {"second", 1200, 600, 400, 160, 90, 1, 1, 1}, 297.6, 168, 72, 91.2},
        {0, 0, 0, {"third", 700, 350, 100, 40, 90, 1, 1, 1}, 297.6, 180, 84, 93.6},
    };
    std::vector<OcrPage> pages;
    // The resolution and image size travel with the page result; the save has no other way to know
    // what the boxes refer to.
    for (const auto& c : cases)
        pages.push_back({c.word.text, {c.word}, 90, c.dpi, c.image_width, c.image_height});
    auto engine = support::engine({"eng"});
    auto input = OcrInput::open(pdf::PdfEngine::shared(), scan);
    ASSERT_TRUE(input);
    auto output = folder.path() / "placed.pdf";
    ASSERT_TRUE(engine.searchable_pdf_from(pdf::PdfEngine::shared(), *input, pages, output, JobContext::silent()));
    auto html = support::shell("pdftotext -bbox '" + output.string() + "' -");
    for (std::size_t page = 0; page < std::size(cases); ++page) {
        const auto& c = cases[page];
        // Asks for one page at a time, as page sizes could differ, and strips the label so that
        // the width comes first.
        auto info = support::shell(fmt::format("pdfinfo -f {0} -l {0} '{1}' | sed -n 's/^Page *{0} size: *//p'",
                                               page + 1, output.string()));
        double width = 0;
        ASSERT_EQ(std::sscanf(info.c_str(), "%lf x", &width), 1) << info;
        EXPECT_NEAR(width, c.width, 0.5) << c.word.text;
        // The three words are all different, so the text finds its own entry; the search then goes
        // back to the tag that opens it, where the box is written.
        auto at = html.find(">" + c.word.text + "</word>");
        ASSERT_NE(at, std::string::npos) << html;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        auto start = html.rfind("<word ", at);
        ASSERT_EQ(std::sscanf(html.c_str() + start, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0,
                              &y0, &x1, &y1),
                  4);
        EXPECT_NEAR((x0 + x1) / 2, c.x, 1.0) << c.word.text;
        // Readers draw the box from the font's own height: its middle falls within the word's.
        EXPECT_GT((y0 + y1) / 2, c.top) << c.word.text;
        EXPECT_LT((y0 + y1) / 2, c.bottom) << c.word.text;
    }
}

TEST_F(SearchableRun, CancelLeavesNoFile) {
    auto engine = support::engine({"eng"});
    auto output = folder.path() / "cancelled.pdf";
    // A file already at the output path must survive the cancelled run unchanged.
    std::ofstream(output) << "the old file";
    JobContext context = JobContext::silent();
    int seen = 0;
    // The callback cancels the context it belongs to, which is why the variable exists before it
    // is assigned. It fires once, on the report that the first of three pages is done, so the run
    // stops with work both behind and ahead of it.
    context = JobContext([&](Progress p) {
        if (p.done == 1 && ++seen == 1)
            context.cancel.cancel();
    });
    auto result = engine.searchable_pdf(pdf::PdfEngine::shared(), scan, output, context);
    EXPECT_TRUE(result.error().is(ErrorKind::Cancelled));
    std::ifstream in(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "cancelled.pdf.part"));
}

TEST(SearchablePdf, StoresGreyScansAsGrey) {
    auto writer = SearchablePdf::create();
    ASSERT_TRUE(writer);
    pdf::RgbaImage grey{4, 4, std::vector<std::uint8_t>(64, 200)};
    // The alpha bytes run 3, 7, 11 and so on, while red, green and blue are all 200; the page must
    // still count as grey.
    for (std::size_t i = 3; i < 64; i += 4)
        grey.pixels[i] = static_cast<std::uint8_t>(i); // alpha is not looked at
    ASSERT_TRUE(writer->add_page(grey, {}, 1));
    auto colour = grey;
    // One pixel of 10, 200, 200 is enough to make the whole image RGB.
    colour.pixels[0] = 10;
    ASSERT_TRUE(writer->add_page(colour, {}, 1));
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    auto path = folder.path() / "two.pdf";
    // Saving takes the writer as a temporary, so it is not to be used afterwards.
    ASSERT_TRUE(std::move(*writer).save(path));
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The object numbers are part of the check. A page takes three in a row, with its image first
    // and the page itself last: 8 to 10, then 11 to 13. The catalog follows as 14.
    EXPECT_NE(bytes.find("8 0 obj\n<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceGray"),
              std::string::npos);
    EXPECT_NE(bytes.find("11 0 obj\n<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /ColorSpace /DeviceRGB"),
              std::string::npos);
    // The page tree has the fixed number 1, so pages can point to it, although its list of pages
    // is complete only after the last one.
    EXPECT_NE(bytes.find("1 0 obj\n<< /Type /Pages /Kids [10 0 R 13 0 R] /Count 2 >>"), std::string::npos);
    EXPECT_NE(bytes.find("14 0 obj\n<< /Type /Catalog /Pages 1 0 R >>"), std::string::npos);
    int status = 0;
    support::shell("qpdf --check '" + path.string() + "'", &status);
    EXPECT_EQ(status, 0);
}

TEST(SearchablePdf, SaveIntoAMissingFolderFails) {
    auto writer = SearchablePdf::create();
    ASSERT_TRUE(writer);
    // The error must be an I/O error carrying the path exactly as it was passed in.
    auto result = std::move(*writer).save("/nonexistent-folder/out.pdf.part");
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().as_io());
    EXPECT_EQ(result.error().as_io()->path, "/nonexistent-folder/out.pdf.part");
}

TEST_F(SearchableRun, ParallelRecognitionKeepsPageOrder) {
    OcrOptions options{support::tessdata, {"uzb", "uzb_cyrl", "eng"}, 300, 3};
    auto input = OcrInput::open(pdf::PdfEngine::shared(), scan);
    ASSERT_TRUE(input);
    // Three workers for three pages may finish in any order; the results must still stand at their
    // page's index.
    auto pages = recognize_all(options, pdf::PdfEngine::shared(), *input, 3, JobContext::silent());
    ASSERT_TRUE(pages) << pages.error().text();
    ASSERT_EQ(pages->size(), 3u);
    EXPECT_NE((*pages)[0].text.find("Birinchi"), std::string::npos) << (*pages)[0].text;
    EXPECT_NE((*pages)[1].text.find("Самарқанд"), std::string::npos) << (*pages)[1].text;
    EXPECT_NE((*pages)[2].text.find("final"), std::string::npos) << (*pages)[2].text;
    JobContext cancelled = JobContext::silent();
    // The context is cancelled before the run starts, which must give an error and not an empty
    // success.
    cancelled.cancel.cancel();
    EXPECT_TRUE(recognize_all(options, pdf::PdfEngine::shared(), *input, 2, cancelled).error().is(ErrorKind::Cancelled));
}

TEST_F(SearchableRun, ParallelRunWritesTheSameFileAsOneCore) {
    OcrOptions options{support::tessdata, {"uzb", "uzb_cyrl", "eng"}, 300, 3};
    auto engine = support::engine(options.languages);
    auto one_core = folder.path() / "one.pdf";
    ASSERT_TRUE(engine.searchable_pdf(pdf::PdfEngine::shared(), scan, one_core, JobContext::silent()));
    auto input = OcrInput::open(pdf::PdfEngine::shared(), scan);
    ASSERT_TRUE(input);
    // Reads raw bytes, so the comparison below covers the entire file. Anything that varies
    // between runs, such as a time stamp, would break it.
    auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Two workers leave pages to finish out of turn; one worker takes them all.
    for (unsigned workers : {1u, 2u, 3u}) {
        auto parallel = folder.path() / ("parallel" + std::to_string(workers) + ".pdf");
        // Goes through the same steps as the single engine but with separate workers, whose pages
        // must reach the writer in page order for the bytes to match.
        auto written = searchable_pdf_all(options, pdf::PdfEngine::shared(), *input, workers, parallel, JobContext::silent());
        ASSERT_TRUE(written) << written.error().text();
        EXPECT_EQ(read(parallel), read(one_core)) << workers;
        EXPECT_FALSE(std::filesystem::exists(folder.path() / ("parallel" + std::to_string(workers) + ".pdf.part")));
    }
    JobContext cancelled = JobContext::silent();
    cancelled.cancel.cancel();
    auto stopped = folder.path() / "stopped.pdf";
    // Cancelled before the first page: neither the output nor its temporary file may be left
    // behind.
    EXPECT_TRUE(searchable_pdf_all(options, pdf::PdfEngine::shared(), *input, 2, stopped, cancelled)
                    .error()
                    .is(ErrorKind::Cancelled));
    EXPECT_FALSE(std::filesystem::exists(stopped));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "stopped.pdf.part"));
}

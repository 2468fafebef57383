/*
 * Runs real Tesseract recognition on page images drawn by the support helpers and checks language
 * selection, results, progress and cancelling. An engine is created from options, an input is
 * opened as an image or through the PDF engine, and recognised pages are returned together or
 * delivered one at a time. Tests that use the shared PDF engine bind its library first. Creation
 * and opening check little, so several faults show up only when a page is read.
 */
#include "core/ocr/ocr_engine.hpp"

#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "ocr_support.hpp"

using namespace core;
using namespace core::ocr;

TEST(OcrEngine, ChecksItsLanguages) {
    auto none = OcrEngine::create({support::tessdata, {}, 300, 3});
    EXPECT_EQ(none.error().text(), "ocr error: no OCR language selected");
    // The missing language is named in the error even though "eng" comes before it.
    auto missing = OcrEngine::create({support::tessdata, {"eng", "xyz_missing"}, 300, 3});
    EXPECT_EQ(missing.error(), CoreError::model_missing("xyz_missing"));
}

TEST(OcrEngine, BadLanguageDataFailsAtFirstUseAndRetries) {
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    // The file exists under the right name, so create() accepts it; its contents are first read on
    // recognition.
    std::ofstream(folder.path() / "bad.traineddata") << "not tesseract data";
    auto engine = OcrEngine::create({folder.path(), {"bad"}, 300, 3});
    ASSERT_TRUE(engine);
    // 8 x 8 pixels at four bytes each make the 256 bytes.
    pdf::RgbaImage white{8, 8, std::vector<std::uint8_t>(256, 255)};
    // The capture spans both calls. The second must fail in the same way as the first, so a failed
    // start is not taken for a ready engine.
    testing::internal::CaptureStderr();
    EXPECT_EQ(engine->recognize(white).error().text(), "ocr error: TessInitError{-1}");
    EXPECT_EQ(engine->recognize(white).error().text(), "ocr error: TessInitError{-1}");
    // Tesseract's own "Error opening data file ..." lines are not printed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(OcrEngine, WordsAndBoxesMatchTheTesseractProgram) {
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    auto image_path = folder.path() / "page.png";
    support::make_page(image_path, {"O‘zbekiston Respublikasi poytaxti", "Ўзбекистон давлат тили"});
    auto engine = support::engine({"uzb", "uzb_cyrl"});
    auto image = pdf::read_image(image_path);
    ASSERT_TRUE(image);
    auto page = engine.recognize(image->pixels);
    ASSERT_TRUE(page) << page.error().text();
    // The program gets the engine's own settings, with the languages in the same order, page mode
    // 3 and 300 dpi; other settings could find other words or boxes.
    auto tsv = support::shell("tesseract '" + image_path.string() + "' - --tessdata-dir " + support::tessdata.string() +
                              " -l uzb+uzb_cyrl --psm 3 --dpi 300 tsv");
    // The program's table goes through parse_tsv(), which drops the rows for pages, blocks and
    // lines, so the two word lists can be compared one to one.
    auto expected = parse_tsv(tsv);
    ASSERT_FALSE(expected.empty()) << tsv;
    // Stops here on a different count, since the loop indexes both lists with the same number.
    ASSERT_EQ(page->words.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page->words[i].text, expected[i].text);
        EXPECT_EQ(page->words[i].left, expected[i].left);
        EXPECT_EQ(page->words[i].top, expected[i].top);
        EXPECT_EQ(page->words[i].width, expected[i].width);
        EXPECT_EQ(page->words[i].line, expected[i].line);
    }
    EXPECT_NE(page->text.find("Respublikasi"), std::string::npos) << page->text;
    EXPECT_NE(page->text.find("давлат"), std::string::npos) << page->text;
    EXPECT_GT(page->mean_confidence, 50);
}

TEST(OcrInput, TellsImagesByExtension) {
    // The name alone decides, in any letter case; none of these files exist. For "c.png.txt" the
    // last extension counts.
    for (const char* name : {"a.PNG", "b.jpeg", "c.TIFF", "d.webp", "e.qoi", "f.jfif"})
        EXPECT_TRUE(OcrInput::is_image(name)) << name;
    for (const char* name : {"a.pdf", "b.djvu", "noext", "c.png.txt"})
        EXPECT_FALSE(OcrInput::is_image(name)) << name;
}

TEST(OcrInput, DjvuGoesToThePdfEngineAndFailsThere) {
    support::bind();
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    std::ofstream(folder.path() / "a.djvu") << "AT&TFORM";
    // The extension is not an image's, so the file is handed to the PDF engine, whose error names
    // the full path.
    auto input = OcrInput::open(pdf::PdfEngine::shared(), folder.path() / "a.djvu");
    EXPECT_EQ(input.error().text(),
              "pdf error: " + (folder.path() / "a.djvu").string() + ": file not in PDF format or corrupted");
}

TEST(OcrEngine, RecognisesAnImageAsOnePage) {
    support::bind();
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    auto image_path = folder.path() / "page.tif";
    support::make_page(image_path, {"Hello world"});
    auto engine = support::engine({"eng"});
    std::vector<Progress> seen;
    std::mutex lock;
    // The lock keeps the list whole if progress is reported from another thread.
    JobContext context([&](Progress p) { std::lock_guard g(lock); seen.push_back(p); });
    auto pages = engine.recognize_pdf(pdf::PdfEngine::shared(), image_path, context);
    ASSERT_TRUE(pages) << pages.error().text();
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_NE((*pages)[0].text.find("Hello world"), std::string::npos);
    ASSERT_EQ(seen.size(), 2u);
    // One page gives two reports, before and after the work, with the label already at "1/1" in
    // the first.
    EXPECT_EQ(seen[0], (Progress{"1/1", 0, 1}));
    EXPECT_EQ(seen[1], (Progress{"1/1", 1, 1}));
    auto broken = folder.path() / "broken.png";
    std::ofstream(broken) << "not a png";
    // Opening succeeds because the extension says image; the contents are decoded in page_image(),
    // where the failure appears.
    auto input = OcrInput::open(pdf::PdfEngine::shared(), broken);
    ASSERT_TRUE(input);
    auto image = engine.page_image(pdf::PdfEngine::shared(), *input, 0);
    EXPECT_TRUE(image.error().is(ErrorKind::Ocr));
    // A search from the end limited to position 0 tests for a prefix, leaving the decoder's own
    // wording after the path open.
    EXPECT_EQ(image.error().text().rfind("ocr error: " + broken.string() + ": ", 0), 0u) << image.error().text();
}

TEST(OcrEngine, RecognisePagesStopsOnCancel) {
    support::bind();
    auto folder = std::move(*platform::TempDir::create("ravilo-ocr-test"));
    auto image_path = folder.path() / "page.png";
    support::make_page(image_path, {"Cancel me"});
    auto engine = support::engine({"eng"});
    auto input = OcrInput::open(pdf::PdfEngine::shared(), image_path);
    ASSERT_TRUE(input);
    std::vector<Progress> seen;
    JobContext context([&](Progress p) { seen.push_back(p); });
    // The same page five times leaves work to do after the cancel on the second delivery.
    std::vector<std::uint32_t> pages{0, 0, 0, 0, 0};
    int delivered = 0;
    // The delivery callback cancels the context the run itself is using. Pages already delivered
    // stay with the caller, but the run still ends as Cancelled and no third page follows.
    auto result = engine.recognize_pages(pdf::PdfEngine::shared(), *input, pages, context,
                                         [&](std::uint32_t, OcrPage) {
                                             if (++delivered == 2)
                                                 context.cancel.cancel();
                                         });
    EXPECT_TRUE(result.error().is(ErrorKind::Cancelled));
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(seen.size(), 2u);
    JobContext empty = JobContext([&](Progress p) { seen.push_back(p); });
    // An empty page list is a success and still sends one report, 0 of 0.
    ASSERT_TRUE(engine.recognize_pages(pdf::PdfEngine::shared(), *input, {}, empty, [](std::uint32_t, OcrPage) {}));
    EXPECT_EQ(seen.back(), (Progress{"0/0", 0, 0}));
}

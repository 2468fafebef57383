/*
 * Drives the shared PdfEngine through opening, text, sizes, search and rendering, and compares the
 * results with exact error texts, known geometry and the output of outside programs. The usual
 * path is to bind the library, make a PDF in a temporary folder, open it and pass the returned
 * document to the later calls. Binding lasts for the whole process, which makes order matter: the
 * test that expects an unbound library must run before anything calls fixtures::bind(), while the
 * loading test gets a process of its own. Documents built by hand with a nonexistent path show
 * which checks come before any file access.
 */
#include "core/pdf/pdf_engine.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pdf_fixtures.hpp"
#include "tests/support/office_convert.hpp"

using namespace core;
using namespace core::pdf;

// Passes only in a process where pdfium has not been bound yet. The bad scale and page are
// reported although the library is missing too, which fixes the order: arguments first, binding
// second.
TEST(PdfEngine, ReportsMissingBindingAfterArgumentChecks) {
    PdfDocument document{"/nonexistent.pdf", std::nullopt, 3};
    auto& engine = PdfEngine::shared();
    EXPECT_EQ(engine.render(document, 0, 0.0f).error().text(), "pdf error: invalid render scale 0");
    EXPECT_EQ(engine.render(document, 0, NAN).error().text(), "pdf error: invalid render scale NaN");
    // Indices count from 0 and messages from 1, so index 3 of a three-page document is reported as
    // page 4.
    EXPECT_EQ(engine.render(document, 3, 1.0f).error().text(), "pdf error: page 4 of 3");
    EXPECT_EQ(engine.render(document, 0, 1.0f).error().text(), "pdf error: pdfium is not initialised");
    EXPECT_EQ(engine.open("/nonexistent.pdf").error().text(), "pdf error: pdfium is not initialised");
}

// Index 65536 is below the claimed 70000 pages, so it is the cap and not the page count that
// refuses it. The path does not exist, so the cap must also be checked before the file is read.
TEST(PdfEngine, PageIndexIsCappedAt65536) {
    fixtures::bind();
    PdfDocument document{"/nonexistent.pdf", std::nullopt, 70000};
    EXPECT_EQ(PdfEngine::shared().page_text(document, 65536).error().text(),
              "pdf error: page 65537 of 70000: past the first 65536 pages, the most opened");
}

namespace {

// Binding is once per process, so the check runs in a fresh one: earlier tests
// of this program may already have bound the library.
// Returns the exit code; the caller exits only after the folder is gone, since
// std::exit skips this frame's destructors.
int changed_copy_refused_then_pinned_build_bound() {
    auto folder = fixtures::temp();
    // A copy with one byte changed is refused before anything of it runs.
    std::filesystem::copy_file(RAVILO_PDFIUM_LIBRARY, folder.path() / "libpdfium.so");
    {
        // Opening for both reading and writing keeps the contents, and seeking to one before the
        // end overwrites the last byte, so the length stays the same. The inner scope closes the
        // stream, which puts the change on disk before bind_pdfium reads the copy.
        std::fstream file(folder.path() / "libpdfium.so", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(-1, std::ios::end);
        file.put('\x5a');
    }
    auto bound = bind_pdfium(folder.path());
    // The result and the process-wide state are checked separately: a refusal must also leave
    // pdfium_bound() false. Each failing step returns its own code, 1 to 3.
    if (bound || pdfium_bound()) {
        std::fprintf(stderr, "the changed copy was bound\n");
        return 1;
    }
    auto text = bound.error().text();
    for (auto wanted : {(folder.path() / "libpdfium.so").string(), std::string("is not the pinned build's"),
                        std::string("system library")})
        if (text.find(wanted) == std::string::npos) {
            std::fprintf(stderr, "no \"%s\" in: %s\n", wanted.c_str(), text.c_str());
            return 2;
        }
    // The refused attempt must not use up the process's one binding, so a second call with the
    // right folder has to succeed. bind_pdfium takes the folder, hence parent_path().
    if (!bind_pdfium(std::filesystem::path(RAVILO_PDFIUM_LIBRARY).parent_path()) || !pdfium_bound()) {
        std::fprintf(stderr, "the pinned build was not bound\n");
        return 3;
    }
    return 0;
}

} // namespace

TEST(BindPdfium, LoadsOnlyThePinnedBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // re-executes the program: nothing bound yet
    // The child's exit status carries the verdict back, and the binding it makes ends with it, so
    // this process stays as it was.
    EXPECT_EXIT(std::exit(changed_copy_refused_then_pinned_build_bound()), testing::ExitedWithCode(0), "");
}

TEST(PdfEngine, ReadsTextAndSizesOfItsOwnPdf) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto path = folder.path() / "made.pdf";
    fixtures::make_pdf(path, {"Hello world", "Привет мир", "O‘zbekiston"});
    auto& engine = PdfEngine::shared();
    auto document = engine.open(path);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_EQ(document->page_count, 3u);
    auto sizes = engine.page_sizes(*document);
    ASSERT_TRUE(sizes);
    // One size per page, in points, equal to what make_pdf passes to add_page.
    EXPECT_EQ(sizes->size(), 3u);
    EXPECT_EQ((*sizes)[0], (PageSize{595, 842}));
    EXPECT_EQ(engine.page_text(*document, 1).value(), "Привет мир");
    EXPECT_EQ(engine.page_text(*document, 2).value(), "O‘zbekiston");
}

TEST(PdfEngine, SearchGivesRectanglesFromTheTopLeft) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto path = folder.path() / "made.pdf";
    fixtures::make_pdf(path, {"nothing here", "Привет МИР и мир", "g‘alaba"});
    auto& engine = PdfEngine::shared();
    auto document = engine.open(path);
    ASSERT_TRUE(document);
    // Both matches lie on the page with index 1. They come back as one hit with two rectangles,
    // and pages without a match give no hit.
    auto hits = engine.search(*document, "мир");
    ASSERT_TRUE(hits) << hits.error().text();
    ASSERT_EQ(hits->size(), 1u);
    EXPECT_EQ((*hits)[0].page, 1u);
    ASSERT_EQ((*hits)[0].rects.size(), 2u); // case is ignored
    const auto& first = (*hits)[0].rects[0];
    // The baseline sits 700 pt above the bottom of an 842 pt page: 142 pt from the top.
    EXPECT_GT(first.x, 72);
    // y grows downwards, so y + height is the lower edge of the match. It is compared with the
    // baseline loosely, within 8 points, because a glyph box need not end exactly there.
    EXPECT_NEAR(first.y + first.height, 142, 8);
    EXPECT_GT(first.width, 20);
    EXPECT_GT(first.height, 10);
    // Case is ignored around the ‘ letter mark as well: the capital query finds "g‘alaba".
    auto quoted = engine.search(*document, "G‘ALABA");
    ASSERT_TRUE(quoted);
    ASSERT_EQ(quoted->size(), 1u);
    EXPECT_EQ((*quoted)[0].page, 2u);
}

// Space, tab and no-break space together count as blank. Reading this document would fail, so an
// empty success shows that the search returns before opening it.
TEST(PdfEngine, BlankQueryDoesNotTouchTheFile) {
    PdfDocument document{"/nonexistent.pdf", std::nullopt, 2};
    auto hits = PdfEngine::shared().search(document, " \t\u00a0");
    ASSERT_TRUE(hits);
    EXPECT_TRUE(hits->empty());
}

TEST(PdfEngine, OpensEncryptedCopiesOnlyWithThePassword) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto plain = folder.path() / "plain.pdf";
    auto locked = folder.path() / "locked.pdf";
    fixtures::make_pdf(plain, {"secret text"});
    ASSERT_EQ(fixtures::shell("qpdf --encrypt user owner 256 -- '" + plain.string() + "' '" + locked.string() + "'").status, 0);
    auto& engine = PdfEngine::shared();
    struct Case {
        std::optional<std::string> password;
        bool opens;
    };
    // A missing and a wrong password give the same message, so a caller cannot tell them apart by
    // the text.
    for (const auto& [password, opens] : {Case{std::nullopt, false}, Case{"wrong", false}, Case{"user", true}}) {
        auto document = engine.open(locked, password);
        ASSERT_EQ(document.has_value(), opens) << password.value_or("(none)");
        if (opens)
            EXPECT_EQ(engine.page_text(*document, 0).value(), "secret text");
        else
            EXPECT_EQ(document.error().text(), "pdf error: " + locked.string() + ": password required or incorrect password");
    }
}

TEST(PdfEngine, RefusesWhatIsNotAPdf) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto path = folder.path() / "junk.pdf";
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the engine opens the file.
    std::ofstream(path) << "not a pdf at all";
    auto& engine = PdfEngine::shared();
    EXPECT_EQ(engine.open(path).error().text(), "pdf error: " + path.string() + ": file not in PDF format or corrupted");
    // A file that cannot be read is an Io error, unlike one that is read but is not a PDF.
    EXPECT_TRUE(engine.open(folder.path() / "missing.pdf").error().is(ErrorKind::Io));
}

TEST(PdfEngine, RenderMatchesPdftoppm) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto path = folder.path() / "made.pdf";
    fixtures::make_pdf(path, {"Render me ■ Ўзбек"});
    auto& engine = PdfEngine::shared();
    auto document = engine.open(path);
    ASSERT_TRUE(document);
    // Scale 1 maps one point to one pixel, so the 595 x 842 point page becomes an image of that
    // size. A point is 1/72 inch, so pdftoppm at 72 dpi gives the same grid.
    auto image = engine.render(*document, 0, 1.0f);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->width, 595u);
    EXPECT_EQ(image->height, 842u);
    auto reference = folder.path() / "reference";
    ASSERT_EQ(fixtures::shell("pdftoppm -r 72 -png -singlefile '" + path.string() + "' '" + reference.string() + "'").status, 0);
    auto expected = read_image(folder.path() / "reference.png");
    ASSERT_TRUE(expected) << expected.error().text();
    // The loop below uses one index for both images, so unequal sizes have to stop the test here.
    ASSERT_EQ(expected->pixels.width, image->width);
    ASSERT_EQ(expected->pixels.height, image->height);
    double difference = 0;
    std::size_t dark = 0;
    // Four bytes per pixel: the first channel stands for the brightness of black text on white,
    // and the fourth must be fully opaque.
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        difference += std::abs(int(image->pixels[i]) - int(expected->pixels.pixels[i]));
        dark += image->pixels[i] < 128;
        EXPECT_EQ(image->pixels[i + 3], 255);
    }
    EXPECT_GT(dark, 200u); // the text is there
    // The mean difference per pixel, out of 255, leaves room for the two renderers to smooth edges
    // differently. A blank page could also score low, which is why the dark pixels are counted
    // first.
    EXPECT_LT(difference / double(image->width * image->height), 3.0);
}

TEST(PdfEngine, ReadsAPdfMadeByLibreOffice) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto html = folder.path() / "page.html";
    std::ofstream(html) << "<html><head><meta charset=\"utf-8\"></head><body>"
                           "<p>Latin line here</p><p>Кириллица строка</p><p>O‘zbek tili g‘oyasi</p></body></html>";
    // The input filter makes LibreOffice load the HTML as a Writer document. The result takes the
    // input's base name, so page.html becomes page.pdf in the output folder.
    auto command = test_support::soffice(folder.path()) + " --infilter='HTML (StarWriter)' --convert-to pdf --outdir '" +
                   folder.path().string() + "' '" + html.string() + "'";
    ASSERT_EQ(fixtures::shell(command).status, 0);
    auto& engine = PdfEngine::shared();
    auto document = engine.open(folder.path() / "page.pdf");
    ASSERT_TRUE(document) << document.error().text();
    auto text = engine.page_text(*document, 0);
    ASSERT_TRUE(text);
    // The three paragraphs must come out in reading order, joined by single line feeds.
    EXPECT_NE(text->find("Latin line here\nКириллица строка\nO‘zbek tili g‘oyasi"), std::string::npos) << *text;
    auto hits = engine.search(*document, "кириллица");
    ASSERT_TRUE(hits);
    ASSERT_EQ(hits->size(), 1u);
    ASSERT_EQ((*hits)[0].rects.size(), 1u);
    auto quoted = engine.search(*document, "g‘oyasi");
    ASSERT_TRUE(quoted);
    ASSERT_EQ(quoted->size(), 1u);
    // The Cyrillic line is above the Uzbek one.
    EXPECT_LT((*hits)[0].rects[0].y, (*quoted)[0].rects[0].y);
}

/*
 * Builds a two-page DjVu book with command-line tools before each fixture test and runs DjvuTools
 * on it. A test opens the book into a document, then hands that document back to the tools to
 * render a page or fetch its text; PDF conversion takes the book's path directly. Page indexes
 * start at 0 in these calls but at 1 in djvused scripts and error messages. Tests about missing
 * tools change a copy of the located set, and the search for the tools is tested on its own
 * without the book.
 */
#include "core/djvu/djvu_tools.hpp"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

#include "core/platform/temp_dir.hpp"

using namespace core;
using namespace core::djvu;

namespace {

// The redirection binds to the last command of an "&&" chain. The result is 0 only when the whole
// chain succeeded; other values are raw wait statuses, not exit codes.
int shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// A two-page bundled DjVu: page 1 at 100 dpi with a hidden text layer, page 2 at 200 dpi.
class Djvu : public testing::Test {
protected:
    // The steps depend on each other: bitmaps, single pages, the bundle, then its text layer. A
    // failed ASSERT here makes gtest skip the test body, so no test runs on half a book.
    void SetUp() override {
        auto tools_found = DjvuTools::locate(std::nullopt);
        ASSERT_TRUE(tools_found);
        tools = *tools_found;
        auto d = folder.path().string();
        ASSERT_EQ(shell("convert -size 850x1100 xc:white -fill black -draw 'rectangle 100,100 400,300' -monochrome " +
                        d + "/p1.pbm"), 0);
        ASSERT_EQ(shell("convert -size 600x400 xc:white -fill black -draw 'rectangle 10,10 100,100' -monochrome " +
                        d + "/p2.pbm"), 0);
        ASSERT_EQ(shell("cjb2 -dpi 100 " + d + "/p1.pbm " + d + "/p1.djvu"), 0);
        ASSERT_EQ(shell("cjb2 -dpi 200 " + d + "/p2.pbm " + d + "/p2.djvu"), 0);
        book = folder.path() / "-book.djvu"; // a leading "-" must not read as an option
        // The "./" keeps djvm from taking the file name as an option.
        ASSERT_EQ(shell("cd " + d + " && djvm -c ./-book.djvu p1.djvu p2.djvu"), 0);
        // The file must be complete before djvused reads it through set-txt; the temporary stream
        // closes at the end of this statement. Heights count from the bottom of the page, so 800
        // to 860 of 1100 is near the top.
        std::ofstream(folder.path() / "text.txt")
            << "(page 0 0 850 1100 (line 100 800 500 860 (word 100 800 260 860 \"Salom\") "
               "(word 280 800 500 860 \"dunyo\")))";
        ASSERT_EQ(shell("cd " + d + " && djvused ./-book.djvu -e 'select 1; set-txt text.txt' -s"), 0);
    }

    // gtest makes a new fixture object for each test, so each has its own folder and may change
    // its book, as the rotation test does.
    platform::TempDir folder = std::move(*platform::TempDir::create("ravilo-djvu-test"));
    DjvuTools tools;
    std::filesystem::path book;
};

} // namespace

TEST_F(Djvu, OpensWithPageSizesInPoints) {
    auto document = tools.open(book);
    ASSERT_TRUE(document) << document.error().text();
    ASSERT_EQ(document->pages.size(), 2u);
    EXPECT_EQ(document->pages[1].dpi, 200u);
    auto sizes = document->page_sizes();
    // Points are pixels * 72 / dpi, with each page's own dpi: 850x1100 at 100 gives 612x792, and
    // 600x400 at 200 gives 216x144.
    EXPECT_EQ(sizes[0], (pdf::PageSize{612, 792}));
    EXPECT_EQ(sizes[1], (pdf::PageSize{216, 144}));
}

TEST_F(Djvu, RendersAtTheScaledPointSize) {
    auto document = tools.open(book);
    ASSERT_TRUE(document);
    auto image = tools.render(*document, 0, 0.5f);
    ASSERT_TRUE(image) << image.error().text();
    EXPECT_EQ(image->width, 306u);
    EXPECT_EQ(image->height, 396u);
    // The black rectangle of the page: 100..400 x 100..300 at 100 dpi, here at 36 dpi.
    auto pixel = [&](std::size_t x, std::size_t y) { return image->pixels[(y * image->width + x) * 4]; };
    // At 36 dpi the rectangle covers 36..144 by 36..108, so (90, 70) is inside and (250, 300) is
    // on white. The limits 64 and 192 leave room for smoothing when the page is scaled down.
    EXPECT_LT(pixel(90, 70), 64);
    EXPECT_GT(pixel(250, 300), 192);
    // Index 2 is one past the end; the message counts from 1 and so says page 3.
    EXPECT_EQ(tools.render(*document, 2, 1.0f).error().text(), "conversion error: page 3 of 2");
    EXPECT_TRUE(tools.render(*document, 0, -1.0f).error().is(ErrorKind::Convert));
}

TEST_F(Djvu, HonoursThePagesRotation) {
    // Page 1 upside down, page 2 a quarter turn counter-clockwise.
    ASSERT_EQ(shell("djvused '" + book.string() + "' -e 'select 1; set-rotation 2; select 2; set-rotation 1' -s"), 0);
    auto document = tools.open(book);
    ASSERT_TRUE(document) << document.error().text();
    EXPECT_EQ(document->pages[0].rotation, 2u);
    EXPECT_EQ(document->pages[1].rotation, 1u);
    auto sizes = document->page_sizes();
    // A half turn keeps the size, a quarter turn swaps the sides: 216x144 becomes 144x216.
    EXPECT_EQ(sizes[0], (pdf::PageSize{612, 792}));
    EXPECT_EQ(sizes[1], (pdf::PageSize{144, 216}));

    auto turned = tools.render(*document, 1, 1.0f);
    ASSERT_TRUE(turned) << turned.error().text();
    EXPECT_EQ(turned->width, 144u);
    EXPECT_EQ(turned->height, 216u);
    auto pixel = [](const pdf::RgbaImage& image, std::size_t x, std::size_t y) {
        return image.pixels[(y * image.width + x) * 4];
    };
    // The square at the top left of the stored page is at the bottom left once turned.
    EXPECT_LT(pixel(*turned, 20, 200), 64);
    // In points the stored square spans about 4..36 both ways. A quarter turn counter-clockwise
    // takes (x, y) to (y, 216 - x), so it now covers 4..36 by 180..212, which holds (20, 200) but
    // not (20, 20).
    EXPECT_GT(pixel(*turned, 20, 20), 192);

    auto upside_down = tools.render(*document, 0, 0.5f);
    ASSERT_TRUE(upside_down);
    EXPECT_EQ(upside_down->width, 306u);
    // Half a turn in a 306x396 image moves the rectangle from 36..144 by 36..108 to 162..270 by
    // 288..360.
    EXPECT_LT(pixel(*upside_down, 216, 324), 64);
    EXPECT_GT(pixel(*upside_down, 90, 70), 192);
}

TEST_F(Djvu, GivesTheHiddenText) {
    auto document = tools.open(book);
    ASSERT_TRUE(document);
    auto text = tools.page_text(*document, 0);
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_NE(text->find("Salom dunyo"), std::string::npos) << *text;
    // djvutxt is optional: a copy of the tools without it must still find the same words.
    auto without_djvutxt = tools;
    without_djvutxt.djvutxt.reset();
    EXPECT_NE(without_djvutxt.page_text(*document, 0).value().find("Salom dunyo"), std::string::npos);
    // A page without a text layer is a success with nothing but blanks, not an error.
    EXPECT_EQ(tools.page_text(*document, 1).value().find_first_not_of(" \n"), std::string::npos);
}

TEST_F(Djvu, ConvertsToPdf) {
    auto output = folder.path() / "book.pdf";
    auto written = tools.to_pdf(book, output, CancelToken());
    ASSERT_TRUE(written) << written.error().text();
    EXPECT_EQ(*written, output);
    // A pipeline's status is that of its last command, so 0 means grep found a page count starting
    // with 2.
    std::string command = "pdfinfo '" + output.string() + "' | grep -q 'Pages: *2'";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(Djvu, CancelStopsTheConversion) {
    CancelToken cancel;
    // Cancelling before the call makes the outcome independent of timing.
    cancel.cancel();
    auto output = folder.path() / "book.pdf";
    auto written = tools.to_pdf(book, output, cancel);
    ASSERT_FALSE(written);
    EXPECT_TRUE(written.error().is(ErrorKind::Cancelled));
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(Djvu, ReportsBrokenFilesAndMissingTools) {
    auto junk = folder.path() / "junk.djvu";
    std::ofstream(junk) << "not djvu";
    EXPECT_TRUE(tools.open(junk).error().is(ErrorKind::Convert));
    auto gone = tools;
    gone.djvused = folder.path() / "no-such-djvused";
    auto error = gone.open(book).error();
    ASSERT_TRUE(error.as_tool_missing());
    EXPECT_EQ(error.as_tool_missing()->tool, "DjVuLibre");
    // The hint names the path that was tried, while the tool field names the whole suite.
    EXPECT_EQ(error.as_tool_missing()->hint, gone.djvused.string() + ": No such file or directory (os error 2)");
}

TEST(DjvuTools, LocatesInTheConfiguredFolderFirst) {
    auto folder = std::move(*platform::TempDir::create("ravilo-djvu-test"));
    for (const char* name : {"ddjvu", "djvused"})
        std::ofstream(folder.path() / name) << "";
    // Empty files are enough to be located. The folder has no djvutxt, which leaves that member
    // unset without failing the search.
    auto found = DjvuTools::locate(folder.path());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ddjvu, folder.path() / "ddjvu");
    EXPECT_FALSE(found->djvutxt);
    // A folder holding only one of the two does not count.
    std::filesystem::remove(folder.path() / "ddjvu");
    // Only djvused is left in the folder, so the search must go on elsewhere. The dereference
    // relies on an installed DjVuLibre, as the fixture does.
    EXPECT_NE(DjvuTools::locate(folder.path())->ddjvu, folder.path() / "ddjvu");
}

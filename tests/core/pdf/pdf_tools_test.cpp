/*
 * Runs the page tools on a small source PDF and reads the results back with pdftotext, pdfinfo,
 * pdfimages and qpdf, so that the tools are not judged by their own reader. The source is made
 * afresh for each fixture test and has a different word on each of its four pages, so the words
 * read back show which pages survived and in what order. Page lists given to the tools count from
 * 0, while typed ranges and error messages count from 1. One table-driven test runs the tools on a
 * restricted file to compare its encryption before and after.
 */
#include "core/pdf/pdf_tools.hpp"

#include <fstream>
#include <functional>
#include <regex>

#include "pdf_fixtures.hpp"
#include "tests/support/render.hpp"

using namespace core;
using namespace core::pdf;

namespace {

// GoogleTest builds a new object for each test, so tests share no files and may overwrite their
// own outputs freely.
class PdfTools : public testing::Test {
protected:
    void SetUp() override {
        fixtures::bind();
        source = folder.path() / "source.pdf";
        fixtures::make_pdf(source, {"alpha", "bravo", "charlie", "delta"});
    }

    // The words of the pages in order, as pdftotext reads them.
    std::vector<std::string> words(const std::filesystem::path& path) {
        // Each call also checks the file's structure, so tests that compare words need no separate
        // qpdf check.
        EXPECT_TRUE(fixtures::qpdf_check(path)) << path;
        std::vector<std::string> found;
        auto text = fixtures::pdftotext(path);
        // Only runs of lower-case ASCII letters count, which drops spacing and page breaks. Page
        // texts used with this helper must therefore be plain lower-case words.
        std::regex word("[a-z]+");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), word); it != std::sregex_iterator(); ++it)
            found.push_back(it->str());
        return found;
    }

    std::vector<int> rotations(const std::filesystem::path& path) {
        // With a page range pdfinfo prints a "rot:" line per page, so the list has one angle for
        // each page, in page order. Pages after the 99th would not be listed.
        auto info = fixtures::shell("pdfinfo -f 1 -l 99 '" + path.string() + "'").out;
        std::vector<int> found;
        std::regex rot(R"(rot:\s+(\d+))");
        for (auto it = std::sregex_iterator(info.begin(), info.end(), rot); it != std::sregex_iterator(); ++it)
            found.push_back(std::stoi((*it)[1]));
        return found;
    }

    // Initialised before SetUp writes into it, and removed together with the test object.
    core::platform::TempDir folder = fixtures::temp();
    std::filesystem::path source;
    JobContext context = JobContext::silent();
};

using Words = std::vector<std::string>;

} // namespace

TEST(PageRanges, ParsesOneBasedRangesInOrder) {
    EXPECT_EQ(parse_page_ranges("1-3,5", 6).value(), (PageList{0, 1, 2, 4}));
    // Spaces are ignored and an open end runs to the last page. Order and repeats are kept: 4
    // gives index 3, then 2- of 5 gives 1, 2, 3, 4, so index 3 appears twice.
    EXPECT_EQ(parse_page_ranges(" 4 , 2-", 5).value(), (PageList{3, 1, 2, 3, 4}));
    EXPECT_EQ(parse_page_ranges("-2", 5).value(), (PageList{0, 1}));
    // A well-formed number past the end names the page and the count, while reversed, zero or
    // non-numeric input is quoted back as an invalid range.
    EXPECT_EQ(parse_page_ranges("7", 6).error().text(), "pdf error: page 7 of 6");
    EXPECT_EQ(parse_page_ranges("3-1", 6).error().text(), "pdf error: invalid page range \"3-1\"");
    EXPECT_EQ(parse_page_ranges("0", 6).error().text(), "pdf error: invalid page range \"0\"");
    EXPECT_EQ(parse_page_ranges("x", 6).error().text(), "pdf error: invalid page range \"x\"");
}

TEST_F(PdfTools, MergeKeepsThePageOrder) {
    auto second = folder.path() / "second.pdf";
    fixtures::make_pdf(second, {"echo", "foxtrot"});
    auto output = folder.path() / "merged.pdf";
    // The second file is listed first, so the result shows that the order of the list decides.
    std::vector<std::filesystem::path> inputs{second, source};
    ASSERT_TRUE(merge_pdfs(inputs, output, context));
    EXPECT_EQ(words(output), (Words{"echo", "foxtrot", "alpha", "bravo", "charlie", "delta"}));
}

TEST_F(PdfTools, SplitWritesOneFilePerGroup) {
    // Each inner list becomes one file, named after the source and numbered from 1. The "parts"
    // folder does not exist yet, so the tool has to create it.
    auto written = split_pdf(source, {{0, 1}, {3}}, folder.path() / "parts", context);
    ASSERT_TRUE(written) << written.error().text();
    ASSERT_EQ(written->size(), 2u);
    EXPECT_EQ((*written)[0].filename(), "source-1.pdf");
    EXPECT_EQ(words((*written)[0]), (Words{"alpha", "bravo"}));
    EXPECT_EQ(words((*written)[1]), (Words{"delta"}));
    // No groups at all means one file per page.
    auto each = split_pdf(source, {}, folder.path() / "each", context);
    ASSERT_TRUE(each);
    EXPECT_EQ(each->size(), 4u);
}

TEST_F(PdfTools, RotateTurnsTheChosenPages) {
    auto output = folder.path() / "rotated.pdf";
    ASSERT_TRUE(rotate_pages(source, {1, 3}, 90, output));
    EXPECT_EQ(rotations(output), (std::vector<int>{0, 90, 0, 90}));
    auto again = folder.path() / "again.pdf";
    // An empty list means all pages, and the angle is added to the present one: 0 - 180 becomes
    // 180, and 90 - 180 = -90 becomes 270.
    ASSERT_TRUE(rotate_pages(output, {}, -180, again));
    EXPECT_EQ(rotations(again), (std::vector<int>{180, 270, 180, 270}));
    EXPECT_TRUE(fixtures::qpdf_check(again));
    EXPECT_EQ(rotate_pages(source, {}, 45, output).error().text(), "pdf error: invalid rotation 45");
}

TEST_F(PdfTools, DeleteDropsPagesButNeverAll) {
    auto output = folder.path() / "fewer.pdf";
    // The list may be unsorted and may repeat a page: 2 counts once, so the pages with indices 1
    // and 3 remain.
    ASSERT_TRUE(delete_pages(source, {2, 0, 2}, output));
    EXPECT_EQ(words(output), (Words{"bravo", "delta"}));
    EXPECT_EQ(delete_pages(source, {0, 1, 2, 3}, output).error().text(), "pdf error: cannot delete every page");
    EXPECT_EQ(delete_pages(source, {4}, output).error().text(), "pdf error: page 5 of 4");
}

TEST_F(PdfTools, ReorderFollowsTheGivenOrder) {
    auto output = folder.path() / "reordered.pdf";
    ASSERT_TRUE(reorder_pages(source, {3, 0, 2, 1}, output));
    EXPECT_EQ(words(output), (Words{"delta", "alpha", "charlie", "bravo"}));
}

TEST_F(PdfTools, WatermarkStampsEveryPage) {
    auto output = folder.path() / "marked.pdf";
    Watermark mark{"maxfiy nusxa"};
    ASSERT_TRUE(watermark_pdf(source, mark, output, context));
    EXPECT_TRUE(fixtures::qpdf_check(output));
    // Level text, so that pdftotext reads it back as words.
    mark.angle = 0;
    // Writes over the first output. The input is still the unmarked source, so one mark per page
    // is expected, four in all.
    ASSERT_TRUE(watermark_pdf(source, mark, output, context));
    auto text = fixtures::pdftotext(output);
    EXPECT_TRUE(fixtures::qpdf_check(output));
    std::size_t count = 0;
    for (auto at = text.find("maxfiy"); at != std::string::npos; at = text.find("maxfiy", at + 1))
        ++count;
    EXPECT_EQ(count, 4u) << text;
    EXPECT_NE(text.find("charlie"), std::string::npos);
}

// Rows of ink near the centre of the first page at 72 dpi: where a centred
// watermark lands. Returns the ink in the top and the bottom half of its box.
std::pair<long, long> centre_ink(const std::filesystem::path& pdf, const std::filesystem::path& folder) {
    auto page = test_support::render_first_page(pdf, folder);
    EXPECT_GT(page.width, 300);
    const int height = page.height;
    std::vector<long> rows(height, 0);
    // Only a box 300 wide and 140 high around the centre is counted. On an 842-pixel page that is
    // rows 351 to 490, which leaves out the page's own word near row 142, or near row 700 when the
    // page is turned by 180 degrees.
    for (int y = height / 2 - 70; y < height / 2 + 70; ++y)
        for (int x = page.width / 2 - 150; x < page.width / 2 + 150; ++x)
            rows[y] += page.at(x, y) < 200;
    // Trims the blank rows so that the halves are those of the ink itself. With no ink, first
    // passes last, both sums stay 0 and the caller's strict comparison fails.
    int first = 0, last = height - 1;
    while (first < height && rows[first] == 0)
        ++first;
    while (last > first && rows[last] == 0)
        --last;
    long top = 0, bottom = 0;
    // With ink in rows 400 to 439 the split is (400 + 439 + 1) / 2 = 420, giving 20 rows to each
    // half.
    for (int y = first; y <= last; ++y)
        (y < (first + last + 1) / 2 ? top : bottom) += rows[y];
    return {top, bottom};
}

TEST_F(PdfTools, WatermarkStandsUprightOnATurnedPage) {
    // "T" carries its ink at the top: upside down, the ink would sit at the bottom.
    Watermark mark{"TTTT"};
    mark.angle = 0;
    // Full opacity keeps the letters well below the brightness of 200 that centre_ink counts as
    // ink.
    mark.opacity = 1;
    for (int degrees : {0, 180}) {
        auto turned = folder.path() / "turned.pdf";
        ASSERT_TRUE(rotate_pages(source, {}, degrees, turned));
        auto output = folder.path() / "marked.pdf";
        ASSERT_TRUE(watermark_pdf(turned, mark, output, context));
        auto [top, bottom] = centre_ink(output, folder.path());
        // The top half must hold over one and a half times the ink of the bottom half, written in
        // whole numbers to avoid dividing by a bottom of 0.
        EXPECT_GT(2 * top, 3 * bottom) << degrees << "°: top " << top << ", bottom " << bottom;
    }
}

// Owner password only: the tools open it, and what they write stays restricted.
TEST_F(PdfTools, EveryToolKeepsTheOwnerPasswordAndPermissions) {
    auto locked = folder.path() / "locked.pdf";
    ASSERT_EQ(fixtures::shell("qpdf --encrypt '' owner-secret 256 --print=none --modify=none -- '" + source.string() +
                              "' '" + locked.string() + "'").status, 0);
    auto encryption = [](const std::filesystem::path& path) {
        return fixtures::shell("qpdf --show-encryption '" + path.string() + "' 2>&1").out;
    };
    auto expected = encryption(locked);
    // Makes sure the input really is encrypted. Otherwise two reports of an unencrypted file would
    // match and the comparison below would prove nothing.
    ASSERT_NE(expected.find("R = 6"), std::string::npos) << expected;
    auto out = [&](const char* name) { return folder.path() / name; };
    // Mixes a restricted file with an open one: the merged result must carry the restrictions of
    // the first.
    std::vector<std::filesystem::path> two{locked, source};
    struct Tool {
        const char* name;
        std::function<Result<void>()> run;
        std::filesystem::path output;
    };
    // The closures capture locals by reference and run only in the loop below, while those locals
    // still exist.
    std::vector<Tool> tools{
        {"merge", [&] { return merge_pdfs(two, out("merge.pdf"), context); }, out("merge.pdf")},
        {"split", [&]() -> Result<void> {
             // split_pdf returns the written paths, so this wrapper passes on an error and drops
             // the value to fit the common signature.
             TRY(split_pdf(locked, {{0, 1}}, out("parts"), context));
             return {};
         },
         out("parts") / "locked-1.pdf"},
        {"rotate", [&] { return rotate_pages(locked, {0}, 90, out("rotate.pdf")); }, out("rotate.pdf")},
        {"delete", [&] { return delete_pages(locked, {1}, out("delete.pdf")); }, out("delete.pdf")},
        {"reorder", [&] { return reorder_pages(locked, {2, 0}, out("reorder.pdf")); }, out("reorder.pdf")},
        {"watermark", [&] { return watermark_pdf(locked, Watermark{"nusxa"}, out("watermark.pdf"), context); },
         out("watermark.pdf")},
        {"compress", [&] { return compress_pdf(locked, out("compress.pdf")); }, out("compress.pdf")},
    };
    for (const auto& tool : tools) {
        auto ran = tool.run();
        ASSERT_TRUE(ran) << tool.name << ": " << ran.error().text();
        EXPECT_EQ(encryption(tool.output), expected) << tool.name;
        EXPECT_TRUE(fixtures::qpdf_check(tool.output)) << tool.name;
        // No ".plain" file may be left beside the output once a tool has finished.
        EXPECT_FALSE(std::filesystem::exists(tool.output.string() + ".plain")) << tool.name;
    }
    // Reordering with a partial list keeps just the pages named, here indices 2 and 0.
    EXPECT_EQ(words(out("reorder.pdf")), (Words{"charlie", "alpha"}));
}

TEST_F(PdfTools, CompressKeepsTheContent) {
    auto output = folder.path() / "small.pdf";
    ASSERT_TRUE(compress_pdf(source, output));
    EXPECT_EQ(words(output), (Words{"alpha", "bravo", "charlie", "delta"}));
    EXPECT_LE(std::filesystem::file_size(output), std::filesystem::file_size(source));
    // A missing input is a Pdf error here, whereas merge_pdfs reports it as Io.
    EXPECT_TRUE(compress_pdf(folder.path() / "missing.pdf", output).error().is(ErrorKind::Pdf));
}

TEST_F(PdfTools, ImagesBecomePagesSizedByResolution) {
    auto png = folder.path() / "a.png";
    auto jpg = folder.path() / "b.jpg";
    // Page size is pixels x 72 / density: 200 x 100 at 144 gives 100 x 50 points, and 300 x 150 at
    // 72 stays 300 x 150.
    ASSERT_EQ(fixtures::shell("convert -size 200x100 xc:red -units PixelsPerInch -density 144 '" + png.string() + "'").status, 0);
    ASSERT_EQ(fixtures::shell("convert -size 300x150 xc:blue -units PixelsPerInch -density 72 '" + jpg.string() + "'").status, 0);
    auto output = folder.path() / "images.pdf";
    std::vector<std::filesystem::path> images{png, jpg};
    ASSERT_TRUE(images_to_pdf(images, output, context));
    EXPECT_TRUE(fixtures::qpdf_check(output));
    auto info = fixtures::shell("pdfinfo -f 1 -l 2 '" + output.string() + "'").out;
    EXPECT_NE(info.find("Page    1 size:  100 x 50 pts"), std::string::npos) << info;
    EXPECT_NE(info.find("Page    2 size:  300 x 150 pts"), std::string::npos) << info;
    // The JPEG stays a DCT stream.
    auto images_list = fixtures::shell("pdfimages -list '" + output.string() + "'").out;
    EXPECT_NE(images_list.find("jpeg"), std::string::npos) << images_list;
}

TEST_F(PdfTools, FailedRunLeavesNoOutput) {
    auto output = folder.path() / "out.pdf";
    // The good file comes first and the missing one second. Neither the output nor its ".part"
    // file may remain after the failure.
    std::vector<std::filesystem::path> inputs{source, folder.path() / "missing.pdf"};
    EXPECT_TRUE(merge_pdfs(inputs, output, context).error().is(ErrorKind::Io));
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.pdf.part"));
}

/*
 * Follows a document from its path to a prepared source with page sizes, for images, PDFs,
 * workbooks and DjVu files. Formats that need converting go through a PDF cache, so its naming,
 * its clean-up and its locking are tested first, with small lambdas in place of the converter. The
 * fixtures build on each other: a temporary folder and the shared PDF engine, then the services
 * that opening needs, then a DjVu book made with command-line tools. The later tests run real
 * programs, among them soffice, convert and the DjVu tools, which must be on the search path.
 */
#include "app/screens/viewer/open.hpp"

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/screens/viewer/preview_cache.hpp"
#include "app/screens/viewer/renderer.hpp"
#include "core/pdf/image_file.hpp"
#include "tests/core/pdf/pdf_fixtures.hpp"
#include "tests/support/shell.hpp"

namespace app::viewer {
namespace {

namespace fs = std::filesystem;
using Kind = core::document::DocumentKind;

TEST(SipHash, MatchesTheReferenceVectorWithTwoAndFourRounds) {
    // The SipHash paper's vector: key 00..0f, message 00..0e.
    std::uint64_t k0 = 0x0706050403020100ull, k1 = 0x0f0e0d0c0b0a0908ull;
    // Fifteen bytes are one full 8-byte block and a tail of seven, so both the block loop and the
    // padding of the last word are exercised.
    std::vector<std::uint8_t> message(15);
    for (std::size_t i = 0; i < message.size(); ++i)
        message[i] = static_cast<std::uint8_t>(i);
    SipHasher<2, 4> hasher(k0, k1);
    hasher.write(message);
    EXPECT_EQ(hasher.finish(), 0xa129ca6149be45e5ull);
}

// Later fixtures derive from this one. The PDF engine is reached through a function returning a
// result, so code under test can ask for it when needed and handle a failure to get it.
class PreviewCache : public testing::Test {
protected:
    void SetUp() override { fixtures::bind(); }
    core::platform::TempDir folder = fixtures::temp();
    PdfAccess pdf = [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); };
};

TEST_F(PreviewCache, NamesFollowPathSizeAndModificationTime) {
    auto source = folder.path() / "book.xlsx";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before its size and time are read.
    std::ofstream(source) << "one";
    auto first = cached_pdf(folder.path() / "cache", source);
    ASSERT_TRUE(first) << first.error().text();
    EXPECT_EQ(first->parent_path(), folder.path() / "cache" / "preview");
    EXPECT_TRUE(fs::is_directory(first->parent_path()));
    // Sixteen characters of name and four of extension.
    EXPECT_EQ(first->filename().string().size(), 16u + 4u);
    EXPECT_EQ(*cached_pdf(folder.path() / "cache", source), *first);

    auto copy = folder.path() / "copy.xlsx";
    fs::copy_file(source, copy);
    // The copy has the same bytes and now the same time, so only the path can make its name
    // differ.
    fs::last_write_time(copy, fs::last_write_time(source));
    EXPECT_NE(*cached_pdf(folder.path() / "cache", copy), *first);

    fs::last_write_time(source, fs::last_write_time(source) + std::chrono::seconds(5));
    auto touched = *cached_pdf(folder.path() / "cache", source);
    EXPECT_NE(touched, *first);
    std::ofstream(source) << "longer";
    // The copy still has the source's first time, so adding five seconds gives exactly the time
    // behind the touched name. Only the size differs now, 6 bytes against 3, which isolates its
    // part in the name.
    fs::last_write_time(source, fs::last_write_time(copy) + std::chrono::seconds(5));
    EXPECT_NE(*cached_pdf(folder.path() / "cache", source), touched);

    // The name depends on the file's size and time, so a missing source is an error, not a name
    // for a file that cannot be made.
    auto gone = cached_pdf(folder.path() / "cache", folder.path() / "missing.xlsx");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), core::ErrorKind::Io);
}

// A file that merely exists at the cache path does not count as a hit; it must also open as a PDF.
// Otherwise a conversion cut short would be shown on each later opening.
TEST_F(PreviewCache, AFailedConversionLeavesNothingAndAFileThatDoesNotOpenIsMadeAgain) {
    auto cached = folder.path() / "0000000000000001.pdf";
    core::CancelToken cancel;
    // The converter writes half a file before it fails, so the empty folder afterwards shows that
    // partial output is removed.
    auto failed = ensure_cached_pdf(cached, pdf, cancel, [](const fs::path& output) -> core::Result<void> {
        std::ofstream(output) << "%PDF-1.4 half";
        return core::fail(core::CoreError::convert("tool failed"));
    });
    ASSERT_FALSE(failed);
    EXPECT_TRUE(fs::is_empty(folder.path()));

    std::ofstream(cached) << "%PDF-1.4 cut short";
    int conversions = 0;
    auto made = ensure_cached_pdf(cached, pdf, cancel, [&](const fs::path& output) -> core::Result<void> {
        ++conversions;
        fixtures::make_pdf(output, {"one"});
        return {};
    });
    ASSERT_TRUE(made) << made.error().text();
    EXPECT_EQ(conversions, 1);
    // This converter writes nothing and only counts, so an unchanged count shows that the good
    // file was reused.
    auto again = ensure_cached_pdf(cached, pdf, cancel, [&](const fs::path&) -> core::Result<void> {
        ++conversions;
        return {};
    });
    ASSERT_TRUE(again);
    EXPECT_EQ(conversions, 1);
    // One entry means that no temporary or lock file stays beside the cached PDF.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

// Both calls start with no cached file. The 300 ms pause keeps the first conversion running while
// the second call arrives, which must then wait and take the finished file instead of converting
// again.
TEST_F(PreviewCache, OneConversionPerCacheNameRunsAtATime) {
    auto cached = folder.path() / "0000000000000002.pdf";
    // Atomic because the converter could run on either of the two threads.
    std::atomic<int> conversions = 0;
    auto convert = [&](const fs::path& output) -> core::Result<void> {
        ++conversions;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        fixtures::make_pdf(output, {"one"});
        return {};
    };
    core::CancelToken cancel;
    auto first = std::async(std::launch::async, [&] { return ensure_cached_pdf(cached, pdf, cancel, convert); });
    auto second = std::async(std::launch::async, [&] { return ensure_cached_pdf(cached, pdf, cancel, convert); });
    ASSERT_TRUE(first.get());
    ASSERT_TRUE(second.get());
    EXPECT_EQ(conversions.load(), 1);
}

class Opening : public PreviewCache {
protected:
    // The tool settings stay at their defaults here; a test that needs another program changes its
    // own copy.
    OpenServices services() const { return {folder.path() / "cache", {}, pdf}; }
};

TEST_F(Opening, AnImageIsOnePageOfThreeQuarterPoints) {
    auto image = folder.path() / "wide.png";
    core::pdf::RgbaImage pixels{1000, 500, std::vector<std::uint8_t>(1000 * 500 * 4, 255)};
    ASSERT_TRUE(core::pdf::write_image(pixels, core::pdf::ImageFormat::Png, image));
    core::CancelToken cancel;
    auto prepared = prepare(services(), image, Kind::detect(image), cancel);
    ASSERT_TRUE(prepared) << prepared.error().text();
    // A pixel counts as three quarters of a point: 1000 x 0.75 = 750 and 500 x 0.75 = 375.
    EXPECT_EQ(prepared->page_sizes, (std::vector<Size>{{750, 375}}));
    EXPECT_EQ(prepared->action_path, image);
    EXPECT_FALSE(prepared->view_only);
    EXPECT_EQ(prepared->source.page_count(), 1u);
    auto text = prepared->source.page_text(pdf, 0);
    ASSERT_TRUE(text);
    // An image has no text, which is an empty string and not an error.
    EXPECT_EQ(*text, "");
}

TEST_F(Opening, APdfOpensWithItsSizesAndACancelStopsBeforeThem) {
    auto path = folder.path() / "two.pdf";
    fixtures::make_pdf(path, {"one", "two"});
    core::CancelToken cancel;
    auto prepared = prepare(services(), path, Kind::detect(path), cancel);
    ASSERT_TRUE(prepared) << prepared.error().text();
    EXPECT_EQ(prepared->page_sizes.size(), 2u);
    EXPECT_EQ(prepared->page_sizes[0], (Size{595, 842}));
    EXPECT_EQ(prepared->source.page_count(), 2u);
    // The token stays cancelled from here on, so the last check uses a fresh one; its failure then
    // comes from the file and not from the cancel.
    cancel.cancel();
    auto cancelled = open_pdf(services(), path, cancel);
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().kind(), core::ErrorKind::Cancelled);
    auto not_pdf = folder.path() / "notes.txt";
    std::ofstream(not_pdf) << "plain";
    EXPECT_FALSE(prepare(services(), not_pdf, Kind::detect(not_pdf), core::CancelToken()));
}

TEST_F(Opening, AWorkbookIsConvertedOnceThroughLibreOffice) {
    auto d = folder.path();
    auto csv = d / "sheet.csv";
    std::ofstream(csv) << "Shahar,Aholi\nToshkent,3000000\n";
    // A profile inside the temporary folder keeps this run apart from the user's own profile and
    // from an soffice that is already running.
    ASSERT_TRUE(test_support::succeeds("cd '" + d.string() + "' && soffice -env:UserInstallation=file://" +
                                       d.string() + "/profile --headless --convert-to xlsx sheet.csv"));
    auto workbook = d / "sheet.xlsx";
    ASSERT_TRUE(fs::exists(workbook));
    // A counting stand-in in front of the real program.
    auto fake = d / "soffice";
    // The script adds a line to the runs file and then replaces itself with the soffice found on
    // the search path. Its own folder must not be on that path, or it would start itself again and
    // again.
    std::ofstream(fake) << "#!/bin/sh\necho run >> '" << (d / "runs").string() << "'\nexec soffice \"$@\"\n";
    fs::permissions(fake, fs::perms::owner_all);
    auto with_fake = services();
    with_fake.tools.soffice_path = fake.string();
    // The second round must be served from the cache. In both, actions use the cached PDF and not
    // the workbook, which is view only.
    for (int round = 0; round < 2; ++round) {
        auto prepared = prepare(with_fake, workbook, Kind::detect(workbook), core::CancelToken());
        ASSERT_TRUE(prepared) << prepared.error().text();
        EXPECT_TRUE(prepared->view_only);
        ASSERT_TRUE(prepared->action_path);
        EXPECT_EQ(prepared->action_path->parent_path(), d / "cache" / "preview");
        EXPECT_GE(prepared->page_sizes.size(), 1u);
    }
    std::ifstream runs(d / "runs");
    std::string all((std::istreambuf_iterator<char>(runs)), {});
    EXPECT_EQ(all, "run\n");
}

TEST_F(Opening, AMissingProgramIsFoundBeforeAnyJob) {
    core::config::ToolSettings nowhere;
    nowhere.soffice_path = (folder.path() / "no-soffice").string();
    // An empty result means nothing is missing, so this expectation holds only where soffice is on
    // the search path.
    auto workbook = Kind::workbook(core::document::OfficeFamily::Ooxml);
    // A configured path that does not exist falls back to the search path.
    EXPECT_EQ(missing_tool(workbook, nowhere), std::nullopt);
    EXPECT_EQ(missing_tool(Kind::pdf(), nowhere), std::nullopt);
    EXPECT_EQ(missing_tool(Kind::djvu(), {}), std::nullopt);
}

class DjvuOpening : public Opening {
protected:
    void SetUp() override {
        Opening::SetUp();
        auto d = folder.path().string();
        // 850 x 1100 pixels at 100 dots per inch are 8.5 x 11 inches, or 612 x 792 points, the
        // page size expected below.
        ASSERT_TRUE(test_support::succeeds("convert -size 850x1100 xc:white -fill black -draw 'rectangle 100,100 400,300' "
                                           "-monochrome " + d + "/p1.pbm"));
        ASSERT_TRUE(test_support::succeeds("cjb2 -dpi 100 " + d + "/p1.pbm " + d + "/p1.djvu"));
        ASSERT_TRUE(test_support::succeeds("cjb2 -dpi 100 " + d + "/p1.pbm " + d + "/p2.djvu"));
        ASSERT_TRUE(test_support::succeeds("cd " + d + " && djvm -c book.djvu p1.djvu p2.djvu"));
        std::ofstream(folder.path() / "text.txt")
            << "(page 0 0 850 1100 (line 100 800 500 860 (word 100 800 260 860 \"Salom\") "
               "(word 280 800 500 860 \"dunyo\")))";
        // The tool counts pages from 1, so this text lands on the page the viewer calls 1, the
        // second one. The -s option saves the change into the book itself.
        ASSERT_TRUE(test_support::succeeds("cd " + d + " && djvused book.djvu -e 'select 2; set-txt text.txt' -s"));
        book = folder.path() / "book.djvu";
    }
    fs::path book;
};

TEST_F(DjvuOpening, ADjvuFileRendersEveryPageAndGivesItsTextAndCompanion) {
    auto prepared = prepare(services(), book, Kind::detect(book), core::CancelToken());
    ASSERT_TRUE(prepared) << prepared.error().text();
    EXPECT_TRUE(prepared->view_only);
    // Unlike a workbook, a DjVu file opens without a PDF for actions; companion_pdf makes one on
    // request.
    EXPECT_FALSE(prepared->action_path);
    ASSERT_EQ(prepared->page_sizes.size(), 2u);
    EXPECT_EQ(prepared->page_sizes[0], (Size{612, 792}));
    RenderFunction render = source_renderer({prepared->source, pdf, prepared->page_sizes, {}});
    for (std::size_t page = 0; page < 2; ++page) {
        // The key holds the scale in hundredths, so 50 goes with 0.5, and 612 x 0.5 = 306 pixels
        // wide.
        auto image = render(Request{{page, Surface::Page, 50}, 0.5f});
        ASSERT_TRUE(image) << page;
        EXPECT_EQ(image->width, 306u);
    }
    auto text = prepared->source.page_text(pdf, 1);
    ASSERT_TRUE(text) << text.error().text();
    EXPECT_NE(text->find("Salom dunyo"), std::string::npos) << *text;

    auto companion = companion_pdf(services(), book, core::CancelToken());
    ASSERT_TRUE(companion) << companion.error().text();
    auto opened = core::pdf::PdfEngine::shared().open(*companion);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->page_count, 2u);
    auto leftovers = 0;
    // Adding the comparison counts the files ending in .part, so an unfinished output left beside
    // the companion would show up here.
    for (const auto& entry : fs::directory_iterator(companion->parent_path()))
        leftovers += entry.path().extension() == ".part";
    EXPECT_EQ(leftovers, 0);
}

} // namespace
} // namespace app::viewer

/*
 * Exercises the path from a page request to a texture: a background thread renders requests, the
 * caller collects the results, and a cache keeps those near the visible pages. The threading tests
 * replace rendering with a gate that holds the thread back and records the order of its work, and
 * replace uploading with a stub, so they need no graphics context. Back-off is tested with a clock
 * the test moves by hand. The last group renders real files and checks size limits, damaged input
 * and the choice of decoder.
 */
#include "app/screens/viewer/renderer.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "app/screens/viewer/image_page.hpp"
#include "core/pdf/image_file.hpp"
#include "tests/core/pdf/pdf_fixtures.hpp"

namespace app::viewer {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

jobs::Repaint no_repaint() {
    return std::make_shared<const std::function<void()>>([] {});
}

// The texture is empty, but the cache still stores an entry for it, so a non-null get means that a
// render arrived and not that anything was drawn.
platform::Texture no_upload(const core::pdf::RgbaImage&, const std::string&) {
    return {};
}

core::pdf::RgbaImage solid(std::uint32_t width, std::uint32_t height) {
    // The width is widened before multiplying, so the byte count is not computed in 32 bits.
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
}

// Renders wait until the test opens the gate, and are recorded in order.
struct Gate {
    // Guards both the flag and the list, since the render thread appends while the test reads.
    // Tests take it before looking at rendered.
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::vector<RenderKey> rendered;

    // The gate never closes again, so a test that releases it before its first request gets
    // renders without any wait.
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        opened.notify_all();
    }
};

// The returned function owns a share of the gate, so the gate lives as long as the thread that
// renders with it. With fail set, the request is still recorded and then gives no image.
RenderFunction gated(std::shared_ptr<Gate> gate, bool fail = false) {
    return [gate, fail](const Request& request) -> std::optional<core::pdf::RgbaImage> {
        std::unique_lock lock(gate->mutex);
        gate->opened.wait(lock, [&] { return gate->open; });
        // Recorded after the wait, so the list shows the order in which renders ran, not the order
        // of asking.
        gate->rendered.push_back(request.key);
        if (fail)
            return std::nullopt;
        return solid(2, 2);
    };
}

template <typename Done>
void wait_until(Done done) {
    // Polls for about five seconds at most. The condition runs again after it first holds, so it
    // must stay true once met. A failed assertion here leaves only this helper, and the calling
    // test goes on.
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(done());
}

TEST(ScaleKey, RoundsHalvesAwayAndSaturates) {
    // The key is the scale in hundredths: 1.375 gives 137.5, which rounds to 138. Negative and NaN
    // scales give 0 and huge ones the largest value, because converting a float outside the
    // integer's range is undefined.
    EXPECT_EQ(scale_key(1.0f), 100u);
    EXPECT_EQ(scale_key(1.375f), 138u);
    EXPECT_EQ(scale_key(1.254f), 125u);
    EXPECT_EQ(scale_key(0.0f), 0u);
    EXPECT_EQ(scale_key(-2.0f), 0u);
    EXPECT_EQ(scale_key(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(scale_key(1e30f), UINT32_MAX);
}

TEST(PageRenderer, RendersTheNewestRequestsFirstAndEachKeyOnce) {
    auto gate = std::make_shared<Gate>();
    PageRenderer renderer(gated(gate), no_repaint());
    // The first request occupies the thread; the rest queue up as one batch.
    renderer.request({0, Surface::Page, 100}, 1);
    wait_until([&] {
        std::lock_guard lock(gate->mutex);
        return true;
    });
    // Gives the thread time to take the first request. If that one were still queued, it would be
    // sorted with the others and no longer come first.
    std::this_thread::sleep_for(50ms);
    renderer.request({1, Surface::Page, 100}, 1);
    renderer.request({2, Surface::Page, 100}, 1);
    renderer.request({2, Surface::Page, 100}, 1); // pending: not sent again
    renderer.request({2, Surface::Thumbnail, 100}, 1);
    renderer.request({2, Surface::Page, 200}, 2);
    gate->release();
    std::vector<Rendered> results;
    wait_until([&] {
        for (auto& rendered : renderer.drain())
            results.push_back(std::move(rendered));
        // Six requests give five results, because the repeated key is dropped while it is pending.
        // Results gather over several calls, as each drain hands over only what is finished.
        return results.size() == 5;
    });
    std::lock_guard lock(gate->mutex);
    ASSERT_EQ(gate->rendered.size(), 5u);
    EXPECT_EQ(gate->rendered[0], (RenderKey{0, Surface::Page, 100}));
    // After page 0 the queue runs backwards: page 2 at 200, its thumbnail, page 2 at 100, and page
    // 1 last. What was asked for latest is most likely still on screen.
    EXPECT_EQ(gate->rendered[1], (RenderKey{2, Surface::Page, 200}));
    EXPECT_EQ(gate->rendered[4], (RenderKey{1, Surface::Page, 100}));
    EXPECT_FALSE(renderer.pending({2, Surface::Page, 100}));
}

TEST(PageRenderer, ThreadEndsOnceItsOwnerIsDropped) {
    auto gate = std::make_shared<Gate>();
    // A weak pointer observes the gate without keeping it alive.
    std::weak_ptr<Gate> watched = gate;
    {
        PageRenderer renderer(gated(gate), no_repaint());
        renderer.request({0, Surface::Page, 100}, 1);
        // Opened before the renderer goes out of scope, as a thread still waiting at the gate
        // could not end.
        gate->release();
    }
    // Drops the test's own share, leaving only the one inside the render function.
    gate.reset();
    // The thread held the render function, and with it the gate, until it ended.
    wait_until([&] { return watched.expired(); });
}

TEST(PageTextures, EvictsOutsideTheKeepWindowAndRequestsOnlyWhatIsMissing) {
    auto gate = std::make_shared<Gate>();
    gate->release();
    PageTextures textures(PageRenderer(gated(gate), no_repaint()), no_upload);
    // The visible range is half open, so this asks for pages 0, 1 and 2.
    textures.request_visible(Surface::Page, 0, 3, 1.0f);
    wait_until([&] {
        // Finished renders become textures only in receive, so the wait has to call it each time.
        textures.receive();
        return textures.get(Surface::Page, 2) != nullptr;
    });
    EXPECT_EQ(textures.get(Surface::Thumbnail, 0), nullptr);
    // An empty visible range still evicts: the window is 4 - 2 to 4 + 2.
    textures.request_visible(Surface::Page, 4, 4, 1.0f);
    // Page 0 lies before the window's start at 2, while page 2 is its first page and stays.
    EXPECT_EQ(textures.get(Surface::Page, 0), nullptr);
    EXPECT_NE(textures.get(Surface::Page, 2), nullptr);
    // Nothing visible is asked for again at the scale it has.
    textures.request_visible(Surface::Page, 2, 3, 1.0f);
    // Gives a render sent by mistake time to be recorded, so that the count of three below means
    // something.
    std::this_thread::sleep_for(50ms);
    textures.receive();
    {
        std::lock_guard lock(gate->mutex);
        EXPECT_EQ(gate->rendered.size(), 3u);
    }
    textures.clear();
    EXPECT_EQ(textures.get(Surface::Page, 2), nullptr);
}

TEST(PageTextures, AFailedPageWaitsForTheBackOffBeforeItIsAskedForAgain) {
    auto gate = std::make_shared<Gate>();
    gate->release();
    // The clock is shared with the lambda given to the cache, so moving it here moves the time the
    // cache sees. The test then does not depend on how long the frames really take.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    PageTextures textures(PageRenderer(gated(gate, true), no_repaint()), no_upload, [now] { return *now; });
    auto renders = [&] {
        std::lock_guard lock(gate->mutex);
        return gate->rendered.size();
    };
    // Sixty frames of a visible page that always fails.
    for (int frame = 0; frame < 60; ++frame) {
        textures.request_visible(Surface::Page, 0, 1, 1.0f);
        // A real pause, apart from the test's clock, that lets the thread finish so receive can
        // learn of the failure.
        std::this_thread::sleep_for(2ms);
        textures.receive();
        *now += 16ms;
    }
    wait_until([&] { return renders() >= 1; });
    EXPECT_LE(renders(), 2u);
    EXPECT_EQ(textures.get(Surface::Page, 0), nullptr);
    // Another scale is another key; so is a cleared cache.
    textures.request_visible(Surface::Page, 0, 1, 2.0f);
    wait_until([&] { return renders() >= 2; });
    textures.receive();
    textures.clear();
    // The clock has not moved since the last request, so the page can be asked for again only
    // because clear also forgets failures.
    textures.request_visible(Surface::Page, 0, 1, 2.0f);
    wait_until([&] { return renders() >= 3; });
}

class SourceRendering : public testing::Test {
protected:
    void SetUp() override { fixtures::bind(); }
    PdfAccess pdf = [] { return core::Result<core::pdf::PdfEngine*>(&core::pdf::PdfEngine::shared()); };
    core::platform::TempDir folder = fixtures::temp();
};

TEST_F(SourceRendering, AHugePageRendersWithinTheTextureLimits) {
    auto path = folder.path() / "huge.pdf";
    auto writer = core::pdf::PdfWriter::create();
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->add_page(14400, 14400));
    ASSERT_TRUE(writer->save(path));
    auto document = core::pdf::PdfEngine::shared().open(path);
    ASSERT_TRUE(document) << document.error().text();
    // Page sizes are handed over with the source, in points and in page order.
    RenderContext context{PageSource{PdfSource{*document}}, pdf, {{14400, 14400}}, {}};
    auto image = source_renderer(context)(Request{{0, Surface::Page, 100}, 1.0f});
    ASSERT_TRUE(image);
    EXPECT_LE(std::max(image->width, image->height), 8192u);
    // At scale 1 the page would take 14400 x 14400, about 207 million pixels. For a square page
    // the pixel limit is the tighter one, near 6324 a side, and the lower bound below catches a
    // page shrunk far more than needed.
    EXPECT_LE(std::uint64_t{image->width} * image->height, 40'000'000u);
    EXPECT_GT(image->width, 4000u);
}

TEST_F(SourceRendering, ADamagedImageIsRenderedABoundedNumberOfTimes) {
    auto good = folder.path() / "good.png";
    ASSERT_TRUE(core::pdf::write_image(solid(64, 64), core::pdf::ImageFormat::Png, good));
    auto damaged = folder.path() / "damaged.png";
    {
        std::ifstream in(good, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Sixty bytes keep the signature and the whole header chunk, 33 bytes together, and cut
        // the file soon after. The size can be read, so the page is laid out, but decoding fails.
        std::ofstream(damaged, std::ios::binary) << bytes.substr(0, 60);
    }
    ASSERT_TRUE(read_image_size(damaged)) << "the header alone still reads";
    auto count = std::make_shared<std::atomic<int>>(0);
    // The page is 48 points a side, three quarters of the 64 pixels.
    RenderFunction real = source_renderer({PageSource{ImageSource{damaged}}, pdf, {{48, 48}}, {}});
    RenderFunction counted = [real, count](const Request& request) {
        ++*count;
        return real(request);
    };
    auto now = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
    PageTextures textures(PageRenderer(counted, no_repaint()), no_upload, [now] { return *now; });
    // Ten seconds of frames with the damaged page in view.
    for (int frame = 0; frame < 600; ++frame) {
        textures.request_visible(Surface::Page, 0, 1, 1.0f);
        // Pauses on ten of the 600 frames only, enough for the thread to report failures while the
        // test stays short.
        if (frame % 60 == 0)
            std::this_thread::sleep_for(20ms);
        textures.receive();
        *now += 16ms;
    }
    EXPECT_GE(count->load(), 1);
    // The frames span 9.6 seconds on the test's clock, so six tries bound what a damaged page
    // costs while it stays in view.
    EXPECT_LE(count->load(), 6);
    EXPECT_EQ(textures.get(Surface::Page, 0), nullptr);
}

TEST_F(SourceRendering, ImagesResampleToThreeQuartersOfAPointPerPixel) {
    auto tiny = folder.path() / "tiny.png";
    ASSERT_TRUE(core::pdf::write_image(solid(1, 1), core::pdf::ImageFormat::Png, tiny));
    // 1 x 0.75 x 0.25 is under a fifth of a pixel, so the result must be held at one pixel a side;
    // an empty image could not be shown.
    auto one = render_image(tiny, 0.25f, {});
    ASSERT_TRUE(one) << one.error().text();
    EXPECT_EQ(one->width, 1u);
    EXPECT_EQ(one->height, 1u);
    // The capital extension checks that the format is chosen without regard to case.
    auto wide = folder.path() / "wide.PNG";
    ASSERT_TRUE(core::pdf::write_image(solid(1000, 500), core::pdf::ImageFormat::Png, wide));
    auto size = read_image_size(wide);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 1000u);
    auto doubled = render_image(wide, 2.0f, {});
    ASSERT_TRUE(doubled);
    // 1000 x 0.75 x 2 = 1500.
    EXPECT_EQ(doubled->width, 1500u);
    EXPECT_EQ(doubled->height, 750u);
}

// A PNG whose header claims 30000 x 30000 pixels, with no picture data after it.
void write_huge_png_header(const fs::path& path) {
    // PNG stores numbers with the highest byte first, so 30000, or 0x7530, is written as 00 00 75
    // 30.
    auto be32 = [](std::string& out, std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<char>((v >> shift) & 0xff));
    };
    std::string chunk = "IHDR";
    be32(chunk, 30000);
    be32(chunk, 30000);
    // The length is given because the text holds zero bytes, and a plain C string would end at the
    // first one.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    std::string bytes = "\x89PNG\r\n\x1a\n";
    // Counts only the chunk's data, 4 + 4 + 5 bytes, without the four letters of its type.
    be32(bytes, 13);
    bytes += chunk;
    // The checksum covers the type and the data but not the length, which is why the chunk is
    // built apart from the rest.
    be32(bytes, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()),
                                                 static_cast<uInt>(chunk.size()))));
    // The header reader wants more than the header itself.
    bytes += std::string(32, '\0');
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST_F(SourceRendering, AnOversizedImageIsRefusedBeforeItsPixelsAreDecoded) {
    auto huge = folder.path() / "huge.png";
    write_huge_png_header(huge);
    auto size = read_image_size(huge);
    ASSERT_TRUE(size) << size.error().text();
    EXPECT_EQ(size->width, 30000u);
    auto rendered = render_image(huge, 1.0f, {});
    ASSERT_FALSE(rendered);
    // The pixels would need 30000 x 30000 x 4 bytes, about 3.6 GB. Looking for this message tells
    // a refusal by size from a decoder's complaint about the absent picture data.
    EXPECT_NE(rendered.error().text().find("too large"), std::string::npos) << rendered.error().text();
}

TEST_F(SourceRendering, AnImageFormatComesFromItsExtension) {
    auto jpeg_bytes = folder.path() / "photo.jpg";
    ASSERT_TRUE(core::pdf::write_image(solid(8, 8), core::pdf::ImageFormat::Jpeg, jpeg_bytes));
    auto misnamed = folder.path() / "photo.png";
    // JPEG bytes under a PNG name must fail, as the content is not used to guess the format; an
    // unknown extension fails too.
    std::filesystem::copy_file(jpeg_bytes, misnamed);
    auto unknown = folder.path() / "photo.xyz";
    std::filesystem::copy_file(jpeg_bytes, unknown);
    EXPECT_TRUE(read_image_size(jpeg_bytes));
    for (const auto& path : {misnamed, unknown}) {
        auto size = read_image_size(path);
        ASSERT_FALSE(size);
        // The message has to name the file, so the user can tell which picture failed.
        EXPECT_TRUE(size.error().text().find(path.string() + ": ") != std::string::npos) << size.error().text();
    }
}

} // namespace
} // namespace app::viewer

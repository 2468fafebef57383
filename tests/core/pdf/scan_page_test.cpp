/*
 * Checks that a page made of one opaque picture, rendered at the picture's own resolution, gives
 * back exactly its pixels, and that other pages and scales go through real rendering. A generated
 * picture is placed on a page of matching size by PdfWriter or img2pdf, then opened and rendered
 * through the shared engine and compared with the original bytes. Pages with transparency or added
 * text cover the cases where the picture alone would be the wrong answer. The image lookup is also
 * called directly, including on input that has no such page.
 */
#include "core/pdf/scan_page.hpp"

#include <functional>

#include "core/pdf/pdf.hpp"
#include "pdf_fixtures.hpp"

using namespace core;
using namespace core::pdf;

namespace {

constexpr std::uint32_t across = 1240;
constexpr std::uint32_t down = 1754;
constexpr float dpi = 150; // an A4 scan: large enough that rendering it resamples

// Fine detail that any resampling would blur: every pixel differs from its neighbours.
RgbaImage picture(bool colour, std::uint8_t alpha = 255) {
    RgbaImage image{across, down, std::vector<std::uint8_t>(std::size_t{across} * down * 4)};
    for (std::size_t i = 0; i < std::size_t{across} * down; ++i) {
        // One pixel to the right adds 37. One row down adds 1240 x 37 + 91 = 45971, which is 147
        // modulo 256, so neighbours differ in both directions.
        auto value = static_cast<std::uint8_t>((i * 37 + i / across * 91) % 256);
        image.pixels[i * 4] = value;
        // Grey repeats the value in all three channels. Colour makes them differ: 200 gives 200,
        // 55 and 100.
        image.pixels[i * 4 + 1] = colour ? static_cast<std::uint8_t>(255 - value) : value;
        image.pixels[i * 4 + 2] = colour ? static_cast<std::uint8_t>(value / 2) : value;
        image.pixels[i * 4 + 3] = alpha;
    }
    return image;
}

// Pixels to page points at the scan's resolution: 1240 x 72 / 150 = 595.2, about the width of A4.
float points(std::uint32_t pixels) { return static_cast<float>(pixels) * 72.0f / dpi; }

// One page the picture covers exactly; `more` adds to the page.
void scan_pdf(const std::filesystem::path& path, const RgbaImage& image,
              const std::function<void(PdfWriter&, std::uint32_t page)>& more = {}) {
    auto writer = PdfWriter::create();
    ASSERT_TRUE(writer) << writer.error().text();
    auto page = writer->add_page(points(across), points(down));
    ASSERT_TRUE(page);
    ASSERT_TRUE(writer->add_image(*page, image, Box{0, 0, points(across), points(down)}));
    // Runs after the picture is placed, so whatever it adds is drawn on top.
    if (more)
        more(*writer, *page);
    ASSERT_TRUE(writer->save(path));
}

// The default scale, 150 / 72, undoes points(), so the page comes out at 1240 x 1754 pixels again.
// TRY passes a failure to open on to the caller.
Result<RgbaImage> render(const std::filesystem::path& path, float scale = dpi / 72.0f) {
    auto& engine = PdfEngine::shared();
    auto document = TRY(engine.open(path));
    return engine.render(document, 0, scale);
}

} // namespace

// The same page made by img2pdf (Debian's, beside OCRmyPDF): the PNG's own
// compressed rows, no soft mask.
void img2pdf(const std::filesystem::path& path, const RgbaImage& image) {
    auto png = path.parent_path() / "scan.png";
    ASSERT_TRUE(write_image(image, ImageFormat::Png, png));
    // The fixed layout of 150 dpi has to agree with `dpi`. With another value the page size would
    // change and the render would no longer match the picture pixel for pixel.
    auto command = "/usr/bin/python3 -c 'import img2pdf, sys; open(sys.argv[1], \"wb\").write(img2pdf.convert(sys.argv[2], "
                   "layout_fun=img2pdf.get_fixed_dpi_layout_fun((150, 150))))' '" +
                   path.string() + "' '" + png.string() + "'";
    ASSERT_EQ(fixtures::shell(command).status, 0);
}

TEST(ScanPage, RenderAtTheScansResolutionGivesItsOwnPixels) {
    fixtures::bind();
    auto folder = fixtures::temp();
    struct Case {
        const char* name;
        bool colour;
        void (*make)(const std::filesystem::path&, const RgbaImage&);
    };
    // A function pointer carries no default arguments, so scan_pdf is wrapped in a lambda without
    // captures, which converts to the pointer type of Case.
    auto ours = [](const std::filesystem::path& path, const RgbaImage& image) { scan_pdf(path, image); };
    for (auto [name, colour, make] : {Case{"grey", false, ours}, Case{"colour", true, ours},
                                      Case{"grey by img2pdf", false, img2pdf}, Case{"colour by img2pdf", true, img2pdf}}) {
        SCOPED_TRACE(name);
        auto path = folder.path() / (std::string(name) + ".pdf");
        auto image = picture(colour);
        make(path, image);
        auto rendered = render(path);
        ASSERT_TRUE(rendered) << rendered.error().text();
        ASSERT_EQ(rendered->width, across);
        ASSERT_EQ(rendered->height, down);
        // Compares all four channels, so alpha must come back as 255 too.
        EXPECT_TRUE(rendered->pixels == image.pixels);
        // At any other resolution the page is rendered, to the size asked.
        auto half = render(path, dpi / 144.0f);
        ASSERT_TRUE(half) << half.error().text();
        // The scale 150 / 144 is half the native one, giving 620 x 877.
        EXPECT_EQ(half->width, across / 2);
        EXPECT_EQ(half->height, down / 2);
    }
}

TEST(ScanPage, APageWithMoreThanAnOpaqueScanIsRenderedWhole) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto font_file = read_file_bytes(fixtures::dejavu);
    ASSERT_TRUE(font_file);
    struct Case {
        const char* name;
        std::uint8_t alpha;
        bool text;
    };
    // Seen through: transparent pixels lie on white, not the colour under them.
    // Written over: the text is drawn on the picture.
    for (auto [name, alpha, text] : {Case{"seen through", 0, false}, Case{"written over", 255, true}}) {
        SCOPED_TRACE(name);
        auto path = folder.path() / "page.pdf";
        auto image = picture(true, alpha);
        // Turns the picture plain white and opaque, so dark pixels can come only from the text.
        if (text)
            for (std::size_t i = 0; i < image.pixels.size(); ++i)
                image.pixels[i] = 255;
        scan_pdf(path, image, [&](PdfWriter& writer, std::uint32_t page) {
            if (!text)
                return;
            auto font = writer.load_font(*font_file);
            ASSERT_TRUE(font);
            ASSERT_TRUE(writer.add_text(page, *font, 40, "■■■■", Matrix{1, 0, 0, 1, 10, 100}, {}));
        });
        // The opaque picture is found even with text over it, so finding it does not mean the page
        // holds nothing else. The dark pixels counted below show that render still draws the text.
        EXPECT_TRUE(plain_page_image(*read_file_bytes(path), std::nullopt, 0).has_value() == text);
        auto rendered = render(path);
        ASSERT_TRUE(rendered) << rendered.error().text();
        std::size_t white = 0, dark = 0;
        for (std::size_t i = 0; i < rendered->pixels.size(); i += 4) {
            white += rendered->pixels[i] == 255 && rendered->pixels[i + 1] == 255 && rendered->pixels[i + 2] == 255;
            dark += rendered->pixels[i] < 64 && rendered->pixels[i + 1] < 64 && rendered->pixels[i + 2] < 64;
        }
        // The 40-point blocks are set at about 83 pixels per em, well over the 1000 dark pixels
        // asked for. The transparent page must be pure white in all 2,174,960 pixels.
        if (text)
            EXPECT_GT(dark, 1000u);
        else
            EXPECT_EQ(white, std::size_t{across} * down);
    }
}

TEST(ScanPage, ThePlainImageIsFoundOnlyInAReadablePage) {
    fixtures::bind();
    auto folder = fixtures::temp();
    auto path = folder.path() / "scan.pdf";
    scan_pdf(path, picture(false));
    auto bytes = read_file_bytes(path);
    ASSERT_TRUE(bytes);
    auto plain = plain_page_image(*bytes, std::nullopt, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->width, across);
    EXPECT_EQ(plain->height, down);
    // A page index past the end, like bytes that are not a PDF, gives an empty result.
    EXPECT_FALSE(plain_page_image(*bytes, std::nullopt, 1));
    std::vector<std::uint8_t> text{'n', 'o', 't', ' ', 'a', ' ', 'P', 'D', 'F'};
    EXPECT_FALSE(plain_page_image(text, std::nullopt, 0));
}

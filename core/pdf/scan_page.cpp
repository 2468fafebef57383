/*
 * Decides whether a page can be given as its image's own pixels, asking two libraries that must
 * agree. scan_pixels first puts the cheap questions about objects, clip and placement to PDFium,
 * then has plain_page_image read the same bytes with qpdf, which shows the dictionary entries that
 * change how samples are drawn. Only when both describe the same image is the bitmap decoded and
 * turned into RGBA. Any doubt on the way ends in an empty result, so a refusal costs time but
 * never a wrong picture.
 */
#include "core/pdf/scan_page.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>

// Has to stand before the first qpdf header, which reads it to choose between PointerHolder and
// std::shared_ptr; 4 leaves only the latter.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace core::pdf {
namespace {

// Larger pictures are not a page at any resolution the program asks for.
constexpr std::int64_t max_side = 65535;

// Takes a soft mask's decoded samples and stops the decoding at the first one
// that is not opaque, or once there are more than the mask's size: a small
// stream can inflate to far more than memory holds.
class OpaqueSamples final : public Pipeline {
public:
    explicit OpaqueSamples(std::size_t expected) : Pipeline("opaque samples", nullptr), m_expected(expected) {}
    void write(unsigned char const* data, size_t length) override {
        // m_seen never passes m_expected, so the subtraction cannot wrap, while adding length to
        // m_seen could.
        if (length > m_expected - m_seen)
            throw std::length_error("the soft mask holds more samples than its size");
        for (size_t i = 0; i < length; ++i)
            if (data[i] != 0xFF)
                throw std::domain_error("the soft mask is not opaque");
        m_seen += length;
    }
    void finish() override {}
    // Too few samples are also a refusal: a 2 x 2 mask that ends after three 0xFF bytes has seen 3
    // of 4.
    bool complete() const { return m_seen == m_expected; }

private:
    std::size_t m_expected;
    std::size_t m_seen = 0;
};

// An absent key reads as null and so gives none, which compares unequal to every number in
// plain_samples.
std::optional<std::int64_t> integer(QPDFObjectHandle dictionary, const char* key) {
    auto value = dictionary.getKey(key);
    if (!value.isInteger())
        return std::nullopt;
    return value.getIntValue();
}

bool is_name(QPDFObjectHandle dictionary, const char* key, const char* name) {
    auto value = dictionary.getKey(key);
    return value.isName() && value.getName() == name;
}

// Only an absent or plainly false entry means no stencil; a value of the wrong type counts as one,
// so a malformed image is refused.
bool stencil(QPDFObjectHandle dictionary) {
    auto value = dictionary.getKey("/ImageMask");
    return !value.isNull() && !(value.isBool() && !value.getBoolValue());
}

// JPEG 2000 data can carry its own colour space and depth, so the dictionary's entries would not
// settle how it decodes. An array element that is not a name is treated the same way.
bool has_jpeg2000(QPDFObjectHandle dictionary) {
    auto filter = dictionary.getKey("/Filter");
    if (filter.isName())
        return filter.getName() == "/JPXDecode";
    if (filter.isArray())
        for (auto& one : filter.aitems())
            if (!one.isName() || one.getName() == "/JPXDecode")
                return true;
    return false;
}

// An 8-bit image the size of `width` x `height` pixels, drawn as it is stored.
bool plain_samples(QPDFObjectHandle dictionary, std::int64_t width, std::int64_t height) {
    return integer(dictionary, "/Width") == width && integer(dictionary, "/Height") == height &&
           integer(dictionary, "/BitsPerComponent") == 8 && !dictionary.hasKey("/Decode") &&
           !stencil(dictionary) && !has_jpeg2000(dictionary);
}

// Width and height must already be within max_side: their product is then at most 4294836225,
// which fits std::int64_t. The dictionary is checked before any sample is decoded.
bool opaque_soft_mask(QPDFObjectHandle mask, std::int64_t width, std::int64_t height) {
    if (mask.isNull())
        return true;
    if (!mask.isStream() || !plain_samples(mask.getDict(), width, height) ||
        !is_name(mask.getDict(), "/ColorSpace", "/DeviceGray") || mask.getDict().hasKey("/SMask"))
        return false;
    OpaqueSamples samples(static_cast<std::size_t>(width * height));
    bool filtered = false;
    // An exception thrown by the samples refuses the image whether this call turns it into false
    // or it reaches the catch in plain_page_image.
    if (!mask.pipeStreamData(&samples, &filtered, 0, qpdf_dl_specialized, true))
        return false;
    // Without filtering the bytes that arrived are still encoded and say nothing about opacity.
    // That is the case for a JPEG mask, which this decode level leaves alone.
    return filtered && samples.complete();
}

std::optional<PlainImage> only_image(QPDFObjectHandle page) {
    // Looks in the parent page nodes too, since resources may be inherited; false asks for no
    // private copy, as nothing is changed here.
    auto resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
    if (!resources.isDictionary())
        return std::nullopt;
    auto objects = resources.getKey("/XObject");
    // With a second entry, nothing here could tell which one the page draws.
    if (!objects.isDictionary() || objects.getKeys().size() != 1)
        return std::nullopt;
    auto image = objects.getKey(*objects.getKeys().begin());
    if (!image.isStream())
        return std::nullopt;
    auto dictionary = image.getDict();
    // A missing size becomes 0 and falls to the range check below.
    auto width = integer(dictionary, "/Width").value_or(0);
    auto height = integer(dictionary, "/Height").value_or(0);
    if (!is_name(dictionary, "/Subtype", "/Image") || width <= 0 || height <= 0 || width > max_side ||
        height > max_side || !plain_samples(dictionary, width, height) || dictionary.hasKey("/Mask") ||
        dictionary.hasKey("/OC"))
        return std::nullopt;
    if (!is_name(dictionary, "/ColorSpace", "/DeviceGray") && !is_name(dictionary, "/ColorSpace", "/DeviceRGB"))
        return std::nullopt;
    // Comes last because it may have to decode a whole mask.
    if (!opaque_soft_mask(dictionary.getKey("/SMask"), width, height))
        return std::nullopt;
    // The size is taken before any filter is undone, to match the raw length that scan_pixels asks
    // PDFium for.
    auto stored = image.getRawStreamData();
    return PlainImage{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), stored->getSize()};
}

// PDFium's bitmap of the image as straight RGBA, or none when it is not one of
// the plain formats the image can decode to.
std::optional<RgbaImage> to_rgba(const pdfium::Api& api, pdfium::Bitmap bitmap, std::uint32_t width,
                                 std::uint32_t height) {
    // Both sides are compared as 64-bit signed values, so a negative size from PDFium cannot turn
    // into a large unsigned one.
    if (static_cast<std::int64_t>(api.BitmapGetWidth(bitmap)) != width ||
        static_cast<std::int64_t>(api.BitmapGetHeight(bitmap)) != height)
        return std::nullopt;
    std::size_t step = 0;
    switch (api.BitmapGetFormat(bitmap)) {
    case pdfium::bitmap_gray: step = 1; break;
    case pdfium::bitmap_bgr: step = 3; break;
    case pdfium::bitmap_bgrx: step = 4; break;
    // A format with alpha ends here as well, since every pixel below is written as opaque.
    default: return std::nullopt;
    }
    const auto* source = static_cast<const std::uint8_t*>(api.BitmapGetBuffer(bitmap));
    auto stride = api.BitmapGetStride(bitmap);
    // Rows may be padded, so the stride can exceed the pixel bytes but not fall short of them: 5
    // BGR pixels take 15 bytes, and with a stride of 16 the third row starts at byte 32.
    if (!source || stride < 0 || static_cast<std::size_t>(stride) < width * step)
        return std::nullopt;
    // The product starts as std::size_t because 32 bits are too few: 65535 x 65535 x 4 is over 17
    // billion.
    RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    auto* out = image.pixels.data();
    for (std::size_t y = 0; y < height; ++y) {
        const auto* in = source + y * static_cast<std::size_t>(stride);
        if (step == 1) {
            for (std::size_t x = 0; x < width; ++x, out += 4)
                out[0] = out[1] = out[2] = in[x], out[3] = 255;
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, in += step, out += 4) {
            // PDFium stores blue first, so the outer two channels change places; the fourth byte
            // of BGRx is skipped by the step.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    return image;
}

// False when any argument is NaN or the tolerance is negative, so a broken or inverted box never
// matches.
bool near(float value, float edge, float tolerance) { return std::fabs(value - edge) <= tolerance; }

} // namespace

std::optional<PlainImage> plain_page_image(std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
                                           std::uint32_t page) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from the caller's bytes without copying them, so they must outlive
        // `document`; the result holds only numbers.
        document.processMemoryFile("page image", reinterpret_cast<const char*>(pdf.data()), pdf.size(),
                                   password ? password->c_str() : nullptr);
        const auto& pages = document.getAllPages();
        if (page >= pages.size())
            return std::nullopt;
        return only_image(pages[page]);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<RgbaImage> scan_pixels(const pdfium::Api& api, pdfium::Page page, std::span<const std::uint8_t> pdf,
                                     const std::optional<std::string>& password, std::uint32_t index,
                                     std::uint32_t width, std::uint32_t height) {
    if (api.GetRotation(page) != 0 || api.GetAnnotCount(page) != 0 || api.CountObjects(page) != 1)
        return std::nullopt;
    auto object = api.GetObject(page, 0);
    if (!object || api.PageObjGetType(object) != pdfium::page_object_image || api.PageObjHasTransparency(object) ||
        api.PageObjCountMarks(object) != 0)
        return std::nullopt;
    // No clip path and a clip path without paths both leave the image whole.
    if (auto clip = api.PageObjGetClipPath(object); clip && api.ClipPathCountPaths(clip) > 0)
        return std::nullopt;
    unsigned pixels_across = 0, pixels_down = 0;
    if (!api.ImageGetPixelSize(object, &pixels_across, &pixels_down) || pixels_across != width ||
        pixels_down != height)
        return std::nullopt;
    // Upright and covering the page to within half a pixel at every edge.
    pdfium::MatrixF matrix{};
    pdfium::RectF box{};
    // Zero b and c exclude rotation and skew, positive a and d exclude mirroring. Written as !(a >
    // 0), the test refuses NaN too.
    if (!api.PageObjGetMatrix(object, &matrix) || matrix.b != 0 || matrix.c != 0 || !(matrix.a > 0) ||
        !(matrix.d > 0) || !api.GetPageBoundingBox(page, &box))
        return std::nullopt;
    // Half a pixel in page units: a page 612 points wide at 2550 pixels has 0.24 points to a
    // pixel, so each side edge may be off by 0.12.
    float across = 0.5f * (box.right - box.left) / static_cast<float>(width);
    float down = 0.5f * (box.top - box.bottom) / static_cast<float>(height);
    if (!near(matrix.e, box.left, across) || !near(matrix.e + matrix.a, box.right, across) ||
        !near(matrix.f, box.bottom, down) || !near(matrix.f + matrix.d, box.top, down))
        return std::nullopt;
    // The image PDFium draws is the one qpdf found plain: same size, same stored bytes.
    auto plain = plain_page_image(pdf, password, index);
    // With a null buffer ImageGetDataRaw only reports the length.
    if (!plain || *plain != PlainImage{width, height, api.ImageGetDataRaw(object, nullptr, 0)})
        return std::nullopt;
    // This bitmap leaves out the object's matrix and mask, which is why placement and opacity had
    // to be settled first. Its owner frees it on every return, while the caller's lock is still
    // held.
    pdfium::BitmapPtr bitmap(api.ImageGetBitmap(object));
    if (!bitmap)
        return std::nullopt;
    return to_rgba(api, bitmap.get(), width, height);
}

} // namespace core::pdf

#include "core/ocr/searchable_pdf.hpp"

#include <cmath>
#include <cstdio>
#include <memory>

#include <allheaders.h>
#include <fmt/format.h>
#include <zlib.h>

#include "core/ocr/page_pixels.hpp"
#include "core/ocr/text_layer_font.hpp"
#include "core/text/utf16.hpp"

namespace core::ocr {
namespace {

struct PixFree {
    void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;

// PDF reals never use exponents.
std::string real(float value) {
    auto text = fmt::format("{:.4f}", value);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text == "-0" ? "0" : text;
}

Result<std::string> deflate(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return fail(CoreError::pdf(fmt::format("compression failed: {}", zError(rc))));
    out.resize(size);
    return out;
}

Result<std::string> jpeg(const pdf::RgbaImage& image, bool grey) {
    auto w = static_cast<l_int32>(image.width), h = static_cast<l_int32>(image.height);
    PixPtr pix(pixCreate(w, h, grey ? 8 : 32));
    if (!pix)
        return fail(CoreError::pdf("cannot allocate the page image"));
    auto words_per_line = static_cast<std::size_t>(pixGetWpl(pix.get()));
    if (grey) {
        auto pixels = to_grey(image);
        for (std::size_t y = 0; y < image.height; ++y) {
            l_uint32* line = pixGetData(pix.get()) + y * words_per_line;
            for (std::size_t x = 0; x < image.width; ++x)
                SET_DATA_BYTE(line, x, pixels[y * image.width + x]);
        }
    } else {
        pixSetSpp(pix.get(), 3);
        auto pixels = to_rgb(image);
        const auto* in = pixels.data();
        for (std::size_t y = 0; y < image.height; ++y) {
            l_uint32* line = pixGetData(pix.get()) + y * words_per_line;
            for (std::size_t x = 0; x < image.width; ++x, in += 3)
                line[x] = (l_uint32{in[0]} << 24) | (l_uint32{in[1]} << 16) | (l_uint32{in[2]} << 8);
        }
    }
    l_uint8* data = nullptr;
    std::size_t size = 0;
    if (pixWriteMemJpeg(&data, &size, pix.get(), 80, 0) != 0 || !data)
        return fail(CoreError::pdf("cannot encode the page image as JPEG"));
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

} // namespace

Result<std::string> stream_object(std::string_view dictionary_keys, std::string_view data, bool compress) {
    std::string keys(dictionary_keys);
    std::string body(data);
    if (compress) {
        auto packed = TRY(deflate(data));
        if (packed.size() + 19 < data.size()) {
            keys += keys.empty() ? "/Filter /FlateDecode" : " /Filter /FlateDecode";
            body = std::move(packed);
        }
    }
    auto length = fmt::format("/Length {}", body.size());
    return fmt::format("<< {}{}{} >>\nstream\n{}\nendstream", keys, keys.empty() ? "" : " ", length, body);
}

std::string page_content(float width, float height, std::span<const OcrWord> words, float scale) {
    std::string content = fmt::format("q {:.3f} 0 0 {:.3f} 0 0 cm /{} Do Q\n", width, height, "Im0");
    content += "BT\n3 Tr\n";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        auto units = text::utf16::from_utf8(word.text).size();
        float size = word.height / scale;
        if (units == 0 || !(size > 0) || !(word.width > 0))
            continue;
        bool same_line = i + 1 < words.size() && words[i + 1].block == word.block &&
                         words[i + 1].paragraph == word.paragraph && words[i + 1].line == word.line;
        auto text = same_line ? word.text + " " : word.text;
        float stretch = (word.width / scale) * 100.0f / (static_cast<float>(units) * size * 500.0f / 1000.0f);
        float x = word.left / scale;
        float y = height - (word.top + word.height) / scale;
        content += fmt::format("/{} {:.2f} Tf\n{:.2f} Tz\n1 0 0 1 {:.2f} {:.2f} Tm\n<{}> Tj\n", "F1", size, stretch, x, y,
                               utf16_hex(text));
    }
    content += "ET\n";
    return content;
}

std::uint32_t SearchablePdf::add_object(std::string body) {
    m_objects.push_back(std::move(body));
    return static_cast<std::uint32_t>(m_objects.size());
}

Result<SearchablePdf> SearchablePdf::create() {
    SearchablePdf pdf;
    pdf.add_object({}); // 1: the page tree, stored by save
    auto font = text_layer_truetype();
    std::string program(font.begin(), font.end());
    pdf.add_object(TRY(stream_object(fmt::format("/Length1 {}", font.size()), program, true)));
    std::string glyph_map;
    glyph_map.reserve(131072);
    for (int i = 0; i < 65536; ++i)
        glyph_map += std::string_view("\x00\x01", 2);
    pdf.add_object(TRY(stream_object("", glyph_map, true)));
    pdf.add_object(TRY(stream_object("", identity_to_unicode(), true)));
    pdf.add_object("<< /Type /FontDescriptor /FontName /OcrTextLayer /Flags 5 /FontBBox [0 0 500 1000] "
                   "/ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 /FontFile2 2 0 R >>");
    pdf.add_object("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /OcrTextLayer /CIDSystemInfo << /Registry "
                   "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R /DW 500 /CIDToGIDMap 3 0 R >>");
    pdf.m_font = pdf.add_object("<< /Type /Font /Subtype /Type0 /BaseFont /OcrTextLayer /Encoding /Identity-H "
                                "/DescendantFonts [6 0 R] /ToUnicode 4 0 R >>");
    return pdf;
}

Result<void> SearchablePdf::add_page(const pdf::RgbaImage& image, std::span<const OcrWord> words, float scale) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(CoreError::pdf("invalid page image"));
    float width = static_cast<float>(image.width) / scale;
    float height = static_cast<float>(image.height) / scale;
    bool grey = is_grey(image);
    auto picture = TRY(jpeg(image, grey));
    auto image_id = add_object(TRY(stream_object(
        fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} /BitsPerComponent 8 "
                    "/Filter /DCTDecode",
                    image.width, image.height, grey ? "DeviceGray" : "DeviceRGB"),
        picture, false)));
    auto content_id = add_object(TRY(stream_object("", page_content(width, height, words, scale), true)));
    auto page_id = add_object(fmt::format("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 {} {}] /Resources << /Font << "
                                          "/F1 {} 0 R >> /XObject << /Im0 {} 0 R >> >> /Contents {} 0 R >>",
                                          real(width), real(height), m_font, image_id, content_id));
    m_pages.push_back(page_id);
    return {};
}

Result<void> SearchablePdf::save(const std::filesystem::path& path) && {
    std::string kids;
    for (auto page : m_pages)
        kids += fmt::format("{}{} 0 R", kids.empty() ? "" : " ", page);
    m_objects[0] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, m_pages.size());
    auto catalog = add_object("<< /Type /Catalog /Pages 1 0 R >>");

    std::string file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        offsets.push_back(file.size());
        file += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, m_objects[i]);
    }
    auto xref = file.size();
    file += fmt::format("xref\n0 {}\n0000000000 65535 f \n", m_objects.size() + 1);
    for (auto offset : offsets)
        file += fmt::format("{:010} 00000 n \n", offset);
    file += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", m_objects.size() + 1, catalog,
                        xref);

    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(path.c_str(), "wb"));
    if (!out)
        return fail(CoreError::io_errno(path));
    std::setvbuf(out.get(), nullptr, _IOFBF, 8192);
    if (std::fwrite(file.data(), 1, file.size(), out.get()) != file.size() || std::fflush(out.get()) != 0)
        return fail(CoreError::io_errno(path));
    if (std::fclose(out.release()) != 0)
        return fail(CoreError::io_errno(path));
    return {};
}

} // namespace core::ocr

/*
 * Writes PDFs that show each page as a JPEG with its recognised words over it as invisible text.
 * pdf_page builds a page's three objects in memory from object numbers given in advance, and
 * SearchablePdfFile appends objects in number order, noting their offsets for the cross-reference
 * table. The calls must run create, then write once per page in page order, then finish, which
 * commits the output. write_searchable_file wraps that sequence around a callback, while
 * SearchablePdf collects its pages first and writes them in save.
 */
#include "core/ocr/searchable_pdf.hpp"

#include <cmath>
#include <memory>

#include <fmt/format.h>
#include <zlib.h>

#include "core/ocr/page_pixels.hpp"
#include "core/ocr/pix.hpp"
#include "core/ocr/text_layer_font.hpp"
#include "core/text/utf16.hpp"

namespace core::ocr {
namespace {

// PDF reals never use exponents.
std::string real(float value) {
    // 612 becomes "612.0000" and then "612"; the trimming stops at the point, so 100 keeps its own
    // zeros.
    auto text = fmt::format("{:.4f}", value);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    // A tiny negative value such as -0.00001 is formatted as "-0.0000" and trimmed to "-0".
    return text == "-0" ? "0" : text;
}

Result<std::string> deflate(std::string_view data) {
    // compressBound gives the worst case, so the buffer always suffices. compress2 then sets size
    // to the bytes really used, which the resize below cuts to.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                       static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return fail(CoreError::pdf(fmt::format("compression failed: {}", zError(rc))));
    out.resize(size);
    return out;
}

Result<std::string> jpeg(const PagePixels& pixels) {
    PixPtr pix = pixels.is_grey() ? grey_pix(pixels.width, pixels.height, pixels.grey)
                                  : rgb_pix(pixels.width, pixels.height, pixels.rgb);
    if (!pix)
        return fail(CoreError::pdf("cannot allocate the page image"));
    l_uint8* data = nullptr;
    std::size_t size = 0;
    if (pixWriteMemJpeg(&data, &size, pix.get(), 80, 0) != 0 || !data)
        return fail(CoreError::pdf("cannot encode the page image as JPEG"));
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Leptonica allocated the buffer, so it goes back through lept_free once its bytes are copied.
    lept_free(data);
    return bytes;
}

// The second line is a comment of bytes above 127, by which tools recognise the file as binary.
constexpr std::string_view file_header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

} // namespace

Result<std::string> stream_object(std::string_view dictionary_keys, std::string_view data, bool compress) {
    std::string keys(dictionary_keys);
    std::string body(data);
    if (compress) {
        auto packed = TRY(deflate(data));
        // Compression is kept only if it saves at least 20 bytes, the length of the added filter
        // entry: 100 bytes packed to 80 are replaced, packed to 81 they are stored as they were.
        if (packed.size() + 19 < data.size()) {
            keys += keys.empty() ? "/Filter /FlateDecode" : " /Filter /FlateDecode";
            body = std::move(packed);
        }
    }
    // Counts the bytes as stored, after any compression; the newline before endstream is not part
    // of it.
    auto length = fmt::format("/Length {}", body.size());
    return fmt::format("<< {}{}{} >>\nstream\n{}\nendstream", keys, keys.empty() ? "" : " ", length, body);
}

std::string page_content(float width, float height, std::span<const OcrWord> words, float scale) {
    // An image is drawn in a unit square, so this matrix stretches it over the whole page; q and Q
    // keep the scaling away from the text.
    std::string content = fmt::format("q {:.3f} 0 0 {:.3f} 0 0 cm /{} Do Q\n", width, height, "Im0");
    // Text rendering mode 3 neither fills nor strokes, so the words can be selected and searched
    // without being seen.
    content += "BT\n3 Tr\n";
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        auto units = text::utf16::from_utf8(word.text).size();
        float size = word.height / scale;
        // Without these checks the stretch below could divide by zero. The negated comparisons
        // also turn away NaN sizes.
        if (units == 0 || !(size > 0) || !(word.width > 0))
            continue;
        // A word followed by another on its line gets a trailing space, so that copied text keeps
        // them apart. units was counted before that, so the word alone fills its box.
        bool same_line = i + 1 < words.size() && words[i + 1].block == word.block &&
                         words[i + 1].paragraph == word.paragraph && words[i + 1].line == word.line;
        auto text = same_line ? word.text + " " : word.text;
        // Glyphs are 500/1000 of the font size wide. At scale 4, a box 200 by 40 pixels with 5
        // units has size 10 and a natural width of 25 points, and needs 50, so the stretch is 200
        // percent.
        float stretch = (word.width / scale) * 100.0f / (static_cast<float>(units) * size * 500.0f / 1000.0f);
        float x = word.left / scale;
        // PDF measures upwards from the bottom, images downwards from the top. On a page 800
        // points high at scale 4, a box with top 100 and height 40 puts its baseline at 800 - 140
        // / 4 = 765.
        float y = height - (word.top + word.height) / scale;
        content += fmt::format("/{} {:.2f} Tf\n{:.2f} Tz\n1 0 0 1 {:.2f} {:.2f} Tm\n<{}> Tj\n", "F1", size, stretch, x, y,
                               utf16_hex(text));
    }
    content += "ET\n";
    return content;
}

// The order is fixed: create writes these straight after the page tree as objects 2 to 7, and the
// references between them are literal numbers. Adding or moving an entry means renumbering those
// and text_layer_font_object.
Result<FontObjects> text_layer_font_objects() {
    auto font = text_layer_truetype();
    std::string program(font.begin(), font.end());
    std::string glyph_map;
    glyph_map.reserve(131072);
    // Maps each of the 65536 two-byte codes to glyph 1. The explicit length is needed because the
    // literal begins with a zero byte.
    for (int i = 0; i < 65536; ++i)
        glyph_map += std::string_view("\x00\x01", 2);
    return FontObjects{
        TRY(stream_object(fmt::format("/Length1 {}", font.size()), program, true)),
        TRY(stream_object("", glyph_map, true)),
        TRY(stream_object("", identity_to_unicode(), true)),
        "<< /Type /FontDescriptor /FontName /OcrTextLayer /Flags 5 /FontBBox [0 0 500 1000] "
        "/ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 /FontFile2 2 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /OcrTextLayer /CIDSystemInfo << /Registry "
        "(Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 5 0 R /DW 500 /CIDToGIDMap 3 0 R >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /OcrTextLayer /Encoding /Identity-H "
        "/DescendantFonts [6 0 R] /ToUnicode 4 0 R >>",
    };
}

Result<PdfPage> pdf_page(const PagePixels& pixels, std::span<const OcrWord> words, float scale, std::uint32_t first,
                         std::uint32_t font) {
    if (!pixels.is_valid())
        return fail(CoreError::pdf("invalid page image"));
    // Page size in points: 2550 pixels at 300 dpi come out as 612.
    float width = static_cast<float>(pixels.width) / scale;
    float height = static_cast<float>(pixels.height) / scale;
    PdfPage page{first, {}, {}, {}};
    // The JPEG already carries its own /Filter, so stream_object must not compress it and add a
    // second one.
    page.image = TRY(stream_object(
        fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /{} /BitsPerComponent 8 "
                    "/Filter /DCTDecode",
                    pixels.width, pixels.height, pixels.is_grey() ? "DeviceGray" : "DeviceRGB"),
        TRY(jpeg(pixels)), false));
    page.content = TRY(stream_object("", page_content(width, height, words, scale), true));
    // The three objects are numbered first (image), first + 1 (content) and first + 2 (this page),
    // which write must follow when it stores them.
    page.page = fmt::format("<< /Type /Page /Parent 1 0 R /MediaBox [0 0 {} {}] /Resources << /Font << "
                            "/F1 {} 0 R >> /XObject << /Im0 {} 0 R >> >> /Contents {} 0 R >>",
                            real(width), real(height), font, first, first + 1);
    return page;
}

Result<SearchablePdfFile> SearchablePdfFile::create(const std::filesystem::path& path, std::uint32_t page_count,
                                                    const FontObjects& font) {
    SearchablePdfFile file(TRY(disk::OutputFile::open(path)));
    // The page tree written below promises this many pages before any exists; write and finish
    // hold the caller to it.
    file.m_page_count = page_count;
    TRY(file.put(file_header));
    // Page n's page object is 10 + 3n, so the page tree can come first.
    std::string kids;
    for (std::uint32_t page = 0; page < page_count; ++page)
        kids += fmt::format("{}{} 0 R", kids.empty() ? "" : " ", text_layer_font_object + 3 * page + 3);
    TRY(file.write_object(fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, page_count)));
    for (const auto& object : font)
        TRY(file.write_object(object));
    return file;
}

SearchablePdfFile::~SearchablePdfFile() = default;

std::uint32_t SearchablePdfFile::next_object() const { return static_cast<std::uint32_t>(m_offsets.size() + 1); }

Result<void> SearchablePdfFile::put(std::string_view bytes) {
    TRY(m_file.write(bytes));
    // Advanced only after a successful write, so m_size is the offset at which the next object
    // starts.
    m_size += bytes.size();
    return {};
}

Result<void> SearchablePdfFile::write_object(std::string_view body) {
    // Noted before writing, so the offset points at the object's first byte and m_offsets.size()
    // is already its number.
    m_offsets.push_back(m_size);
    return put(fmt::format("{} 0 obj\n{}\nendobj\n", m_offsets.size(), body));
}

Result<void> SearchablePdfFile::write(const PdfPage& page) {
    // A page has its object numbers built into its references, so at any other position it would
    // point to the wrong objects. The second page, for instance, must start at object 11.
    if (m_pages_written >= m_page_count || page.first != next_object())
        return fail(CoreError::pdf("page written out of turn"));
    TRY(write_object(page.image));
    TRY(write_object(page.content));
    TRY(write_object(page.page));
    ++m_pages_written;
    return {};
}

Result<void> SearchablePdfFile::finish() && {
    if (m_pages_written != m_page_count)
        return fail(CoreError::pdf("pages missing from the file"));
    // The catalog is the last object, which is why /Root below can use m_offsets.size(). The
    // table's own offset is taken only after it is written.
    TRY(write_object("<< /Type /Catalog /Pages 1 0 R >>"));
    auto xref = m_size;
    std::string tail = fmt::format("xref\n0 {}\n0000000000 65535 f \n", m_offsets.size() + 1);
    // Each entry must be exactly 20 bytes, including the space before the newline, because readers
    // find entries by position.
    for (auto offset : m_offsets)
        tail += fmt::format("{:010} 00000 n \n", offset);
    tail += fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", m_offsets.size() + 1,
                        m_offsets.size(), xref);
    TRY(put(tail));
    return m_file.commit();
}

Result<void> write_searchable_file(const std::filesystem::path& output, std::uint32_t page_count,
                                   const std::function<Result<void>(SearchablePdfFile&)>& write_pages) {
    auto font = TRY(text_layer_font_objects());
    auto file = TRY(SearchablePdfFile::create(output, page_count, font));
    // The callback has to write exactly page_count pages, otherwise finish fails and nothing is
    // committed.
    TRY(write_pages(file));
    return std::move(file).finish();
}

Result<SearchablePdf> SearchablePdf::create() {
    SearchablePdf pdf;
    pdf.m_font = TRY(text_layer_font_objects());
    return pdf;
}

Result<void> SearchablePdf::add_page(const pdf::RgbaImage& image, std::span<const OcrWord> words, float scale) {
    if (image.width == 0 || image.height == 0 || image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return fail(CoreError::pdf("invalid page image"));
    // Foretells the numbers the page will have in save: the third page gets 7 + 1 + 3 * 2 = 14.
    // This holds as long as pages are saved in the order they were added.
    auto first = static_cast<std::uint32_t>(SearchablePdfFile::text_layer_font_object + 1 + 3 * m_pages.size());
    m_pages.push_back(TRY(pdf_page(PagePixels::from(image), words, scale, first, SearchablePdfFile::text_layer_font_object)));
    return {};
}

Result<void> SearchablePdf::save(const std::filesystem::path& path) && {
    auto file = TRY(SearchablePdfFile::create(path, static_cast<std::uint32_t>(m_pages.size()), m_font));
    for (const auto& page : m_pages)
        TRY(file.write(page));
    return std::move(file).finish();
}

} // namespace core::ocr

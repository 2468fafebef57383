/*
 * Collects glyph runs, shapes, pictures and link areas as content-stream text for each page, and
 * builds the PDF objects when save() runs. Fonts and pictures sit in lists shared by the whole
 * document; the index returned on adding one is its drawing handle and the number in its resource
 * name. Drawing goes to the last page, and beginning another deflates the one before it. Drawing
 * glyphs also records the ids used and the text they stand for, from which save() derives font
 * subsets, widths and ToUnicode maps. Callers measure y from the top, so it is flipped against the
 * page height here.
 */
#include "core/pdf_export/pdf_builder.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <system_error>

#include <fmt/format.h>
#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>
#include <leptonica/allheaders.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <zlib.h>

#include "core/pdf/qpdf_output.hpp"
#include "core/picture/jpeg_reader.hpp"
#include "core/picture/png_reader.hpp"
#include "core/text/utf16.hpp"

namespace core::pdf_export {
namespace {

// Indexed by content-stream code (a glyph id, or its CID in a CID-keyed face):
// every glyph of a long text looks its code up, so no search tree.
struct EmbeddedFont {
    std::shared_ptr<const ShapingFace> face;
    // The offset of one tells glyph 0, which can be drawn like any other, from a code that was not
    // used: drawing it stores 1.
    std::vector<std::uint32_t> glyph_of; // code → glyph id + 1 for every glyph drawn, else 0
    std::vector<std::string> text;       // code → the characters it stands for (ToUnicode), empty when none
    struct Code {
        std::uint32_t code = 0;
        float natural = 0; // the glyph's own advance, thousandths of an em
        // Four digits fill the array with no terminator, so it is appended with an explicit
        // length.
        char hex[4] = {};  // its two-byte Identity-H code
        bool known = false;
    };
    // Growing this vector moves its entries, so a reference returned by glyph() holds only until a
    // new id is learned.
    std::vector<Code> by_glyph;          // glyph id → what drawing it writes, filled on first use

    // Marks the glyph drawn.
    const Code& glyph(std::uint32_t id) {
        // A known id already has its code in glyph_of, so the quick path has nothing left to
        // record.
        if (id < by_glyph.size() && by_glyph[id].known)
            return by_glyph[id];
        return learn(id);
    }
    [[gnu::noinline]] const Code& learn(std::uint32_t id) {
        // At least doubles, so ids arriving in rising order don't cause a resize each time: with
        // 100 entries, id 100 grows it to 200 and id 500 to 501.
        if (id >= by_glyph.size())
            by_glyph.resize(std::max<std::size_t>(id + 1, by_glyph.size() * 2));
        Code& entry = by_glyph[id];
        if (!entry.known) {
            entry.code = face->pdf_code(id);
            // The width the font's /W entry gives, rounded as it is written there:
            // viewers advance by it, so each TJ correction is measured from it.
            entry.natural = std::round(face->advance_units(id) * (1000.0f / static_cast<float>(face->units_per_em())));
            static constexpr char digits[] = "0123456789ABCDEF";
            // Highest digit first: code 0x01AF is shifted by 12, 8, 4 and 0 and gives 01AF.
            for (int k = 0; k < 4; ++k)
                entry.hex[k] = digits[(entry.code >> (12 - 4 * k)) & 0xF];
            entry.known = true;
            if (entry.code >= glyph_of.size())
                glyph_of.resize(std::max<std::size_t>(entry.code + 1, glyph_of.size() * 2), 0);
            glyph_of[entry.code] = id + 1;
        }
        return entry;
    }
    // The characters the code maps to; set to `meaning` when it maps to none yet.
    std::string_view map_text(std::uint32_t code, std::string_view meaning) {
        // The first meaning a code gets stays, since ToUnicode is given one entry per code. The
        // caller compares the result with its own meaning to learn whether the text must be
        // spelled out.
        if (code >= text.size())
            text.resize(std::max<std::size_t>(code + 1, text.size() * 2));
        if (text[code].empty())
            text[code] = meaning;
        return text[code];
    }
    // (code, glyph id) of every glyph drawn, by code.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codes() const {
        // Walking the table by index gives rising codes without a sort, so the /W array and the
        // subset tag don't depend on the order of drawing.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::uint32_t code = 0; code < glyph_of.size(); ++code)
            if (glyph_of[code])
                out.emplace_back(code, glyph_of[code] - 1);
        return out;
    }
};

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Raw samples are three bytes per pixel, row after row without padding, and the mask has one byte
// per pixel in the same order. One component occurs only with JPEG, whose bytes keep their own
// layout.
struct EmbeddedImage {
    int width = 0, height = 0;
    std::string data;       // raw samples, or JPEG bytes when `jpeg`
    std::string alpha;      // 8-bit soft mask, empty when opaque
    bool jpeg = false;
    int components = 3;
};

// Kept in the caller's top-left coordinates; `page` is an index into the page list, and save()
// flips the rectangle.
struct Link {
    std::size_t page;
    float x, y, width, height;
    std::string uri;
};

struct Page {
    float width = 0, height = 0;
    std::string content; // deflated once the page is done
    // Decides in save() whether the stream is declared as /FlateDecode, so it must be true exactly
    // when `content` holds deflated bytes.
    bool packed = false;
    // Indexes drawn on this page; its resource dictionary names just these, once each however
    // often they are drawn.
    std::set<int> fonts, images;
};

// A finished page's content is kept deflated: a long document's pages would
// otherwise hold several times its text in memory until the file is written.
// One stream and one buffer serve every page; making them per page costs
// more than deflating a page.
class Packer {
public:
    // If zlib can't start, m_ready stays false and pack() leaves pages plain instead of failing
    // the export.
    Packer() { m_ready = deflateInit(&m_stream, Z_BEST_SPEED) == Z_OK; }
    ~Packer() {
        if (m_ready)
            deflateEnd(&m_stream);
    }
    // zlib's internal state points back at its z_stream, so a copied or moved one could not be
    // used. Declaring the copy operations also keeps the compiler from adding moves.
    Packer(const Packer&) = delete;
    Packer& operator=(const Packer&) = delete;

    // Leaves the page's plain content in `spare` for the next page to grow in.
    void pack(Page& page, std::string& spare) {
        // A page already packed is left alone, so save() can call this for every page.
        // deflateReset keeps the allocated memory and sets total_out back to 0, which the copy
        // below relies on for its length.
        if (page.packed || !m_ready || deflateReset(&m_stream) != Z_OK)
            return; // stays plain; the writer compresses it
        // deflateBound gives the worst case for this input, so one Z_FINISH call has room to end
        // the stream.
        m_out.resize(deflateBound(&m_stream, static_cast<uLong>(page.content.size())));
        m_stream.next_in = reinterpret_cast<Bytef*>(page.content.data());
        m_stream.avail_in = static_cast<uInt>(page.content.size());
        m_stream.next_out = reinterpret_cast<Bytef*>(m_out.data());
        m_stream.avail_out = static_cast<uInt>(m_out.size());
        if (deflate(&m_stream, Z_FINISH) != Z_STREAM_END)
            return;
        // The plain text is moved out before the packed bytes are copied in. The large buffer goes
        // on to the next page, and this page gets storage of about its packed size.
        spare = std::move(page.content);
        spare.clear();
        page.content.assign(m_out.data(), m_stream.total_out);
        page.packed = true;
    }

private:
    z_stream m_stream{};
    bool m_ready = false;
    std::string m_out;
};

// Up to three decimals, without trailing zeros: content streams hold many of these.
// Thousandths counted in an integer: a floating-point formatter costs more
// than the rest of drawing a glyph. A value that is no number writes 0.
void append_num(std::string& out, float value) {
    // Rounding comes first, so sign, whole part and fraction are all taken from one integer:
    // -12.3456 becomes -12346 and is written as -12.346.
    double scaled = std::round(static_cast<double>(value) * 1000.0);
    // The comparison is negated so that NaN, which fails every ordering test, lands here too. The
    // bound also keeps the cast to an integer in range.
    if (!(std::fabs(scaled) < 1e15) || scaled == 0) {
        out += '0';
        return;
    }
    auto thousandths = static_cast<long long>(scaled);
    if (thousandths < 0) {
        out += '-';
        thousandths = -thousandths;
    }
    char digits[24];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, thousandths / 1000);
    out.append(digits, end);
    // 5 thousandths give .005, 250 give .25 and 0 writes no point at all. The fraction isn't zero
    // here, so the trimming loop stops at a digit before it reaches the point.
    if (long long fraction = thousandths % 1000) {
        char tail[4] = {'.', static_cast<char>('0' + fraction / 100), static_cast<char>('0' + fraction / 10 % 10),
                        static_cast<char>('0' + fraction % 10)};
        std::size_t length = 4;
        while (tail[length - 1] == '0')
            --length;
        out.append(tail, length);
    }
}

std::string num(float value) {
    std::string out;
    append_num(out, value);
    return out;
}

// RG sets the stroke colour and rg the fill colour, with channels from 0 to 1: 128 is written as
// 0.502. A colour lasts until it is changed, so text and shapes each write their own first.
void append_colour(std::string& out, Rgb c, bool stroke) {
    append_num(out, c.r / 255.0f);
    out += ' ';
    append_num(out, c.g / 255.0f);
    out += ' ';
    append_num(out, c.b / 255.0f);
    out += stroke ? " RG\n" : " rg\n";
}

std::string colour(Rgb c, bool stroke) {
    std::string out;
    append_colour(out, c, stroke);
    return out;
}

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};
// pixDestroy wants the address of a pointer so that it can null it; the parameter serves as that
// pointer.
void destroy_pix(PIX* pix) { pixDestroy(&pix); }
using PixPtr = std::unique_ptr<PIX, CallFree<destroy_pix>>;

bool is_jpeg(std::span<const std::byte> data) {
    return data.size() > 3 && data[0] == std::byte{0xFF} && data[1] == std::byte{0xD8} && data[2] == std::byte{0xFF};
}

// Splits RGBA into colour samples and a separate alpha plane, because PDF keeps transparency in an
// image of its own.
EmbeddedImage from_png(const picture::DecodedPicture& read) {
    EmbeddedImage image;
    image.width = static_cast<int>(read.width);
    image.height = static_cast<int>(read.height);
    const std::size_t pixels = read.rgba.size() / 4;
    image.data.reserve(pixels * 3);
    bool any_transparent = false;
    for (std::size_t i = 0; i < pixels; ++i) {
        image.data.append(reinterpret_cast<const char*>(read.rgba.data() + i * 4), 3);
        any_transparent |= read.rgba[i * 4 + 3] != 255;
    }
    // The mask is made only when some pixel is not fully opaque, so an opaque picture costs no
    // second image.
    if (read.alpha && any_transparent) {
        image.alpha.reserve(pixels);
        for (std::size_t i = 0; i < pixels; ++i)
            image.alpha += static_cast<char>(read.rgba[i * 4 + 3]);
    }
    return image;
}

Result<EmbeddedImage> decode_image(std::span<const std::byte> data) {
    // A PNG is read by our own reader: through the picture library, libpng
    // would print its own lines about a damaged one.
    if (picture::is_png(data)) {
        auto read = picture::read_png(data, std::uint64_t{1} << 28);
        if (!read)
            return fail(CoreError::pdf("unsupported or damaged picture"));
        return from_png(*read);
    }
    auto bytes = reinterpret_cast<const l_uint8*>(data.data());
    if (is_jpeg(data)) {
        l_int32 w = 0, h = 0, bps = 0, spp = 0;
        // Embedded as it is, so a cut file is read through first: a viewer would show it half drawn.
        if (!picture::check_jpeg(data, std::uint64_t{1} << 28))
            return fail(CoreError::pdf("unsupported or damaged picture"));
        // Other component counts, such as the four of CMYK, fall through to be decoded and stored
        // as RGB samples, since image_stream() declares only gray or RGB.
        if (pixReadHeaderMem(bytes, data.size(), nullptr, &w, &h, &bps, &spp, nullptr) == 0 && (spp == 1 || spp == 3)) {
            EmbeddedImage image{w, h, std::string(reinterpret_cast<const char*>(data.data()), data.size()), {}, true, spp};
            return image;
        }
    }
    PixPtr pix(pixReadMem(bytes, data.size()));
    if (!pix)
        return fail(CoreError::pdf("unsupported or damaged picture"));
    // One 32-bit layout for every depth and palette lets the loop below read pixels in a single
    // way. The result is a handle of its own and is freed apart from `pix`.
    PixPtr rgba(pixConvertTo32(pix.get()));
    if (!rgba)
        return fail(CoreError::pdf("unsupported or damaged picture"));
    // A 32-bit pixel has a fourth byte even when the picture has no alpha, and it may be 0. Taking
    // it for alpha unasked would make an opaque picture vanish.
    bool has_alpha = pixGetSpp(pix.get()) == 4 || (pixGetColormap(pix.get()) && pixcmapIsOpaque(pixGetColormap(pix.get()), nullptr) == 0);
    EmbeddedImage image;
    image.width = pixGetWidth(rgba.get());
    image.height = pixGetHeight(rgba.get());
    image.data.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
    bool any_transparent = false;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            l_int32 r, g, b, a;
            l_uint32 pixel = 0;
            pixGetPixel(rgba.get(), x, y, &pixel);
            extractRGBAValues(pixel, &r, &g, &b, &a);
            image.data += static_cast<char>(r);
            image.data += static_cast<char>(g);
            image.data += static_cast<char>(b);
            if (has_alpha) {
                image.alpha += static_cast<char>(a);
                any_transparent |= a != 255;
            }
        }
    }
    if (!any_transparent)
        image.alpha.clear();
    return image;
}

// Subset fonts are named with six capital letters and a "+" (ISO 32000-1 §9.6.4).
std::string subset_tag(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& codes, int index) {
    // An FNV-style hash over the drawn glyph ids. The font's index goes into the seed, so two
    // fonts with the same glyphs start from different values, and the same input gives the same
    // tag on every run.
    std::uint32_t h = 2166136261u ^ static_cast<std::uint32_t>(index);
    for (const auto& [_, glyph] : codes)
        h = (h ^ glyph) * 16777619u;
    std::string tag;
    // Reads the hash as base-26 digits, lowest first: a remainder of 0 gives A and 25 gives Z.
    for (int i = 0; i < 6; ++i, h /= 26)
        tag += static_cast<char>('A' + h % 26);
    return tag + "+";
}

std::string postscript_name(hb_face_t* face, std::string_view fallback) {
    char buffer[128];
    // HarfBuzz takes this as the buffer's capacity and writes back the length it stored, without
    // the terminator. A longer name is cut to fit.
    unsigned size = sizeof buffer;
    if (hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &size, buffer) && size > 0)
        return std::string(buffer, size);
    // A space or delimiter would end a PDF name, so only letters and digits of the family are
    // kept: "My Face 2" becomes MyFace2, and a family with none gives Font.
    std::string name;
    for (char c : fallback)
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name.empty() ? "Font" : name;
}

// Font tables are big-endian. The cast to 16 bits restores the sign: bytes FF 38 give -200.
int read_i16(const char* p) { return static_cast<std::int16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1])); }

std::string to_utf16be_hex(std::string_view utf8) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    // A character beyond the basic plane arrives as two surrogates and gives eight digits; the
    // text "fi" gives 00660069.
    for (char16_t unit : text::utf16::from_utf8(utf8))
        for (int shift = 12; shift >= 0; shift -= 4)
            out += digits[(unit >> shift) & 0xF];
    return out;
}

std::string to_unicode_cmap(const std::vector<std::string>& used) {
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<std::uint32_t, std::string>> entries;
    for (std::uint32_t code = 0; code < used.size(); ++code)
        if (!used[code].empty())
            entries.emplace_back(code, used[code]);
    // A CMap allows at most 100 entries in one bfchar block, so 250 codes make blocks of 100, 100
    // and 50.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        cmap += fmt::format("{} beginbfchar\n", n);
        for (std::size_t k = i; k < i + n; ++k)
            cmap += fmt::format("<{:04X}> <{}>\n", entries[k].first, to_utf16be_hex(entries[k].second));
        cmap += "endbfchar\n";
    }
    return cmap + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

} // namespace

struct PdfBuilder::State {
    std::vector<EmbeddedFont> fonts;
    std::vector<EmbeddedImage> images;
    std::vector<Page> pages;
    std::vector<Link> links;
    Packer packer;
    std::string spare; // storage for the next page's content
};

PdfBuilder::PdfBuilder() : m_state(std::make_unique<State>()) {}
// Defined here, where State is complete, because unique_ptr needs the full type to destroy it.
PdfBuilder::~PdfBuilder() = default;

int PdfBuilder::add_font(std::shared_ptr<const ShapingFace> face) {
    auto& fonts = m_state->fonts;
    // Comparing pointers first means a key is built only for a face object not met before.
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].face == face)
            return static_cast<int>(i);
    // Two objects for the same face share one entry, so their glyphs end up in one subset. The
    // first object stays in use, and `face` must not be null.
    std::string key = face->face().key();
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].face->face().key() == key)
            return static_cast<int>(i);
    fonts.push_back({std::move(face), {}, {}, {}});
    return static_cast<int>(fonts.size() - 1);
}

Result<int> PdfBuilder::add_image(std::span<const std::byte> data) {
    // Decoding comes before the list is touched, so a failure leaves the indexes as they were. A
    // picture added twice is stored twice.
    auto image = TRY(decode_image(data));
    m_state->images.push_back(std::move(image));
    return static_cast<int>(m_state->images.size() - 1);
}

void PdfBuilder::begin_page(float width, float height) {
    // This has to come before the push: pack() works on the page that is still last, and refills
    // `spare`, which the new page then takes as its storage.
    if (!m_state->pages.empty())
        m_state->packer.pack(m_state->pages.back(), m_state->spare);
    m_state->pages.push_back({width, height, std::move(m_state->spare), false, {}, {}});
    // A moved-from string has no promised contents, so it is emptied before it is used again.
    m_state->spare.clear();
}
std::size_t PdfBuilder::page_count() const { return m_state->pages.size(); }

void PdfBuilder::draw_glyphs(int font, float size, float x, float baseline, std::span<const Glyph> glyphs,
                             std::string_view text, Rgb color, bool slant) {
    if (glyphs.empty() || m_state->pages.empty())
        return;
    Page& page = m_state->pages.back();
    // `font` must be an index returned by add_font().
    EmbeddedFont& embedded = m_state->fonts[static_cast<std::size_t>(font)];
    page.fonts.insert(font);
    // On a page 842 high, a baseline 100 from the top is written as 742.
    const float y = page.height - baseline;
    // The shear term of the text matrix: 0.2 to the right for each unit of height, a slant of
    // about 11 degrees.
    const std::string skew = slant ? "0.2" : "0";
    // A cluster's characters run from its start to the next cluster's start, in either direction.
    // Left to right the next cluster is the next glyph's; otherwise it is looked up.
    const bool ascending = std::is_sorted(glyphs.begin(), glyphs.end(),
                                          [](const Glyph& a, const Glyph& b) { return a.cluster < b.cluster; });
    // Distinct cluster starts in rising order: clusters 6, 3, 3, 0 become 0, 3, 6, so cluster 3 is
    // found to end at 6.
    std::vector<std::uint32_t> starts;
    if (!ascending) {
        starts.reserve(glyphs.size());
        for (const Glyph& g : glyphs)
            starts.push_back(g.cluster);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    // The cluster with the highest start runs to the end of the text. With clusters 0, 2, 2, 5
    // over eight bytes the pieces are 0 to 2, 2 to 5 and 5 to 8.
    auto characters = [&](std::size_t group_end, std::uint32_t cluster) {
        std::size_t end = text.size();
        if (ascending) {
            if (group_end < glyphs.size())
                end = glyphs[group_end].cluster;
        } else if (auto next = std::upper_bound(starts.begin(), starts.end(), cluster); next != starts.end()) {
            end = *next;
        }
        // A start at or past the end, or an end outside the text, gives an empty view, where
        // substr() could throw.
        return cluster < end && end <= text.size() ? text.substr(cluster, end - cluster) : std::string_view();
    };

    std::string& out = page.content;
    append_colour(out, color, false);
    out += fmt::format("BT\n/F{} {} Tf\n", font, num(size));
    std::string shown; // the open TJ array
    bool in_string = false; // whether `shown` ends inside a hex string
    // Has to run before another operator is written to `out`, or the gathered glyphs would come
    // after it. With nothing gathered it writes nothing.
    auto flush = [&] {
        if (in_string)
            shown += '>';
        in_string = false;
        if (!shown.empty()) {
            out += '[';
            out += shown;
            out += "] TJ\n";
        }
        shown.clear();
    };
    // Tm replaces the whole text matrix, so the position is absolute and the slant is given again
    // each time.
    auto move_to = [&](float px, float py) {
        flush();
        out += fmt::format("1 0 {} 1 {} {} Tm\n", skew, num(px), num(py));
    };
    float pen = x;
    // Turns points into thousandths of an em: at size 10, one point is 100.
    const float per_point = size > 0 ? 1000.0f / size : 0;
    bool placed = false; // whether the text position is at `pen`
    for (std::size_t i = 0; i < glyphs.size();) {
        std::size_t end = i + 1;
        while (end < glyphs.size() && glyphs[end].cluster == glyphs[i].cluster)
            ++end;
        std::string_view chars = characters(end, glyphs[i].cluster);
        // One glyph 0, the font's missing-glyph shape, makes the whole cluster read as U+FFFD
        // instead of its characters.
        bool missing = std::any_of(glyphs.begin() + static_cast<std::ptrdiff_t>(i),
                                   glyphs.begin() + static_cast<std::ptrdiff_t>(end),
                                   [](const Glyph& g) { return g.id == 0; });
        std::string_view meaning = missing ? replacement_character : chars;
        // One glyph for its characters maps through ToUnicode; anything else
        // (ligatures, marks drawn apart, a glyph already mapped otherwise) says
        // what it stands for in a marked-content span.
        bool spanned = true;
        // Looking the glyph up also marks it drawn. The pointer stays valid for this round,
        // because the inner loop looks up no other glyph while it is set.
        const EmbeddedFont::Code* single = end - i == 1 ? &embedded.glyph(glyphs[i].id) : nullptr;
        // If one glyph serves both Latin A and Greek Alpha, whichever is drawn first owns the map
        // and the other gets a span. A glyph without characters keeps its span too, with an empty
        // ActualText.
        if (single && !meaning.empty())
            spanned = embedded.map_text(single->code, meaning) != meaning;
        if (spanned) {
            // Glyphs gathered so far must be written before the span opens, or they would fall
            // inside it. The FEFF below is the byte-order mark that makes the string UTF-16BE.
            flush();
            out += fmt::format("/Span << /ActualText <FEFF{}> >> BDC\n", to_utf16be_hex(meaning));
        }
        for (std::size_t k = i; k < end; ++k) {
            const Glyph& g = glyphs[k];
            const EmbeddedFont::Code& code = single ? *single : embedded.glyph(g.id);
            if (g.x_offset != 0 || g.y_offset != 0) {
                // A positioned glyph (a mark) is set on its own; the pen moves on after it.
                move_to(pen + g.x_offset, y + g.y_offset);
                // move_to() has just flushed, so this string can go straight to `out` without
                // overtaking gathered glyphs.
                out += '<';
                out.append(code.hex, 4);
                out += '>';
                out += " Tj\n";
                // The text position now follows the offset glyph, so the next plain glyph must
                // write its own Tm.
                placed = false;
            } else {
                // A flush alone needs no new Tm, since TJ leaves the text position where its last
                // glyph ended.
                if (!placed)
                    move_to(pen, y);
                placed = true;
                if (!in_string)
                    shown += '<';
                in_string = true;
                shown.append(code.hex, 4);
                // TJ moves by the font's own width; correct it to the shaped advance.
                float natural = code.natural;
                float wanted = size > 0 ? g.advance * per_point : natural;
                // TJ subtracts its numbers, so a negative one widens the step. At size 10, a glyph
                // 500 wide shaped to 5.2 points wants 520; the correction is -20 and the pen goes
                // 20 further.
                float adjust = natural - wanted;
                // Smaller differences are left out, as each correction splits the hex string; at
                // size 10 the limit is 0.0005 points.
                if (std::fabs(adjust) > 0.05f) {
                    shown += "> ";
                    append_num(shown, adjust);
                    shown += ' ';
                    in_string = false;
                }
            }
            pen += g.advance;
        }
        if (spanned) {
            // Writes the span's own glyphs before EMC closes it.
            flush();
            out += "EMC\n";
        }
        i = end;
    }
    // Glyphs gathered after the last span or offset are still waiting, and must be written before
    // ET ends the text object.
    flush();
    out += "ET\n";
}

void PdfBuilder::fill_rect(float x, float y, float width, float height, Rgb color) {
    // A page must have been begun before any of the shape and picture methods is called.
    Page& page = m_state->pages.back();
    page.content += colour(color, false);
    // The `re` operator starts from the lower-left corner, so the height comes off as well: on a
    // page 800 high, y 100 and height 50 give 650.
    page.content += fmt::format("{} {} {} {} re f\n", num(x), num(page.height - y - height), num(width), num(height));
}

// The stroke is centred on the edge, so half of `line_width` falls outside the given rectangle.
void PdfBuilder::stroke_rect(float x, float y, float width, float height, float line_width, Rgb color) {
    Page& page = m_state->pages.back();
    page.content += colour(color, true);
    page.content += fmt::format("{} w {} {} {} {} re S\n", num(line_width), num(x), num(page.height - y - height),
                                num(width), num(height));
}

void PdfBuilder::line(float x1, float y1, float x2, float y2, float line_width, Rgb color) {
    Page& page = m_state->pages.back();
    page.content += colour(color, true);
    page.content += fmt::format("{} w {} {} m {} {} l S\n", num(line_width), num(x1), num(page.height - y1), num(x2),
                                num(page.height - y2));
}

void PdfBuilder::draw_image(int image, float x, float y, float width, float height) {
    Page& page = m_state->pages.back();
    page.images.insert(image);
    // PDF draws an image into a unit square, so the matrix scales it to size and sets its
    // lower-left corner. q and Q keep that matrix from affecting whatever is drawn next.
    page.content += fmt::format("q {} 0 0 {} {} {} cm /Im{} Do Q\n", num(width), num(height), num(x),
                                num(page.height - y - height), image);
}

void PdfBuilder::link(float x, float y, float width, float height, std::string uri) {
    if (m_state->pages.empty())
        return;
    // Links are annotations, which hang on the page's dictionary and not in its content, so they
    // wait here until save(). The area belongs to the page that is last at the time of the call.
    m_state->links.push_back({m_state->pages.size() - 1, x, y, width, height, std::move(uri)});
}

namespace {

// Works from the inside out: font program, descriptor, CID font, then the Type0 font that pages
// refer to. It must run after all drawing, because the subset and widths cover just the glyphs
// recorded by then.
QPDFObjectHandle make_font(QPDF& pdf, const EmbeddedFont& font, int index) {
    const ShapingFace& shaping = *font.face;
    const auto& bytes = *shaping.face().data;
    const auto codes = font.codes();
    // HarfBuzz borrows these bytes without copying them; `font` holds the face that owns them, and
    // the blob is released before this function returns.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes.data()), static_cast<unsigned>(bytes.size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, shaping.face().index);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // Glyph 0 is the fallback shape for a code without a glyph, so it goes in even when it was not
    // drawn.
    hb_set_add(glyphs, 0);
    for (const auto& [_, glyph] : codes)
        hb_set_add(glyphs, glyph);
    // Content streams address glyphs by their original ids.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    std::string program;
    if (subset) {
        hb_blob_t* out = hb_face_reference_blob(subset);
        unsigned length = 0;
        const char* data = hb_blob_get_data(out, &length);
        // Copied out because `data` belongs to the blob released on the next line.
        program.assign(data, length);
        hb_blob_destroy(out);
        hb_face_destroy(subset);
    } else {
        // A font the subsetter can't handle is embedded whole. Its glyph ids are unchanged, so the
        // codes already written still fit.
        program.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    hb_subset_input_destroy(input);

    float scale = 1000.0f / static_cast<float>(shaping.units_per_em());
    // Already in thousandths of an em; it stands when the head table is absent or too short.
    int bbox[4] = {-1000, -300, 2000, 1100};
    if (hb_blob_t* head = hb_face_reference_table(face, HB_TAG('h', 'e', 'a', 'd'))) {
        unsigned length = 0;
        const char* p = hb_blob_get_data(head, &length);
        // The four box values occupy bytes 36 to 43 of the head table, hence the minimum of 44.
        // With 2048 units per em, an xMax of 2458 becomes 1200.
        if (length >= 44)
            for (int k = 0; k < 4; ++k)
                bbox[k] = static_cast<int>(read_i16(p + 36 + 2 * k) * scale);
        hb_blob_destroy(head);
    }
    // Read while the HarfBuzz face is still alive. The descriptor, CID font and Type0 font all use
    // this one string, as their names must agree.
    std::string base = subset_tag(codes, index) + postscript_name(face, shaping.face().family);
    hb_face_destroy(face);
    hb_blob_destroy(blob);

    const bool cff = shaping.is_cff();
    auto file = QPDFObjectHandle::newStream(&pdf, program);
    if (cff)
        file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/OpenType"));
    else
        file.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program.size())));
    // Flag 32 means nonsymbolic and 64 italic. /CapHeight is estimated as nine tenths of the
    // ascender: 1900 units of 2048 give an ascent of 927 and a cap height of 834.
    auto descriptor = pdf.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
        "<< /Type /FontDescriptor /FontName /{} /Flags {} /FontBBox [{} {} {} {}] /ItalicAngle {} /Ascent {} "
        "/Descent {} /CapHeight {} /StemV 80 >>",
        base, shaping.face().italic ? 32 + 64 : 32, bbox[0], bbox[1], bbox[2], bbox[3],
        shaping.face().italic ? -12 : 0, static_cast<int>(shaping.ascender() * scale),
        static_cast<int>(shaping.descender() * scale), static_cast<int>(shaping.ascender() * scale * 0.9f))));
    // CFF outlines travel as an OpenType program of a CIDFontType0 font (PDF 1.6).
    descriptor.replaceKey(cff ? "/FontFile3" : "/FontFile2", file);

    // Each code is followed by an array of one width, such as 36 [556] for a glyph 1139 units wide
    // out of 2048. The rounding has to agree with the one in EmbeddedFont::learn(), or the TJ
    // corrections would be off.
    std::string widths = "[";
    for (const auto& [code, glyph] : codes)
        widths += fmt::format("{} [{}] ", code, static_cast<int>(std::lround(shaping.advance_units(glyph) * scale)));
    widths += "]";
    auto cid = pdf.makeIndirectObject(QPDFObjectHandle::parse(fmt::format(
        "<< /Type /Font /Subtype /{} /BaseFont /{} /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /DW 1000 /W {} {}>>",
        cff ? "CIDFontType0" : "CIDFontType2", base, widths, cff ? "" : "/CIDToGIDMap /Identity ")));
    cid.replaceKey("/FontDescriptor", descriptor);
    auto to_unicode = QPDFObjectHandle::newStream(&pdf, to_unicode_cmap(font.text));
    auto type0 = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        fmt::format("<< /Type /Font /Subtype /Type0 /BaseFont /{} /Encoding /Identity-H >>", base)));
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray({cid}));
    type0.replaceKey("/ToUnicode", to_unicode);
    return type0;
}

// Sets no filter: raw samples are left for the writer to compress, and make_image() adds the
// filter for JPEG bytes.
QPDFObjectHandle image_stream(QPDF& pdf, const std::string& data, int width, int height, bool gray) {
    auto stream = QPDFObjectHandle::newStream(&pdf, data);
    auto dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(gray ? "/DeviceGray" : "/DeviceRGB"));
    return stream;
}

QPDFObjectHandle make_image(QPDF& pdf, const EmbeddedImage& image) {
    auto stream = image_stream(pdf, image.data, image.width, image.height, image.components == 1);
    auto dict = stream.getDict();
    // The stream holds the JPEG file itself, so readers must be told to decode it.
    if (image.jpeg)
        dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    // The mask is a gray image of the same size, in which 0 hides a pixel and 255 shows it fully.
    if (!image.alpha.empty()) {
        dict.replaceKey("/SMask", image_stream(pdf, image.alpha, image.width, image.height, true));
    }
    return stream;
}

} // namespace

Result<void> PdfBuilder::save(const std::filesystem::path& path) {
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.emptyPDF();
        // Fonts and pictures are made once, before the pages, so that pages using the same one
        // refer to the same object.
        std::vector<QPDFObjectHandle> fonts;
        for (std::size_t i = 0; i < m_state->fonts.size(); ++i)
            fonts.push_back(make_font(pdf, m_state->fonts[i], static_cast<int>(i)));
        std::vector<QPDFObjectHandle> images;
        for (const auto& image : m_state->images)
            images.push_back(make_image(pdf, image));
        QPDFPageDocumentHelper pages(pdf);
        // A document without pages gets one blank A4 page. It stays in the builder, so
        // page_count() is 1 afterwards.
        if (m_state->pages.empty())
            begin_page(595.28f, 841.89f);
        for (std::size_t p = 0; p < m_state->pages.size(); ++p) {
            Page& page = m_state->pages[p];
            // Reaches the last page, which no begin_page() followed; pages packed earlier return
            // at once. Drawing has to be finished by now, because the page's content becomes
            // deflated bytes.
            m_state->packer.pack(page, m_state->spare);
            auto font_dict = QPDFObjectHandle::newDictionary();
            for (int f : page.fonts)
                font_dict.replaceKey(fmt::format("/F{}", f), fonts[static_cast<std::size_t>(f)]);
            auto image_dict = QPDFObjectHandle::newDictionary();
            for (int i : page.images)
                image_dict.replaceKey(fmt::format("/Im{}", i), images[static_cast<std::size_t>(i)]);
            auto resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", font_dict);
            resources.replaceKey("/XObject", image_dict);
            auto dict = QPDFObjectHandle::parse(
                fmt::format("<< /Type /Page /MediaBox [0 0 {} {}] >>", num(page.width), num(page.height)));
            dict.replaceKey("/Resources", resources);
            auto content = QPDFObjectHandle::newStream(&pdf, page.content);
            if (page.packed) {
                content.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
                content.setFilterOnWrite(false); // already deflated: written as it is
            }
            dict.replaceKey("/Contents", content);
            auto annots = QPDFObjectHandle::newArray();
            for (const auto& l : m_state->links) {
                if (l.page != p)
                    continue;
                // /Rect takes two opposite corners, not a width and height: on a page 800 high, a
                // link at y 100 and 20 high spans 680 to 700.
                auto annot = QPDFObjectHandle::parse(fmt::format(
                    "<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [{} {} {} {}] /A << /S /URI >> >>", num(l.x),
                    num(page.height - l.y - l.height), num(l.x + l.width), num(page.height - l.y)));
                // newString() escapes parentheses and backslashes, which would upset the parser if
                // the address were formatted into the text above.
                annot.getKey("/A").replaceKey("/URI", QPDFObjectHandle::newString(l.uri));
                annots.appendItem(pdf.makeIndirectObject(annot));
            }
            if (annots.getArrayNItems() > 0)
                dict.replaceKey("/Annots", annots);
            // The false argument appends the page at the end, which keeps the order in which pages
            // were begun.
            pages.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(dict)), false);
        }
        const bool cff = std::any_of(m_state->fonts.begin(), m_state->fonts.end(),
                                     [](const EmbeddedFont& f) { return f.face->is_cff(); });
        return pdf::write_qpdf(pdf, path, [&](QPDFWriter& writer) {
            if (cff)
                writer.setMinimumPDFVersion("1.6");
            // Covers font programs, raw pictures and any page that stayed plain. The object stream
            // mode below then packs the many small dictionaries together as well.
            writer.setCompressStreams(true);
            writer.setObjectStreamMode(qpdf_o_generate);
        });
    } catch (const std::exception& e) {
        // qpdf reports errors by throwing; they become an ordinary failed result here.
        return fail(CoreError::pdf(e.what()));
    }
}

} // namespace core::pdf_export

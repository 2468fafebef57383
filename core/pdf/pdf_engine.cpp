/*
 * Answers questions about the pages of PDFs named by path and password, keeping parsed documents
 * in a short list ordered by use. An operation takes the PDFium lock, finds its document through
 * cached_entry, which loads it on a miss, then loads the page and, for text, a text page on top of
 * it. The handles and pointers a lookup returns belong to the list and hold only while that lock
 * is held, since a later lookup may evict them. PdfDocument carries the page count seen at open,
 * and check_page tests against that number.
 */
#include "core/pdf/pdf_engine.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <list>

#include <fmt/format.h>

#include "core/pdf/loaded_document.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/pdf/scan_page.hpp"
#include "core/text/utf8.hpp"
#include "core/text/utf16.hpp"

namespace core::pdf {
namespace {

constexpr std::size_t cache_capacity = 4;
// Bounds both check_page and the search loop: index 65535, shown to the user as page 65536, is the
// last one reached.
constexpr std::uint32_t max_page_index = 65536;
// Larger pictures would not fit a texture and could exhaust memory.
constexpr double max_render_side = 32768;
// 200 MiB at four bytes a pixel, or 52,428,800 pixels: 7000 by 7000 passes and 8000 by 8000 does
// not, though both keep well within the side limit.
constexpr double max_render_pixels = 200.0 * 1024 * 1024 / 4;

struct CachedDocument {
    std::string path;
    std::optional<std::string> password;
    // With `size`, the stamp of the file as it was loaded; a difference in either makes the entry
    // stale.
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    LoadedDocument loaded;
};

// Guarded by the PDFium lock; the front is the most recently used. Never
// destroyed: detached render and job threads may still be inside PDFium
// with one of these documents while the process exits.
std::list<CachedDocument>& cache() {
    static auto* documents = new std::list<CachedDocument>;
    return *documents;
}

// The cached document for a path and password, loading it (and evicting the
// least recently used) when it is missing or the file changed on disk.
Result<const LoadedDocument*> cached_entry(const pdfium::Api& api, const std::filesystem::path& path,
                                           const std::optional<std::string>& password) {
    std::error_code ec;
    // Normalising lets `docs/../a.pdf` and `a.pdf` share one entry. Symbolic links are not
    // resolved, so a link and its target are cached apart.
    auto key = std::filesystem::absolute(path, ec).lexically_normal().string();
    // The stamp is taken before the load, so a write that lands in between leaves the older time
    // in the entry and the next lookup loads the file again.
    auto modified = std::filesystem::last_write_time(path, ec);
    if (ec)
        return fail(CoreError::io(path, ec));
    auto size = std::filesystem::file_size(path, ec);
    auto& documents = cache();
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        if (it->path != key || it->password != password)
            continue;
        if (it->modified == modified && it->size == size) {
            // Splicing relinks the list node without moving the entry, so the document and its
            // buffer stay where they are.
            documents.splice(documents.begin(), documents, it);
            return &documents.front().loaded;
        }
        // The stale entry goes before the reload, so a failed reload leaves nothing under this
        // key. The loop must end here, as the erased iterator cannot be advanced.
        documents.erase(it);
        break;
    }
    auto loaded = TRY(load_document(api, path, password));
    // The new entry goes in front before the size is checked, so eviction from the back cannot hit
    // it: a fifth document drops the one unused for longest.
    documents.push_front(CachedDocument{key, password, modified, size, std::move(loaded)});
    if (documents.size() > cache_capacity)
        documents.pop_back();
    return &documents.front().loaded;
}

Result<pdfium::Document> cached(const pdfium::Api& api, const std::filesystem::path& path,
                                const std::optional<std::string>& password) {
    return TRY(cached_entry(api, path, password))->document.get();
}

// Floats as the messages show them: "NaN", "inf", "-inf", else the shortest form.
std::string float_text(float value) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return fmt::format("{}", value);
}

Result<void> check_page(const PdfDocument& document, std::uint32_t page) {
    // The index is widened before one is added, or 4294967295 would wrap and be reported as page
    // 0.
    if (page >= document.page_count)
        return fail(CoreError::pdf(fmt::format("page {} of {}", std::uint64_t{page} + 1, document.page_count)));
    if (page >= max_page_index)
        return fail(CoreError::pdf(fmt::format("page {} of {}: past the first {} pages, the most opened", std::uint64_t{page} + 1,
                                               document.page_count, max_page_index)));
    return {};
}

Result<pdfium::PagePtr> load_page(const pdfium::Api& api, pdfium::Document document, std::uint32_t page) {
    // The cast keeps the value because callers hold the index below 65536, through check_page or
    // the bound of the search loop.
    pdfium::PagePtr loaded(api.LoadPage(document, static_cast<int>(page)));
    if (!loaded)
        return fail(CoreError::pdf(pdfium::last_error_text(api)));
    return loaded;
}

Result<pdfium::TextPagePtr> load_text(const pdfium::Api& api, pdfium::Page page) {
    pdfium::TextPagePtr text(api.TextLoadPage(page));
    if (!text)
        return fail(CoreError::pdf("cannot read the page's text"));
    return text;
}

std::string extract_text(const pdfium::Api& api, pdfium::TextPage text) {
    int count = api.TextCountChars(text);
    if (count <= 0)
        return {};
    // The count PDFium writes includes the terminating NUL.
    std::u16string buffer(static_cast<std::size_t>(count) + 1, u'\0');
    // Three characters give a buffer of four units and a return of 4, cut to 3 below; a return of
    // 0 yields an empty string.
    int written = api.TextGetText(text, 0, count, reinterpret_cast<unsigned short*>(buffer.data()));
    buffer.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
    std::string utf8 = text::utf16::to_utf8(buffer);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // A CR is dropped only before an LF: "a\r\nb" becomes "a\nb" and a lone CR stays.
        // Comparing bytes works because neither value occurs inside a multi-byte UTF-8 sequence.
        if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n')
            continue;
        out += utf8[i];
    }
    return out;
}

// An empty text counts as blank too. The list takes in the Unicode spaces, the line and paragraph
// separators and the zero-width space.
bool is_blank(std::string_view text) {
    for (char32_t c : text::utf8::decode(text))
        if (!(c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\u00A0' || c == U'\u3000' ||
              (c >= U'\u2000' && c <= U'\u200B') || c == U'\u2028' || c == U'\u2029' || c == U'\u202F' ||
              c == U'\u205F' || c == U'\u0085' || c == U'\u1680'))
            return false;
    return true;
}

// Matches on one loaded page, as rectangles from the top-left of the unrotated page.
std::optional<std::vector<Rect>> page_matches(const pdfium::Api& api, pdfium::Page page, pdfium::TextPage text,
                                              const std::u16string& query) {
    // Stays unset when nothing matches or the search cannot start. A set but empty list means a
    // match without rectangles, which search still reports as a hit.
    std::optional<std::vector<Rect>> rects;
    // The text rectangles are in unrotated page space; the page's reported size is rotated.
    bool turned = api.GetRotation(page) % 2 == 1;
    // A 612 by 792 page turned by 90 degrees reports 792 by 612, so its reported width is the
    // height needed here.
    double height = turned ? api.GetPageWidthF(page) : api.GetPageHeightF(page);
    pdfium::SearchPtr search(api.TextFindStart(text, reinterpret_cast<pdfium::WideString>(query.c_str()), 0, 0));
    if (!search)
        return rects;
    while (api.TextFindNext(search.get())) {
        if (!rects)
            rects.emplace();
        int start = api.TextGetSchResultIndex(search.get());
        int count = api.TextGetSchCount(search.get());
        // TextGetRect reads the segments prepared by the latest call of this function, so the two
        // must stay paired for each match.
        int segments = api.TextCountRects(text, start, count);
        for (int i = 0; i < segments; ++i) {
            double left = 0, top = 0, right = 0, bottom = 0;
            // PDF's y axis points up and Rect's points down: on a 792-point page, top 720 and
            // bottom 708 become y 72 and height 12.
            if (api.TextGetRect(text, i, &left, &top, &right, &bottom))
                rects->push_back({left, height - top, right - left, top - bottom});
        }
    }
    return rects;
}

} // namespace

// Takes doubles so that render can test the size before casting it to int. A NaN fails the
// comparisons and is refused.
bool render_size_allowed(double width, double height) {
    return width <= max_render_side && height <= max_render_side && width * height <= max_render_pixels;
}

PdfEngine& PdfEngine::shared() {
    static PdfEngine engine;
    return engine;
}

// Loading at once makes a bad file or password fail here and leaves the document in the cache for
// the calls that follow.
Result<PdfDocument> PdfEngine::open(const std::filesystem::path& path, std::optional<std::string> password) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    auto document = TRY(cached(lock.api(), path, password));
    int count = lock.api().GetPageCount(document);
    return PdfDocument{path, std::move(password), static_cast<std::uint32_t>(std::max(count, 0))};
}

Result<std::vector<PageSize>> PdfEngine::page_sizes(const PdfDocument& document) {
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    auto loaded = TRY(cached(lock.api(), document.path, document.password));
    // Goes by the loaded document's own count, not by document.page_count, so the list fits the
    // file as it is now.
    int count = lock.api().GetPageCount(loaded);
    std::vector<PageSize> sizes;
    sizes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        double width = 0, height = 0;
        if (!lock.api().GetPageSizeByIndex(loaded, i, &width, &height))
            return fail(CoreError::pdf(pdfium::last_error_text(lock.api())));
        sizes.push_back({static_cast<float>(width), static_cast<float>(height)});
    }
    return sizes;
}

Result<RgbaImage> PdfEngine::render(const PdfDocument& document, std::uint32_t page, float scale) {
    if (!std::isfinite(scale) || scale <= 0)
        return fail(CoreError::pdf(fmt::format("invalid render scale {}", float_text(scale))));
    TRY(check_page(document, page));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    const auto* loaded = TRY(cached_entry(api, document.path, document.password));
    auto handle = TRY(load_page(api, loaded->document.get(), page));
    // A width of 595.28 points at scale 2 is 1190.56 and rounds to 1191 pixels. The floor of 1
    // keeps a tiny scale from giving an empty bitmap.
    double width = std::max(1.0, std::round(api.GetPageWidthF(handle.get()) * static_cast<double>(scale)));
    double height = std::max(1.0, std::round(api.GetPageHeightF(handle.get()) * static_cast<double>(scale)));
    if (!render_size_allowed(width, height))
        return fail(CoreError::pdf(fmt::format("render size {}x{} is too large", width, height)));
    int w = static_cast<int>(width), h = static_cast<int>(height);
    // A picture from scan_pixels is returned as it is; without one, PDFium draws the page below.
    if (auto scan = scan_pixels(api, handle.get(), loaded->bytes, document.password, page, static_cast<std::uint32_t>(w),
                                static_cast<std::uint32_t>(h)))
        return std::move(*scan);
    pdfium::BitmapPtr bitmap(api.BitmapCreate(w, h, 1));
    if (!bitmap)
        return fail(CoreError::pdf(fmt::format("cannot allocate a {}x{} bitmap", w, h)));
    // An opaque white ground: the pixels come out straight, not premultiplied.
    api.BitmapFillRect(bitmap.get(), 0, 0, w, h, 0xFFFFFFFFul);
    // PDFium writes BGRA by default; the reversed order gives the RGBA bytes the image holds.
    api.RenderPageBitmap(bitmap.get(), handle.get(), 0, 0, w, h, 0,
                         pdfium::render_annotations | pdfium::render_reverse_byte_order);
    RgbaImage image{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), {}};
    image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    auto* source = static_cast<const std::uint8_t*>(api.BitmapGetBuffer(bitmap.get()));
    auto stride = static_cast<std::size_t>(api.BitmapGetStride(bitmap.get()));
    auto row = static_cast<std::size_t>(w) * 4;
    // Copied row by row because the bitmap's stride may exceed the w * 4 bytes of a row in the
    // tightly packed image.
    for (std::size_t y = 0; y < static_cast<std::size_t>(h); ++y)
        std::memcpy(image.pixels.data() + y * row, source + y * stride, row);
    return image;
}

Result<std::string> PdfEngine::page_text(const PdfDocument& document, std::uint32_t page) {
    TRY(check_page(document, page));
    auto lock = TRY(pdfium::Lock::bound_or_fail());
    const auto& api = lock.api();
    auto loaded = TRY(cached(api, document.path, document.password));
    // Locals unwind in reverse, so the text page closes before its page, and both before the lock
    // is released.
    auto handle = TRY(load_page(api, loaded, page));
    auto text = TRY(load_text(api, handle.get()));
    return extract_text(api, text.get());
}

Result<std::vector<SearchHit>> PdfEngine::search(const PdfDocument& document, std::string_view query) {
    std::vector<SearchHit> hits;
    if (is_blank(query))
        return hits;
    auto wide = text::utf16::from_utf8(query);
    for (std::uint32_t page = 0; page < document.page_count && page < max_page_index; ++page) {
        // One page per lock, so a render between pages is not held up by a long search.
        auto lock = TRY(pdfium::Lock::bound_or_fail());
        const auto& api = lock.api();
        // Looked up anew for each page: the lock was released in between, and another call may
        // have evicted the entry. An error on one page ends the search and discards the earlier
        // hits.
        auto loaded = TRY(cached(api, document.path, document.password));
        auto handle = TRY(load_page(api, loaded, page));
        auto text = TRY(load_text(api, handle.get()));
        auto rects = page_matches(api, handle.get(), text.get(), wide);
        if (rects)
            hits.push_back({page, std::move(*rects)});
    }
    return hits;
}

} // namespace core::pdf

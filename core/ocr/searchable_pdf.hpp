// A PDF whose pages show scanned images under an invisible text layer of the
// recognised words, so readers can search and copy them. Objects are numbered
// as fixed here: 1 the page tree, 2 to 7 the text-layer font, three per page,
// the catalog last.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/disk/replace_file.hpp"
#include "core/error/core_error.hpp"
#include "core/ocr/ocr_types.hpp"
#include "core/ocr/page_pixels.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::ocr {

// The three objects of one page (image, content, page), numbered from `first`.
struct PdfPage {
    std::uint32_t first = 0;
    std::string image;
    std::string content;
    std::string page;
};

// The page built from its pixels; `font` is the number of the text-layer font. Safe on any thread.
Result<PdfPage> pdf_page(const PagePixels& pixels, std::span<const OcrWord> words, float scale, std::uint32_t first,
                         std::uint32_t font);

// Objects 2 to 7, the text-layer font.
using FontObjects = std::array<std::string, 6>;
Result<FontObjects> text_layer_font_objects();

// A searchable PDF written as its pages come, in page order, so that no more
// than one page is held: objects 1 to 7 first, then each page's three.
class SearchablePdfFile {
public:
    // Opens `path` for `page_count` pages; nothing is there until finish.
    static Result<SearchablePdfFile> create(const std::filesystem::path& path, std::uint32_t page_count,
                                            const FontObjects& font);
    SearchablePdfFile(SearchablePdfFile&&) noexcept = default;
    SearchablePdfFile& operator=(SearchablePdfFile&&) noexcept = default;
    ~SearchablePdfFile();

    // The next page's first object number, and the font's.
    std::uint32_t next_object() const;
    std::uint32_t font() const { return text_layer_font_object; }
    // Refuses a page out of turn and pages past the count.
    Result<void> write(const PdfPage& page);
    // After every page: the catalog, the cross-reference table and the
    // trailer; then the file is put in place.
    Result<void> finish() &&;

    static constexpr std::uint32_t text_layer_font_object = 7;

private:
    explicit SearchablePdfFile(disk::OutputFile file) : m_file(std::move(file)) {}
    Result<void> write_object(std::string_view body);
    Result<void> put(std::string_view bytes);

    disk::OutputFile m_file;
    std::uint32_t m_page_count = 0;
    std::uint32_t m_pages_written = 0;
    std::uint64_t m_size = 0;
    std::vector<std::uint64_t> m_offsets; // of object n at n - 1
};

// Writes `output`, put in place only once `write_pages` has written every
// page and the file is whole; on a failure nothing is left.
Result<void> write_searchable_file(const std::filesystem::path& output, std::uint32_t page_count,
                                   const std::function<Result<void>(SearchablePdfFile&)>& write_pages);

class SearchablePdf {
public:
    static Result<SearchablePdf> create();
    // `scale` is pixels per point (dpi / 72).
    Result<void> add_page(const pdf::RgbaImage& image, std::span<const OcrWord> words, float scale);
    // Writes the file at `path`.
    Result<void> save(const std::filesystem::path& path) &&;

    std::size_t page_count() const { return m_pages.size(); }

private:
    SearchablePdf() = default;

    FontObjects m_font;
    std::vector<PdfPage> m_pages;
};

// The content stream of a page: the image over the whole page, then the words in render mode 3.
std::string page_content(float width, float height, std::span<const OcrWord> words, float scale);
// A stream object: compressed when that saves more than the 19 bytes the filter costs.
Result<std::string> stream_object(std::string_view dictionary_keys, std::string_view data, bool compress);

} // namespace core::ocr

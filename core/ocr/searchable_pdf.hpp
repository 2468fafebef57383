// A PDF whose pages show scanned images under an invisible text layer of the
// recognised words, so readers can search and copy them. Objects are numbered
// as fixed here: 1 the page tree, 2 to 7 the text-layer font, three per page,
// the catalog last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/ocr/ocr_types.hpp"
#include "core/pdf/rgba_image.hpp"

namespace core::ocr {

class SearchablePdf {
public:
    static Result<SearchablePdf> create();
    // `scale` is pixels per point (dpi / 72).
    Result<void> add_page(const pdf::RgbaImage& image, std::span<const OcrWord> words, float scale);
    // Writes the file at `path` (callers pass a ".part" path and rename it).
    Result<void> save(const std::filesystem::path& path) &&;

    std::size_t page_count() const { return m_pages.size(); }

private:
    SearchablePdf() = default;
    std::uint32_t add_object(std::string body);

    std::vector<std::string> m_objects; // object n is m_objects[n - 1]; 1 is filled by save
    std::vector<std::uint32_t> m_pages;
    std::uint32_t m_font = 0;
};

// The content stream of a page: the image over the whole page, then the words in render mode 3.
std::string page_content(float width, float height, std::span<const OcrWord> words, float scale);
// A stream object: compressed when that saves more than the 19 bytes the filter costs.
Result<std::string> stream_object(std::string_view dictionary_keys, std::string_view data, bool compress);

} // namespace core::ocr

// What recognition produces: the words of Tesseract's TSV table with their
// boxes, the page's text and its mean confidence.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core::ocr {

struct OcrWord {
    std::string text; // trimmed, never empty
    float left = 0;   // pixels of the page image, from its top-left corner
    float top = 0;
    float width = 0;
    float height = 0;
    float confidence = 0; // never below 0
    std::uint32_t block = 0;
    std::uint32_t paragraph = 0;
    std::uint32_t line = 0;
    friend bool operator==(const OcrWord&, const OcrWord&) = default;
};

struct OcrPage {
    std::string text;
    std::vector<OcrWord> words; // in TSV order
    float mean_confidence = 0;
    // The image the boxes are measured on: drawn at `dpi`, this many pixels; 0 when unknown.
    std::uint32_t dpi = 0;
    std::uint32_t image_width = 0;
    std::uint32_t image_height = 0;
};

// The word rows (level 5) of a TSV text; malformed rows are dropped silently.
std::vector<OcrWord> parse_tsv(std::string_view tsv);

} // namespace core::ocr

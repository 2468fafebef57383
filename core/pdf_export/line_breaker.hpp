// Cuts a paragraph's items into shaped boxes at the line-break opportunities
// ICU finds, and fills lines greedily. Pure layout: nothing is drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pdf_export/pdf_builder.hpp"
#include "core/pdf_export/shaped_text.hpp"

namespace core::pdf_export {

// What a paragraph shows, in order, before it is cut into boxes.
struct Item {
    std::string text;                          // empty for a picture
    std::shared_ptr<const ShapingFace> face;   // text only
    float size = 11;
    Rgb color;
    bool underline = false, strike = false, slant = false;
    std::optional<Rgb> highlight;
    float shift = 0;                           // points, positive lowers
    std::optional<std::string> link;
    int image = -1;                            // builder image id
    float image_width = 0, image_height = 0;
    std::optional<std::size_t> note;           // a footnote reference mark
    std::uint8_t level = 0;                    // bidi embedding level: odd runs right to left
};

struct Box {
    const Item* item = nullptr;
    std::string_view text;     // the characters of this box, in its item's text
    std::vector<Glyph> glyphs; // text boxes
    float width = 0;
    float ascent = 0, descent = 0; // points above and below the baseline
    bool space = false;        // trailing white space: dropped at a line end, stretched when justified
    bool forced_break = false; // a line break follows this box
};

struct Line {
    std::vector<Box> boxes;
    float width = 0;  // without trailing spaces
    float ascent = 0, descent = 0;
    bool last = false; // last line of the paragraph, or before a forced break
};

// Boxes of a paragraph's items (items must outlive the boxes).
std::vector<Box> make_boxes(const std::vector<Item>& items);
// Greedy fill; `first_width` is the room on the first line, `width` on the others.
std::vector<Line> fill_lines(std::vector<Box> boxes, float first_width, float width);

} // namespace core::pdf_export

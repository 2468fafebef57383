// Cuts a paragraph's items into shaped boxes at the line-break opportunities
// of Unicode's line rules (ICU), and fills lines greedily. Pure layout:
// nothing is drawn here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/typeset/page_model.hpp"
#include "core/typeset/shaped_text.hpp"

namespace core::typeset {

// What a paragraph shows, in order, before it is cut into boxes.
struct Item {
    std::string text;                          // empty for a picture
    std::shared_ptr<const ShapingFace> face;   // text only
    std::vector<std::shared_ptr<const ShapingFace>> script_faces; // the style's faces for other scripts
    // Set where a face the style did not name draws missing glyphs: the line
    // keeps the heights of the style's face, as office suites set it.
    std::shared_ptr<const ShapingFace> metrics_face;
    float size = 11;
    Rgb color;
    bool underline = false, strike = false, slant = false;
    std::optional<Rgb> highlight;
    float shift = 0;                           // points, positive lowers
    std::optional<std::string> link;
    int image = -1;                            // index in the document's images
    float image_width = 0, image_height = 0;
    std::optional<std::size_t> note;           // a footnote reference mark
    std::uint8_t level = 0;                    // bidi embedding level: odd runs right to left
    bool kerning = true;                       // pair kerning
    // The paragraph character where the text starts (an atom: the atom's);
    // none for what the typesetter adds (markers, note numbers).
    std::uint32_t at = no_source;
    bool atom = false; // all of it shows the one character at `at`
    static constexpr std::uint32_t no_source = 0xFFFFFFFF;
};

struct Box {
    const Item* item = nullptr;
    std::string_view text;     // the characters of this box, in its item's text
    GlyphRun glyphs;           // text boxes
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

// Counts the characters of `text` from byte `from` to byte `to` onto `at`,
// for pieces cut from an item in order; no_source stays.
std::uint32_t advance_source(std::uint32_t at, std::string_view text, std::size_t from, std::size_t to);

// Fills a paragraph's lines greedily, one at a time. Boxes are cut from a
// window of text just ahead of the line, so a paragraph of megabytes never
// holds all its boxes at once. `items` must outlive the filler and its lines.
class LineFiller {
public:
    // `first_width` is the room on the first line, `width` on the others.
    LineFiller(const std::vector<Item>& items, float first_width, float width);
    // The next line; false once the paragraph is done.
    bool next(Line& line);

private:
    enum class Next { End, Box, Break };
    Next next_box(Box& box);
    void next_window();
    bool finish(Line& out, bool last);

    const std::vector<Item>& m_items;
    std::vector<std::size_t> m_starts; // offset of each item in the paragraph's text (a picture counts 3 bytes)
    std::size_t m_item = 0, m_at = 0;  // the box cursor: item and paragraph offset
    std::size_t m_window_item = 0, m_window_end = 0;
    std::vector<std::size_t> m_breaks; // break offsets up to the window's end
    std::size_t m_break = 0;
    std::deque<Box> m_ahead;           // boxes cut but not placed yet
    Line m_line;
    float m_room, m_width, m_pending_space = 0;
    std::size_t m_given = 0;
    const Item* m_broken = nullptr; // the break that ended the last line given, if one did
    bool m_done = false;
};

// Every line of a paragraph at once: for cells, notes, headers and footers.
std::vector<Line> fill_lines(const std::vector<Item>& items, float first_width, float width);

} // namespace core::typeset

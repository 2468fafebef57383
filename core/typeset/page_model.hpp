// What typesetting produces: pages of placed glyph runs, rules, fills and
// pictures, in painting order, each carrying where in the document it came
// from, plus the lines of text for hit testing. Painters (the PDF writer, the
// editor's canvas) only draw a page; every layout rule lives in the
// typesetter. Coordinates are points from the top-left corner of the page;
// y grows downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/typeset/shaped_text.hpp"

namespace core::typeset {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The story and paragraph a mark shows, and its characters there, counted as
// the document model counts them (an atom is one character).
struct Source {
    enum class Story : std::uint8_t { Body, Header, Footer, Note, Endnote };
    static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();
    Story story = Story::Body;
    // Body: the block index. Note, Endnote: the note's index. Bands: 0.
    std::size_t block = 0;
    // A table cell's paragraph: the row and cell within the table block.
    std::size_t row = none, cell = none;
    // The paragraph within a cell, note or band; 0 for a body paragraph.
    std::size_t paragraph = 0;
    // Characters [begin, end) of that paragraph; empty for what the
    // typesetter adds itself (list markers, note numbers).
    std::uint32_t begin = 0, end = 0;
    friend bool operator==(const Source&, const Source&) = default;
};

// Glyphs of one face, size and colour on one baseline.
struct PlacedText {
    std::shared_ptr<const ShapingFace> face;
    float size = 0;            // points
    float x = 0, baseline = 0; // the pen at the first glyph
    std::vector<Glyph> glyphs; // clusters index into `text`
    std::string text;
    Rgb color;
    bool slant = false; // synthetic italic: the painter shears the glyphs
    Source source;

    // The pen x before each glyph, and after the last one.
    std::vector<float> glyph_x() const;
};

struct Fill {
    float x = 0, y = 0, width = 0, height = 0;
    Rgb color;
};

// A rectangle's outline.
struct Frame {
    float x = 0, y = 0, width = 0, height = 0, line_width = 0;
    Rgb color;
};

struct Rule {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, line_width = 0;
    Rgb color;
};

struct Picture {
    std::size_t image = 0; // index in the document's images
    float x = 0, y = 0, width = 0, height = 0;
    Source source;
};

// A clickable area opening an http, https or mailto address.
struct Link {
    float x = 0, y = 0, width = 0, height = 0;
    std::string uri;
};

using Mark = std::variant<PlacedText, Fill, Frame, Rule, Picture, Link>;

// One line of text as placed, for hit testing and carets: the glyph x of its
// characters is in the PlacedText marks of the same source.
struct PlacedLine {
    Source source;
    float left = 0, right = 0;               // the placed glyphs' extent
    float top = 0, baseline = 0, bottom = 0; // bottom - top is the line's height
};

// A table cell's part of one page: the rectangle a click in the cell lands
// in, whether or not its text reaches there.
struct CellBox {
    Source source; // the cell's story, block, row and cell; paragraph 0, no characters
    float x = 0, y = 0, width = 0, height = 0;
};

// Where a page begins in the body, and what the typesetter had counted by
// then: enough to lay the document out again from this page alone. Two
// layouts whose pages start alike go on identically from there.
struct PageStart {
    std::size_t block = 0; // the block the page begins in
    std::size_t line = 0;  // the paragraph's line or the table's row it begins with
    std::size_t page = 1;  // the page's number
    std::vector<std::size_t> list_counts; // list numbering before `block`
    std::size_t notes_numbered = 0;       // notes given a number so far
    bool started = false;                 // whether body text came before
    // False when the page begins inside a table row cut across pages: a
    // layout cannot start there.
    bool resumable = true;
    friend bool operator==(const PageStart&, const PageStart&) = default;
};

struct Page {
    float width = 0, height = 0;
    // The body's area on this page, after the header and footer took theirs.
    float content_left = 0, content_top = 0, content_width = 0, content_bottom = 0;
    PageStart start;
    std::vector<Mark> marks; // in painting order
    std::vector<PlacedLine> lines;
    std::vector<CellBox> cells; // in the order their rows were placed
    std::vector<float> breaks; // an endless sheet's page-break bands: their tops
};

// Receives what the typesetter places.
class PageSink {
public:
    virtual ~PageSink() = default;
    // A finished page; pages come in order.
    virtual void page(Page page) = 0;
};

// Keeps every page: for callers that lay a document out once and paint it often.
class PageList : public PageSink {
public:
    void page(Page page) override { pages.push_back(std::move(page)); }
    std::vector<Page> pages;
};

} // namespace core::typeset

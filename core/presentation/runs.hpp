// Editing DrawingML paragraphs in place: splitting and merging runs,
// formatting a character range and rewriting a paragraph's text by a minimal
// edit that leaves the untouched runs, fields and foreign markup as they were.
// Offsets count code points; a paragraph separator counts as one character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/package/xml_element.hpp"
#include "core/presentation/color.hpp"
#include "core/presentation/presentation.hpp"

namespace core::document::presentation::runs {

enum class PieceKind : std::uint8_t { Run, Break, Field };

// One "r", "br" or "fld" child and the characters it covers.
struct Piece {
    std::size_t index = 0; // position among the paragraph's child nodes
    std::size_t start = 0;
    std::size_t end = 0;
    PieceKind kind = PieceKind::Run;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// An absent member leaves that property alone.
struct TextFormat {
    std::optional<color::Color> color;
    std::optional<float> size;
    std::optional<bool> bold;
    bool is_empty() const { return !color && !size && !bold; }
    friend bool operator==(const TextFormat&, const TextFormat&) = default;
};

// A start and an end offset, the end excluded.
using Range = std::pair<std::size_t, std::size_t>;

std::vector<Piece> pieces(const xml::Element& paragraph);
// `paragraph_text` of each "p" child of a text body, in order.
std::vector<std::string> paragraph_texts(const xml::Element& body);
// A copy of the properties new text in the paragraph should carry.
std::optional<xml::Element> run_properties(const xml::Element& paragraph);

// Cuts the run that strictly contains `offset` in two; run edges, breaks and
// fields are never cut.
void split_at(xml::Element& paragraph, std::size_t offset);
// Joins neighbouring plain runs whose properties are equal.
void merge_runs(xml::Element& paragraph);
void apply_format(xml::Element& properties, const TextFormat& format);
// `range` is relative to the paragraph; without one the whole paragraph.
void format_paragraph(xml::Element& paragraph, std::optional<Range> range, const TextFormat& format);
// `range` counts over the body's text; without one every paragraph.
void format_body(xml::Element& body, std::optional<Range> range, const TextFormat& format);
// Replaces the paragraph's text, keeping the common start and end as they are;
// U+2028 in `text` becomes a line break.
void write_paragraph(xml::Element& paragraph, std::string_view text);

} // namespace core::document::presentation::runs

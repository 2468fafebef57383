/*
 * Converts between named paper sizes and page setups in points, with one table of sides serving
 * both directions.
 */
#include "core/document/page.hpp"

#include <algorithm>
#include <cmath>

namespace core::document {

PaperSides paper_sides(PaperSize paper) {
    switch (paper) {
    case PaperSize::A4: return {595.27563f, 841.8898f};
    case PaperSize::Letter: return {612.0f, 792.0f};
    case PaperSize::A5: return {419.52756f, 595.27563f};
    case PaperSize::Legal: return {612.0f, 1008.0f};
    }
    // A value outside the enum falls back to A4.
    return {595.27563f, 841.8898f};
}

PageSetup PageSetup::of(PaperSize paper, Orientation orientation) {
    PageSetup setup;
    auto sides = paper_sides(paper);
    bool landscape = orientation == Orientation::Landscape;
    setup.width = landscape ? sides.long_side : sides.short_side;
    setup.height = landscape ? sides.short_side : sides.long_side;
    return setup;
}

// Sorting the sides makes orientation irrelevant: 792 by 612 becomes 612 and 792, which is Letter.
// Legal shares the 612 side, so both sides have to match.
std::optional<PaperSize> PageSetup::paper() const {
    float s = std::min(width, height);
    float l = std::max(width, height);
    for (auto paper : {PaperSize::A4, PaperSize::Letter, PaperSize::A5, PaperSize::Legal}) {
        auto sides = paper_sides(paper);
        if (std::abs(sides.short_side - s) <= 2.0f && std::abs(sides.long_side - l) <= 2.0f)
            return paper;
    }
    return std::nullopt;
}

} // namespace core::document

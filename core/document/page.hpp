// Page geometry of a document section in points (1/72 inch), its A4 default
// and the named paper sizes the page-setup dialog offers.
#pragma once

#include <cstdint>
#include <optional>

namespace core::document {

enum class PaperSize : std::uint8_t { A4, Letter, A5, Legal };
enum class Orientation : std::uint8_t { Portrait, Landscape };

struct PageSetup {
    float margin_top = 72.0f;
    float margin_right = 72.0f;
    float margin_bottom = 72.0f;
    float margin_left = 72.0f;
    float header_distance = 35.4f;
    float footer_distance = 35.4f;
    float width = 595.27563f;
    float height = 841.8898f;

    // Default margins and distances on the given paper.
    static PageSetup of(PaperSize paper, Orientation orientation);
    // The named size the page has in either orientation (within 2 points), if any.
    std::optional<PaperSize> paper() const;

    friend bool operator==(const PageSetup&, const PageSetup&) = default;
};

struct PaperSides {
    float short_side;
    float long_side;
};
PaperSides paper_sides(PaperSize paper);

} // namespace core::document

// The margin presets the ribbon's margins menu and the page setup dialog
// offer, in centimetres, and which of them a page's margins match.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/document/page.hpp"

namespace app::editor::dialogs {

namespace doc = core::document;

// Centimetres from points and back, in single precision and in this order.
float pt_to_cm(float points);
float cm_to_pt(float cm);

struct MarginPreset {
    std::string_view key;  // the preset's name in the catalog
    float top_bottom = 0;  // cm, top and bottom alike
    float right = 0;
    float left = 0;

    // The preset's margins (top, right, bottom, left in points) with the
    // header and footer distances and the page size of `setup`.
    doc::PageSetup apply(const doc::PageSetup& setup) const;
    // The first preset whose four margins each lie strictly within 0.01 cm of the page's.
    static std::optional<std::size_t> matching(const doc::PageSetup& setup);
};

// Normal, Narrow, Moderate, Wide, Official.
const std::array<MarginPreset, 5>& margin_presets();

} // namespace app::editor::dialogs

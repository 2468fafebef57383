// Headings numbered level by level as one outline ("1", "1.1", "2"): a
// document's chapter numbering, which writers give the format's own outline
// numbering rather than a list around each heading.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>

#include "core/document/model.hpp"

namespace core::document {

inline constexpr std::size_t outline_levels = 10;

// How a level shows its number, as the headings' list items say.
struct OutlineShape {
    std::optional<NumberStyle> style;
    std::optional<std::string> label;
    friend bool operator==(const OutlineShape&, const OutlineShape&) = default;
};

struct HeadingOutline {
    // By level (heading level 1 at 0): the shape of a numbered level.
    std::array<std::optional<OutlineShape>, outline_levels> shapes{};
    // By level: some heading there is not numbered.
    std::array<bool, outline_levels> plain{};
    std::unordered_set<const Paragraph*> headings;
};

// The outline the headings among `blocks` form: every numbered heading a
// numbered item at its own level, counted as one outline, each level shown
// one way, no level both numbered and not, no list item beside one. None
// otherwise, or where no heading is numbered.
std::optional<HeadingOutline> heading_outline(std::span<const Block> blocks);

} // namespace core::document

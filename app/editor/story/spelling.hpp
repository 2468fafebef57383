// Spelling marks of the text on a shown page: each paragraph (of the body, a
// cell, a note, a band) with a line on the page is checked once per text and language (a cache of at most
// 20,000 texts, then emptied), and each misspelled range gets the rectangle
// of its part of each line, from the page model's glyph positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/editor/layout/layout.hpp"
#include "app/editor/page/page_grid.hpp"
#include "core/document/model.hpp"
#include "core/spell/speller.hpp"

namespace app::editor::story {

inline constexpr std::size_t spell_cache_limit = 20000;

class SpellMarks {
public:
    explicit SpellMarks(std::shared_ptr<const core::spell::Speller> speller) : m_speller(std::move(speller)) {}

    // In page points; only lines that meet the band from `top` to `bottom`
    // (page points) are checked, so a long sheet costs what is in view.
    std::vector<page::Rect> page_marks(const layout::DocumentLayout& layout, const core::document::Document& document,
                                       std::size_t page, float top = -std::numeric_limits<float>::infinity(),
                                       float bottom = std::numeric_limits<float>::infinity());
    std::size_t cached() const { return m_cache.size(); }

private:
    const std::vector<core::spell::CharRange>& misspelled(const core::document::Paragraph& paragraph);

    std::shared_ptr<const core::spell::Speller> m_speller;
    std::unordered_map<std::uint64_t, std::vector<core::spell::CharRange>> m_cache;
};

} // namespace app::editor::story

/*
 * Turns each page it is handed into PDF builder calls, mark by mark in their order on the page.
 * Pictures pass through a cache from document index to builder image, filled on first use. The
 * cache also remembers failures, and the count of lost pictures is read from it, so that count is
 * complete only after the last page.
 */
#include "core/pdf_export/pdf_painter.hpp"

#include <algorithm>
#include <ranges>
#include <type_traits>
#include <variant>

namespace core::pdf_export {

std::optional<int> PdfPainter::embedded(std::size_t image) {
    auto found = m_images.find(image);
    if (found == m_images.end()) {
        // Failures are stored as well, so a damaged picture used on three pages is tried once and
        // counted once; an index past the document's pictures ends as -1 too.
        int id = -1;
        if (image < m_document.images.size())
            if (auto added = m_builder.add_image(m_document.images[image].data.span()))
                id = *added;
        found = m_images.emplace(image, id).first;
    }
    return found->second >= 0 ? std::optional(found->second) : std::nullopt;
}

std::size_t PdfPainter::undecoded() const {
    return static_cast<std::size_t>(std::ranges::count(m_images | std::views::values, -1));
}

void PdfPainter::page(typeset::Page page) {
    m_builder.begin_page(page.width, page.height);
    for (const auto& mark : page.marks) {
        // There is no final else: a mark type without a branch here compiles and draws nothing.
        std::visit(
            [&](const auto& m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, typeset::PlacedText>) {
                    m_builder.draw_glyphs(m_builder.add_font(m.face), m.size, m.x, m.baseline, m.glyphs, m.text, m.color,
                                          m.slant);
                } else if constexpr (std::is_same_v<T, typeset::Fill>) {
                    m_builder.fill_rect(m.x, m.y, m.width, m.height, m.color);
                } else if constexpr (std::is_same_v<T, typeset::Frame>) {
                    m_builder.stroke_rect(m.x, m.y, m.width, m.height, m.line_width, m.color);
                } else if constexpr (std::is_same_v<T, typeset::Rule>) {
                    m_builder.line(m.x1, m.y1, m.x2, m.y2, m.line_width, m.color);
                } else if constexpr (std::is_same_v<T, typeset::Picture>) {
                    if (const auto id = embedded(m.image))
                        m_builder.draw_image(*id, m.x, m.y, m.width, m.height);
                } else if constexpr (std::is_same_v<T, typeset::Link>) {
                    m_builder.link(m.x, m.y, m.width, m.height, m.uri);
                }
            },
            mark);
    }
}

} // namespace core::pdf_export

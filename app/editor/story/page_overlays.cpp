// What the pages show over their painted text and take no room in its
// layout: header and footer editing's frames and label, and the comments'
// marks where their references stand.
#include <algorithm>
#include <cmath>
#include <string>

#include <imgui.h>

#include "app/editor/layout/page_painter.hpp"
#include "app/editor/story/line_sources.hpp"
#include "app/editor/story/paged_view.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::story {
namespace {

namespace typeset = core::typeset;

// The height an empty band's frame shows, in points: one line of text.
constexpr float empty_band_points = 14;

// The extent of a band's lines on a page, in page points; none when it has no line there.
std::optional<std::pair<float, float>> band_extent(const typeset::Page& page, typeset::Source::Story band) {
    std::optional<std::pair<float, float>> out;
    for (const auto& line : page.lines) {
        if (line.source.story != band)
            continue;
        if (!out)
            out.emplace(line.top, line.bottom);
        out->first = std::min(out->first, line.top), out->second = std::max(out->second, line.bottom);
    }
    return out;
}

} // namespace

void PagedStories::paint_overlays(ui::Ui& ui, ImDrawList& list, const rich::RichEditor& editor,
                                  const i18n::I18n* i18n) {
    const auto& document = editor.document();
    const auto& setup = document.section.page;
    const auto bands = editor.bands_page();
    for (const auto& shown : m_shown) {
        const typeset::Page& page = layout()[shown.index];
        auto at = [&](float x, float y) { return ImVec2(shown.x + x * shown.k, shown.y + y * shown.k); };
        if (bands && *bands == shown.index && !editor.web_layout()) {
            // Each band as its editor shows it: its lines across the text column, or where an
            // empty one would stand.
            const float left = page.content_left, right = page.content_left + page.content_width;
            const float empty = empty_band_points;
            const auto header = band_extent(page, typeset::Source::Story::Header)
                                    .value_or(std::pair{setup.header_distance, setup.header_distance + empty});
            const float footer_bottom = page.height - setup.footer_distance;
            const auto footer = band_extent(page, typeset::Source::Story::Footer)
                                    .value_or(std::pair{footer_bottom - empty, footer_bottom});
            layout::paint_band_frame(list, at(left, header.first), at(right, header.second));
            layout::paint_band_frame(list, at(left, footer.first), at(right, footer.second));
            if (i18n) {
                const bool first = document.section.first.has_value() && shown.index == 0;
                const std::string label(i18n->t(first ? "editor.first_page_header" : "editor.header_footer"));
                const float height = std::round(12 * m_zoom);
                ui.fonts().add_text(label);
                layout::paint_band_label(list, ui.font(ui::Family::Proportional, height), height,
                                         at(page.content_left, page.content_top), label);
            }
        }
        const auto marks = comment_marks(layout(), document, shown.index, shown.top, shown.bottom);
        if (marks.empty())
            continue;
        ui.fonts().add_text(layout::comment_glyph);
        for (const auto& mark : marks) {
            const float height = std::max(std::round((mark.bottom - mark.top) * shown.k * 0.6f), 8.0f);
            const ImVec2 top = at(mark.x, mark.top);
            layout::paint_comment_mark(list, ui.font(ui::Family::Proportional, height), height, top.x, top.y);
        }
    }
}

} // namespace app::editor::story

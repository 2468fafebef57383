// What the window tests read of the shown pages: the caret, the pictures on
// screen and the page columns. Not drawn.
#include <imgui.h>
#include <nlohmann/json.hpp>

#include "app/editor/story/paged_view.hpp"
#include "app/ui/ui.hpp"
#include "core/variant/overloaded.hpp"

namespace app::editor::story {

// Gathers the caret, the drawn pages and the pictures into one JSON value and records it as a
// single "editor.pages" panel probe. It changes nothing in the editor. It has to run while the
// ImGui window it reports is still current, because the probe's rectangle is read from that
// window.
void PagedStories::record_probe(ui::Ui& ui, const rich::RichEditor& editor) const {
    nlohmann::json state;
    const TextEditState& edit = m_view.state();
    const auto& story = editor.caret_story();
    // Without a caret story the kind is an empty string, so the "story" key is present either way.
    // The visitor has no catch-all, so a new StoryId alternative does not compile until it gets a
    // name here.
    const char* kind = !story ? "" : std::visit(core::Overloaded{
                                                    [](const Body&) { return "body"; },
                                                    [](const Cell&) { return "cell"; },
                                                    [](const Header&) { return "header"; },
                                                    [](const Footer&) { return "footer"; },
                                                    [](const Note&) { return "note"; },
                                                },
                                                *story);
    state["caret"] = {{"story", kind}, {"anchor", edit.anchor}, {"caret", edit.caret}, {"focused", m_view.focused()}};
    if (const auto& block = m_view.block_caret())
        state["block_caret"] = {{"block", block->block}, {"page", block->page}};
    // The caret's line on screen, where a page shows it.
    if (const auto& place = m_caret_place)
        for (const auto& shown : m_shown)
            if (shown.index == place->page && shown.index < layout().count()) {
                const auto& page = layout()[shown.index];
                // The rectangle spans the page's whole content width at the height of the caret's
                // line, not the caret itself. Page positions are scaled first and offset second: a
                // content left of 72 with a factor of 1.5 and an offset of 100 gives 208. The key
                // is absent when no drawn page holds the caret.
                state["caret_line"] = {shown.x + page.content_left * shown.k, shown.y + place->top * shown.k,
                                          shown.x + (page.content_left + page.content_width) * shown.k,
                                          shown.y + place->bottom * shown.k};
            }
    // Each page drawn, with its text lines that meet the view.
    nlohmann::json shown_pages = nlohmann::json::array();
    for (const auto& shown : m_shown) {
        // An index past the end of the layout has no page to read, so that entry is left out of
        // the record.
        if (shown.index >= layout().count())
            continue;
        const auto& page = layout()[shown.index];
        // Made an array up front, since a default JSON value would dump as null instead of [] when
        // no line qualifies. The filter below compares in page coordinates, before scaling, and
        // drops lines without width.
        nlohmann::json lines = nlohmann::json::array();
        for (const auto& line : page.lines)
            if (line.bottom >= shown.top && line.top <= shown.bottom && line.right > line.left)
                lines.push_back({shown.x + line.left * shown.k, shown.y + line.top * shown.k,
                                 shown.x + line.right * shown.k, shown.y + line.bottom * shown.k});
        shown_pages.push_back({{"page", shown.index},
                               {"rect", {shown.x, shown.y, shown.x + page.width * shown.k,
                                         shown.y + page.height * shown.k}},
                               {"lines", std::move(lines)}});
    }
    state["shown"] = std::move(shown_pages);
    nlohmann::json pictures = nlohmann::json::array();
    for (const auto& box : picture_boxes(editor)) {
        // at() throws on an index outside the images, so the boxes have to come from the same
        // document that is read here.
        const auto& image = editor.document().images.at(box.image);
        pictures.push_back({{"rect", {box.min.x, box.min.y, box.max.x, box.max.y}},
                            {"points", {image.width, image.height}},
                            {"selected", editor.selected_picture() == box.at}});
    }
    state["pictures"] = std::move(pictures);
    state["columns"] = m_columns;
    state["visible"] = m_visible;
    state["web"] = editor.web_layout();
    const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ui.probes().record({"editor.pages", ui::Role::Panel, state.dump(), {min.x, min.y, min.x + size.x, min.y + size.y}});
}

} // namespace app::editor::story

// The Insert tab: tables from the size grid, pictures, links, breaks and
// rules, page fields, symbols, the date and time, and footnotes.
#include "app/editor/ribbon/ribbon.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/dialogs/insert_texts.hpp"
#include "app/editor/ribbon/parts.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/ui.hpp"

namespace app::editor::ribbon {

namespace {

namespace command = rich::command;
using parts::glyph;

} // namespace

// Keeps the list most recent first and free of duplicates: erasing before inserting moves a
// repeated symbol to the front instead of listing it twice. The view must not point into the list
// itself, because the erase would shift or destroy the string behind it; symbol_picker passes its
// own copy.
void remember_symbol(std::vector<std::string>& recent, std::string_view symbol) {
    std::erase(recent, symbol);
    recent.insert(recent.begin(), std::string(symbol));
    // At most one entry is added per call, so this drops just the oldest symbol, the eleventh.
    if (recent.size() > 10)
        recent.resize(10);
}

// Draws the size grid and returns rows first, then columns, both counted from one. A value comes
// back only in the frame where the click lands on a cell; in other frames the result is empty and
// only the highlight and caption follow the pointer.
std::optional<std::pair<std::size_t, std::size_t>> grid_picker(ui::Ui& ui, const i18n::I18n& i18n) {
    // The three sizes belong together: eight cells at a pitch of 21 with a width of 18 end at 7 *
    // 21 + 18 = 165, the side of the button. Changing one means recalculating the others.
    const float side = ui.px(165), pitch = ui.px(21), cell = ui.px(18);
    const bool clicked = ImGui::InvisibleButton("ribbon.table_grid", ImVec2(side, side));
    const ImVec2 min = ImGui::GetItemRectMin();
    std::optional<std::pair<std::size_t, std::size_t>> hovered;
    if (ImGui::IsItemHovered()) {
        const ImVec2 at = ImGui::GetIO().MousePos;
        const float x = at.x - min.x, y = at.y - min.y;
        // Converting a negative float to an unsigned type is undefined, so this test has to come
        // before the casts.
        if (x >= 0 && y >= 0) {
            // Dividing by the pitch rather than the cell width counts the gap after a cell as part
            // of that cell. At scale one, x = 50 gives floor(50 / 21) = 2, reported as column 3.
            const auto column = static_cast<std::size_t>(std::floor(x / pitch));
            const auto row = static_cast<std::size_t>(std::floor(y / pitch));
            if (row <= 7 && column <= 7)
                hovered.emplace(row + 1, column + 1);
        }
    }
    ImDrawList& list = *ImGui::GetWindowDrawList();
    const auto& v = ui.visuals();
    for (std::size_t r = 0; r < 8; ++r)
        for (std::size_t c = 0; c < 8; ++c) {
            const ImVec2 a(min.x + pitch * float(c), min.y + pitch * float(r)), b(a.x + cell, a.y + cell);
            // The loop counts from zero and the hovered size from one, so a plain less-than lights
            // the whole block up to the pointer: a size of 2 by 3 lights rows 0 and 1 in columns 0
            // to 2, six cells.
            const bool lit = hovered && r < hovered->first && c < hovered->second;
            list.AddRectFilled(a, b, lit ? parts::accent(ui, 25) : widgets::packed(v.inactive.weak_fill), ui.px(2));
            list.AddRect(a, b, lit ? parts::accent(ui) : widgets::packed(v.noninteractive.border.colour), ui.px(2));
        }
    ui.probes().record({"ribbon.table_grid", ui::Role::Button,
                        hovered ? fmt::format("{}x{}", hovered->first, hovered->second) : std::string(),
                        {min.x, min.y, min.x + side, min.y + side}});
    const std::string caption =
        hovered ? i18n.tf("editor.table_size",
                          {{"rows", fmt::format("{}", hovered->first)}, {"columns", fmt::format("{}", hovered->second)}})
                : std::string(i18n.t("editor.insert_table"));
    ui.fonts().add_text(caption);
    ImGui::TextUnformatted(caption.c_str());
    parts::record(ui, "ribbon.table_caption", ui::Role::Text, caption);
    // The button can be activated from the keyboard while the mouse is elsewhere, so a click alone
    // does not guarantee a size.
    if (clicked && hovered)
        return hovered;
    return std::nullopt;
}

// Shows the recent symbols, then the fixed groups, and returns the symbol clicked in this frame,
// if there is one. The pick is held in a local until everything is drawn, so the recent list does
// not change while its buttons are being laid out.
std::optional<std::string> Ribbon::symbol_picker(ui::Ui& ui, const i18n::I18n& i18n) {
    std::optional<std::string> chosen;
    const auto group = [&](std::string_view key, std::span<const std::string_view> symbols) {
        const std::string title(i18n.t(key));
        ui.fonts().add_text(title);
        ImGui::TextDisabled("%s", title.c_str());
        // ImGui derives a button's identity from its label, and a symbol can stand both in the
        // recent list and in its own group. Scoping by group key and then by index keeps those
        // buttons apart.
        ImGui::PushID(std::string(key).c_str());
        ImFont* font = ui.font(ui::Family::Proportional, 17);
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            // Starts a new row after every ten symbols: the remainder is zero at 0, 10 and 20, and
            // those buttons stay on a fresh line.
            if (i % 10)
                ImGui::SameLine(0, ui.px(2));
            const std::string symbol(symbols[i]);
            ui.fonts().add_text(symbol);
            // Measured with the same font that is pushed for the button below, so a wide symbol
            // stretches its button beyond the minimum of 30 rather than being clipped.
            const float width =
                std::max(ui.px(30), font->CalcTextSizeA(font->FontSize, FLT_MAX, 0, symbol.c_str()).x + ui.px(8));
            ImGui::PushID(static_cast<int>(i));
            ImGui::PushFont(font);
            const bool clicked = ImGui::Button(symbol.c_str(), ImVec2(width, ui.px(28)));
            ImGui::PopFont();
            ImGui::PopID();
            // The part of the key after the first dot goes into the id, so the fourth recent
            // symbol becomes ribbon.symbol.symbols_recent.3. For a key without a dot, find returns
            // npos, adding one wraps to zero and the whole key is used.
            parts::record(ui, fmt::format("ribbon.symbol.{}.{}", key.substr(key.find('.') + 1), i), ui::Role::Button,
                          symbol);
            if (clicked)
                chosen = symbol;
        }
        ImGui::PopID();
    };
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ui.px(2), ui.px(2)));
    if (!recent_symbols.empty()) {
        const std::vector<std::string> recent = recent_symbols;
        // The views borrow their characters from the copy above, which therefore has to live until
        // the group is drawn.
        const std::vector<std::string_view> views(recent.begin(), recent.end());
        group("editor.symbols_recent", views);
    }
    for (const auto& g : dialogs::symbol_groups())
        group(g.key, g.symbols);
    ImGui::PopStyleVar();
    if (chosen)
        remember_symbol(recent_symbols, *chosen);
    return chosen;
}

// Draws the tab for the current caret. Nothing is edited here: each button pushes a command or
// action to the bar, and the caret state read at the top decides which groups are enabled.
void Ribbon::insert(ui::Ui& ui, Bar& bar, Flow& flow, rich::RichEditor& editor) {
    const rich::CaretInfo caret = editor.caret();
    const bool in_body = caret.story && std::holds_alternative<story::Body>(*caret.story);
    // True when the caret is in a story other than a note, so a footnote cannot be started inside
    // a footnote. Without a story both flags are false.
    const bool notes = caret.story && !std::holds_alternative<story::Note>(*caret.story);
    // Disabled blocks nest in ImGui: an inner BeginDisabled(false) does not re-enable what this
    // outer one has turned off, so the groups need to test only their own condition.
    ImGui::BeginDisabled(!editor.takes_edits());
    flow.group(ui, bar, "editor.group_tables", [&] {
        ImGui::BeginDisabled(!in_body);
        const bool open = bar.big_menu(ui, glyph(0xE476), "editor.table");
        if (popup_menu(ui, "ribbon.table_popup", open)) {
            if (auto size = grid_picker(ui, bar.i18n)) {
                bar.push(command::InsertTable{size->first, size->second});
                // The grid is an invisible button, which does not close a popup by itself as a
                // selectable does.
                ImGui::CloseCurrentPopup();
            }
            ImGui::EndPopup();
        }
        ImGui::EndDisabled();
    });
    flow.group(ui, bar, "editor.group_illustrations", [&] {
        ImGui::BeginDisabled(!in_body);
        if (bar.big(ui, glyph(0xE2CA), "editor.image", false))
            bar.push(action::InsertImage{});
        ImGui::EndDisabled();
    });
    flow.group(ui, bar, "editor.group_links", [&] {
        // Not limited to the body, unlike tables, pictures and breaks; the button also receives
        // whether the caret is on a link.
        if (bar.big_with(ui, glyph(0xE2E2), "editor.link", caret.link.has_value(),
                         shortcuts::screen_shortcut(ScreenAction::Link), false))
            bar.push(action::Screen{ScreenAction::Link});
    });
    flow.group(ui, bar, "editor.group_pages", [&] {
        ImGui::BeginDisabled(!in_body);
        row(ui, [&] {
            if (bar.big_with(ui, glyph(0xE05C), "editor.page_break", false,
                             shortcuts::shortcut_for(command::PageBreak{}), false))
                bar.push(command::PageBreak{});
            if (bar.big(ui, glyph(0xE32A), "editor.horizontal_line", false))
                bar.push(command::HorizontalRule{});
        });
        ImGui::EndDisabled();
    });
    flow.group(ui, bar, "editor.group_header_footer", [&] {
        row(ui, [&] {
            if (bar.big(ui, glyph(0xE2A2), "editor.page_number", false))
                bar.push(command::InsertField{doc::Field::Page});
            if (bar.big(ui, glyph(0xE466), "editor.page_count", false))
                bar.push(command::InsertField{doc::Field::NumPages});
        });
    });
    flow.group(ui, bar, "editor.group_symbols", [&] {
        row(ui, [&] {
            const bool symbols = bar.big_menu(ui, glyph(0xEAB8), "editor.special_characters");
            if (popup_menu(ui, "ribbon.symbol_popup", symbols)) {
                // The popup is not closed after a pick, so several symbols can be inserted one
                // after another.
                if (auto symbol = symbol_picker(ui, bar.i18n))
                    bar.push(command::InsertText{*symbol});
                ImGui::EndPopup();
            }
            const bool dates = bar.big_menu(ui, glyph(0xE108), "editor.date_time");
            if (popup_menu(ui, "ribbon.date_popup", dates)) {
                // The texts are rebuilt from the current time in each frame the popup is open. A
                // pick inserts the shown text as ordinary text, not as a field like the page
                // number.
                const auto texts = dialogs::date_formats(bar.i18n, dialogs::local_now());
                for (std::size_t i = 0; i < texts.size(); ++i) {
                    ui.fonts().add_text(texts[i]);
                    const std::string id = fmt::format("ribbon.date.{}", i);
                    // The part after ## is not displayed but counts towards the identity, so two
                    // formats that produce the same text remain separate entries.
                    if (ImGui::Selectable((texts[i] + "##" + id).c_str())) {
                        bar.push(command::InsertText{texts[i]});
                        ImGui::CloseCurrentPopup();
                    }
                    parts::record(ui, id, ui::Role::Button, texts[i]);
                }
                ImGui::EndPopup();
            }
        });
    });
    flow.group(ui, bar, "editor.group_references", [&] {
        ImGui::BeginDisabled(!notes);
        if (bar.big(ui, glyph(0xEC9A), "editor.footnote", false))
            bar.push(command::InsertFootnote{});
        ImGui::EndDisabled();
    });
    ImGui::EndDisabled();
}

} // namespace app::editor::ribbon

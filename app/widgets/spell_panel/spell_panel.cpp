/*
 * Draws the section afresh each frame from a copy of the spelling centre's states. For each state,
 * show calls row, which puts the radio button, name and details at the left and lets controls
 * place buttons and progress at the right. A click travels back as an Action value, and show
 * carries it out on the centre once the row is drawn. Only the child window's height lasts between
 * frames, in ImGui's own storage.
 */
#include "app/widgets/spell_panel/spell_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::spell_panel {

namespace {

using spell::DictionaryState;
using spell::SpellStatus;
using Tag = SpellStatus::Tag;

constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);
// Code points from Unicode's private use area: they show only in a font that maps them, and
// widgets::glyph makes text of them.
constexpr char32_t icon_close = 0xE4F6;
constexpr char32_t icon_trash = 0xE4A6;
constexpr char32_t icon_check = 0xE184;
constexpr char32_t icon_download = 0xE20C;
constexpr char32_t icon_file_plus = 0xE236;

// Callers measure this same string before drawing it, so the width they reserve includes the icon
// and the two blanks.
std::string iconed(char32_t icon, std::string_view text) { return widgets::glyph(icon) + "  " + std::string(text); }

// Right-to-left placement on the row's line: each item ends where the last began.
class RightEdge {
public:
    // Construct it while the cursor is at the start of a fresh line: position plus remaining width
    // is then the right end of the content area, in the window-local units SetCursorPosX takes.
    RightEdge() : m_edge(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x) {}
    // Call it before drawing each item, with the width that item will have. With the edge at 500,
    // spacing 8 and width 80, the item starts at 420 and the edge becomes 412, where the next item
    // ends. SameLine comes first because it sets the x position itself and would undo
    // SetCursorPosX.
    void next(float width) {
        m_edge -= width;
        ImGui::SameLine();
        ImGui::SetCursorPosX(m_edge);
        m_edge -= ImGui::GetStyle().ItemSpacing.x;
    }

private:
    float m_edge;
};

// Without a colour the label keeps the current text colour; the same test guards push and pop, so
// the style stack stays balanced.
void small_label(ui::Ui& ui, std::string_view id, std::string_view text, std::optional<ImU32> colour) {
    ImGui::PushFont(ui.font(ui::Family::Proportional, ui::text_size::small));
    if (colour)
        ImGui::PushStyleColor(ImGuiCol_Text, *colour);
    ui::label(ui, id, text);
    if (colour)
        ImGui::PopStyleColor();
    ImGui::PopFont();
}

ImU32 weak(const ui::Ui& ui) { return widgets::packed(ui.visuals().weak_text); }

// Measures with the font current at the call, so the label must be drawn under that same font for
// a reserved width to fit.
float text_width(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()).x; }

// Refers to the item drawn last, so call it straight after that item. The flag lets the hint
// appear on a disabled item too, and the "%.*s" form keeps a percent sign in a translation from
// being read as a format.
void tooltip(std::string_view text) {
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%.*s", static_cast<int>(text.size()), text.data());
}

// An empty pick ends silently; a pick that is not one .aff and one .dic raises the error toast and
// imports nothing.
void import_flow(context::AppCtx& ctx, ui::Ui& ui, const std::string& code) {
    const files::FileKind kind = files::FileKind::Dictionary;
    const auto picked = file_picker::pick_files(ui.platform().dialogs(), ctx.i18n, std::span(&kind, 1), true);
    if (auto pair = dictionary_pair(picked))
        ctx.spell.import(code, std::move(pair->first), std::move(pair->second));
    else if (!picked.empty())
        ctx.notify(context::ToastKind::Error, "spell.import_pair");
}

// Every probe and widget id starts with "spell.row." and the dictionary code, so codes must be
// unique among the states.
Action row(ui::Ui& ui, context::AppCtx& ctx, const DictionaryState& state) {
    const std::string id = "spell.row." + state.entry.code;
    const SpellStatus status = ctx.spell.status_of(state.entry.code);
    Action action = Action::None;
    // Only a dictionary that is both unavailable and not installed is greyed out.
    const bool selectable = !(status.tag == Tag::Unavailable && !state.installed);
    ImGui::BeginGroup();
    if (!selectable)
        ImGui::BeginDisabled();
    // The label is empty because the name is drawn below as a label of its own in the strong font.
    if (widgets::radio_button(ui, id + ".use", "",
                              ctx.spell.effective_language() == state.entry.code))
        action = Action::Use;
    // The two branches also close the disabled scope: EndDisabled runs exactly when BeginDisabled
    // did.
    if (selectable)
        tooltip(ctx.i18n.t("spell.active"));
    else
        ImGui::EndDisabled();
    ImGui::SameLine();
    // The inner group stacks name and details as one block beside the radio button.
    ImGui::BeginGroup();
    ImGui::PushFont(ui.font(ui::Family::Strong, ui::text_size::body));
    ui::label(ui, id + ".name", state.entry.name);
    ImGui::PopFont();
    details(ui, ctx, state);
    ImGui::EndGroup();
    // The outer group must be closed before controls runs: its SameLine calls then return to the
    // line of the whole group, not to that of the details.
    ImGui::EndGroup();
    const Action chosen = controls(ui, ctx, state, status);
    // A button in the row outranks the radio button if both report in one frame.
    return chosen != Action::None ? chosen : action;
}

} // namespace

std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
dictionary_pair(const std::vector<std::filesystem::path>& paths) {
    // Empty both when no path matches and when two do. For a.aff, b.aff and c.dic the affix lookup
    // fails and so does the whole pair; files with other extensions are passed over, and the stems
    // are not compared.
    auto only = [&](std::string_view extension) -> std::optional<std::filesystem::path> {
        std::optional<std::filesystem::path> found;
        for (const auto& path : paths) {
            if (!files::has_extension(path, extension))
                continue;
            if (found)
                return std::nullopt;
            found = path;
        }
        return found;
    };
    auto aff = only("aff");
    auto dic = only("dic");
    if (!aff || !dic)
        return std::nullopt;
    return std::pair{std::move(*aff), std::move(*dic)};
}

void details(ui::Ui& ui, const context::AppCtx& ctx, const DictionaryState& state) {
    const std::string id = "spell.row." + state.entry.code;
    small_label(ui, id + ".code", state.entry.code, weak(ui));
    const auto& source = state.entry.source;
    // An installed copy marked as imported skips this branch even if the entry has a source, so
    // the source's author and licence are not shown for the user's own files.
    if (source && (!state.installed || !state.installed->imported)) {
        ImGui::SameLine();
        small_label(ui, id + ".author", "\u00B7 " + source->author, weak(ui));
        ImGui::SameLine();
        small_label(ui, id + ".license", ctx.i18n.tf("spell.license", {{"license", source->license}}),
                    widgets::packed(ui.visuals().hyperlink));
        // Both tests refer to the licence label, the last item drawn; another item in between
        // would take over the hand cursor and the click.
        if (ImGui::IsItemHovered())
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        if (ImGui::IsItemClicked())
            const_cast<context::AppCtx&>(ctx).open_url(source->license_url);
    } else if (!state.installed) {
        ImGui::SameLine();
        small_label(ui, id + ".unavailable", ctx.i18n.t("spell.unavailable"), weak(ui));
    } else {
        ImGui::SameLine();
        small_label(ui, id + ".imported", ctx.i18n.t("spell.imported_label"), weak(ui));
    }
}

// The branches run by priority: downloading and loading come before the installed check, so a
// dictionary in either state shows progress rather than its remove button. Within a branch the
// items are drawn from right to left, the reverse of how they read on screen.
Action controls(ui::Ui& ui, context::AppCtx& ctx, const DictionaryState& state, SpellStatus status) {
    const std::string id = "spell.row." + state.entry.code;
    const i18n::I18n& i18n = ctx.i18n;
    RightEdge edge;
    Action action = Action::None;
    if (status.tag == Tag::Downloading) {
        const std::string close = widgets::glyph(icon_close);
        edge.next(ui::button_size(ui, close).x);
        if (ui::button(ui, id + ".cancel", close))
            action = Action::Cancel;
        tooltip(i18n.t("job.cancel"));
        // The cast cuts the fraction off: 0.459 shows as 45%.
        const std::string percent = fmt::format("{}%", static_cast<int>(status.fraction * 100.0f));
        edge.next(text_width(percent));
        ui::label(ui, id + ".percent", percent);
        edge.next(ui.px(160));
        widgets::usage_bar(ui, id + ".bar", ui.px(160), std::clamp(status.fraction, 0.0f, 1.0f),
                           theme::accent(ui.visuals().dark));
    } else if (status.tag == Tag::Loading) {
        edge.next(ui.px(16));
        ui::spinner(ui, 8, weak(ui));
        const std::string_view text = i18n.t("spell.loading");
        edge.next(text_width(text));
        ImGui::PushStyleColor(ImGuiCol_Text, weak(ui));
        ui::label(ui, id + ".loading", text);
        ImGui::PopStyleColor();
    } else if (state.installed) {
        const std::string remove = iconed(icon_trash, i18n.t("spell.remove"));
        edge.next(ui::button_size(ui, remove).x);
        if (ui::button(ui, id + ".remove", remove))
            action = Action::Remove;
        const std::string size = iconed(icon_check, files::human_size(i18n, state.installed->size));
        edge.next(text_width(size));
        ImGui::PushStyleColor(ImGuiCol_Text, success_green);
        ui::label(ui, id + ".size", size);
        ImGui::PopStyleColor();
    } else if (state.entry.source) {
        const std::string install = iconed(icon_download, i18n.t("spell.install"));
        edge.next(ui::button_size(ui, install).x);
        if (ui::button(ui, id + ".install", install))
            action = Action::Install;
        // Belongs to the install button, so it must come before the size label becomes the last
        // item.
        tooltip(i18n.t("common.needs_internet"));
        const std::string size = files::human_size(i18n, state.entry.source->size);
        edge.next(text_width(size));
        ImGui::PushStyleColor(ImGuiCol_Text, weak(ui));
        ui::label(ui, id + ".download-size", size);
        ImGui::PopStyleColor();
    } else {
        // With neither an installed copy nor a source to download from, the user's own files are
        // the one way in.
        const std::string import = iconed(icon_file_plus, i18n.t("spell.import"));
        edge.next(ui::button_size(ui, import).x);
        if (ui::button(ui, id + ".import", import))
            action = Action::Import;
    }
    return action;
}

void show(ui::Ui& ui, context::AppCtx& ctx) {
    spell::SpellCenter& centre = ctx.spell;
    const float margin = ui.px(18);
    // BeginChild reads these styles, so they are pushed before it and popped after EndChild: two
    // variables and one colour.
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, ui.px(10));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, widgets::packed(ui.visuals().panel_fill));
    // A child window cannot fit its content here: it takes the height its
    // content had in the last frame, and asks for one more frame when that changed.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // Key and storage are taken before BeginChild, in the parent window; inside the child both
    // would be the child's own. The 480 points serve until a height has been stored.
    const ImGuiID height_key = ImGui::GetID("spell.panel.height");
    const float height = storage->GetFloat(height_key, ui.px(480));
    // Scrolling is off because the stored height is meant to fit the content, and the mouse wheel
    // is left to the parent window.
    ImGui::BeginChild("spell.panel", ImVec2(0, height), true,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_AlwaysUseWindowPadding);
    widgets::section_title(ui, "spell.title", ctx.i18n.t("spell.title"));
    widgets::hint(ui, "spell.hint", ctx.i18n.t("spell.hint"));
    bool on = centre.enabled;
    if (widgets::check_box(ui, "spell.enabled", ctx.i18n.t("spell.enabled"), on) && on != centre.enabled)
        centre.set_enabled(on);
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    // A row's action may rebuild the states: draw from a copy.
    const std::vector<DictionaryState> states = centre.states;
    for (const DictionaryState& state : states) {
        const Action action = row(ui, ctx, state);
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        // Runs after the row and its separator are drawn, so a changed list of states appears from
        // the next frame on.
        switch (action) {
        case Action::Use: centre.set_language(state.entry.code); break;
        case Action::Install: centre.install(state.entry.code); break;
        case Action::Import: import_flow(ctx, ui, state.entry.code); break;
        case Action::Remove: centre.remove(state.entry.code); break;
        case Action::Cancel: centre.cancel(state.entry.code); break;
        case Action::None: break;
        }
    }
    // The cursor already stands one item spacing below the last item, and the top margin is
    // counted in it. With the cursor at 600, spacing 8 and margin 18 the height is 610.
    const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + margin;
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(2);
    // Once the content keeps its height the two values agree and no more repaints are requested
    // from here.
    if (content != height) {
        storage->SetFloat(height_key, content);
        ui.platform().request_repaint();
    }
}

} // namespace app::widgets::spell_panel

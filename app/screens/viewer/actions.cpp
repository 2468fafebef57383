/*
 * Draws the viewer's row of action buttons and turns a click into a Pick for the caller; nothing
 * is carried out here. action_widths() measures each button, labeled_actions() chooses from those
 * widths which buttons get text beside their icon, and action_bar() draws the row with that
 * choice. Measuring and drawing both take their text from action_text(), so the widths match what
 * appears. Edit and Export open a menu and yield a Pick from its rows, while the other buttons
 * yield one directly.
 */
#include "app/screens/viewer/actions.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <imgui.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/widgets/region.hpp"

namespace app::viewer {
namespace {

constexpr std::string_view caret_down = "\uE136";

struct ActionLook {
    std::string_view icon, label_key, hint_key;
};

ActionLook look_of(Action action) {
    switch (action) {
    case Action::SideBySide:
        return {"\uE546", "viewer.side_by_side", "viewer.side_by_side_hint"};
    case Action::Ocr:
        return {"\uEBB6", "viewer.action_ocr", "viewer.action_ocr_hint"};
    case Action::Edit:
        return {"\uE3B4", "viewer.action_edit", "viewer.action_edit_hint"};
    case Action::Export:
        return {"\uEAF0", "viewer.action_export", "viewer.action_export_hint"};
    case Action::Ask:
        return {"\uE6A2", "viewer.action_ask", "viewer.action_ask_hint"};
    case Action::Translate:
        // Translate shares the final return, which also gives the function a value for an
        // enumerator not listed above.
        break;
    }
    return {"\uE4A2", "viewer.action_translate", "viewer.action_translate_hint"};
}

// Decides both the caret in action_text() and the click handling in action_button(), so a new menu
// action also needs its rows in menu_of().
bool has_menu(Action action) {
    return action == Action::Edit || action == Action::Export;
}

// Both text formats go to the Ocr route without naming the format; the image rows carry theirs in
// a ConvertIntent.
const MenuItem export_items[] = {
    {"\uEB1E", "format.docx", Go{ActionRoute::Ocr, {}}},
    {"\uE23A", "format.txt", Go{ActionRoute::Ocr, {}}},
    {"\uEA24", "format.png", Go{ActionRoute::Convert, ConvertIntent{core::convert::Format::Png}}},
    {"\uEA24", "format.jpeg", Go{ActionRoute::Convert, ConvertIntent{core::convert::Format::Jpeg}}},
};

// The ToolIntent numbers do not follow the row order (rotate is 2, split is 1), so a row that
// moves must keep its number.
const MenuItem edit_items[] = {
    {"\uE036", "tools.rotate", Go{ActionRoute::Tools, ToolIntent{2}}},
    {"\uE4A6", "tools.delete", Go{ActionRoute::Tools, ToolIntent{3}}},
    {"\uE098", "tools.reorder", Go{ActionRoute::Tools, ToolIntent{4}}},
    {"\uEAE0", "tools.split", Go{ActionRoute::Tools, ToolIntent{1}}},
    {"\uEA48", "tools.watermark", Go{ActionRoute::Tools, ToolIntent{5}}},
    {"\uE958", "tools.compress", Go{ActionRoute::Tools, ToolIntent{6}}},
};

ImVec2 padding() {
    return ImGui::GetStyle().FramePadding;
}

bool menu_item(ui::Ui& ui, std::string_view icon, std::string_view label, bool enabled) {
    std::string text = fmt::format("{}  {}", icon, label);
    ui.fonts().add_text(text);
    if (!enabled)
        ImGui::BeginDisabled();
    // ImGui takes the row's id from this text, so two rows of one menu must differ in icon or
    // label. PNG and JPEG share an icon and differ by label.
    bool clicked = ImGui::Selectable(text.c_str(), false);
    if (!enabled)
        ImGui::EndDisabled();
    ui.probes().record({fmt::format("viewer-menu-{}", label), ui::Role::Button, text, widgets::item_rect(), enabled});
    return clicked && enabled;
}

std::optional<Pick> menu_of(ui::Ui& ui, const i18n::I18n& i18n, Action action, bool word_job_running) {
    std::optional<Pick> pick;
    // Any action other than Export gets the edit rows, so callers check has_menu() first.
    auto items = action == Action::Export ? export_menu_items() : edit_menu_items();
    for (const auto& item : items)
        if (menu_item(ui, item.icon, i18n.t(item.key), true))
            pick = item.pick;
    if (action == Action::Edit) {
        ImGui::Separator();
        // While a Word job runs the row stays visible but disabled, so a second job cannot be
        // picked here.
        if (menu_item(ui, "\uEB6A", i18n.t("viewer.edit_in_word"), !word_job_running))
            pick = EditInWord{};
    }
    return pick;
}

// One button of the bar; its menu opens below it.
std::optional<Pick> action_button(ui::Ui& ui, const i18n::I18n& i18n, Action action, bool labeled, bool selected,
                                  bool word_job_running) {
    std::string text = action_text(action, i18n, labeled);
    ui.fonts().add_text(text);
    std::string id = fmt::format("viewer-action-{}", static_cast<int>(action));
    // Both menus use the popup name "menu"; this id scope keeps Edit's popup apart from Export's.
    ImGui::PushID(id.c_str());
    // Counts the pushed colours so that the pop below matches: four for Translate, one for a
    // selected button, otherwise none.
    int colours = 0;
    if (action == Action::Translate) {
        auto accent = widgets::packed(ui.visuals().accent);
        ImGui::PushStyleColor(ImGuiCol_Button, accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accent);
        ImGui::PushStyleColor(ImGuiCol_ButtonActive, accent);
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        colours = 4;
    } else if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, widgets::packed(widgets::accent_at(ui, 16)));
        colours = 1;
    }
    // Width 0 lets ImGui fit the button to its text and padding, the same sum action_widths()
    // works with. The height grows past 34 scaled pixels when the frame height is larger.
    ImVec2 size(0, std::max(ui.px(34), ImGui::GetFrameHeight()));
    bool clicked = ImGui::Button(text.c_str(), size);
    ImGui::PopStyleColor(colours);
    bool hovered = ImGui::IsItemHovered();
    if (hovered && !ImGui::IsPopupOpen("menu"))
        ImGui::SetTooltip("%s", std::string(i18n.t(look_of(action).hint_key)).c_str());
    // The rectangle and active state belong to the last item drawn, so they are recorded before
    // the menu adds its own items.
    ui.probes().record({id, ui::Role::Button, text, widgets::item_rect(), true, hovered, ImGui::IsItemActive(),
                        selected});
    std::optional<Pick> pick;
    if (has_menu(action)) {
        if (clicked)
            ImGui::OpenPopup("menu");
        // Places the menu's top left corner at the button's bottom left. Position and size limits
        // must be set before BeginPopup, which discards them when the popup is closed.
        ImGui::SetNextWindowPos(ImVec2(ImGui::GetItemRectMin().x, ImGui::GetItemRectMax().y));
        ImGui::SetNextWindowSizeConstraints(ImVec2(ui.px(action == Action::Edit ? 220.0f : 200.0f), 0),
                                            ImVec2(FLT_MAX, FLT_MAX));
        if (ImGui::BeginPopup("menu")) {
            pick = menu_of(ui, i18n, action, word_job_running);
            if (pick)
                ImGui::CloseCurrentPopup();
            ImGui::EndPopup();
        }
    } else if (clicked) {
        switch (action) {
        case Action::SideBySide:
            pick = ToggleSideBySide{};
            break;
        case Action::Ocr:
            pick = Go{ActionRoute::Ocr, {}};
            break;
        case Action::Ask:
            pick = Go{ActionRoute::Ask, {}};
            break;
        // Only Translate arrives here, since Edit and Export took the menu branch.
        default:
            pick = Go{ActionRoute::TextTranslate, {}};
            break;
        }
    }
    ImGui::PopID();
    return pick;
}

} // namespace

std::string action_text(Action action, const i18n::I18n& i18n, bool labeled) {
    ActionLook look = look_of(action);
    std::string_view suffix = has_menu(action) ? caret_down : std::string_view();
    if (!labeled)
        return fmt::format("{}{}", look.icon, suffix);
    std::string text = fmt::format("{}  {} {}", look.icon, i18n.t(look.label_key), suffix);
    // Without a caret the format leaves a blank at the end, which would widen the button and push
    // its text off centre.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

std::vector<ActionWidth> action_widths(const i18n::I18n& i18n) {
    // Each width includes the padding on both sides and one gap to the next button: with padding 8
    // and spacing 6, a 50 wide text counts as 72.
    float extra = 2 * padding().x + ImGui::GetStyle().ItemSpacing.x;
    std::vector<ActionWidth> widths;
    for (Action action : all_actions) {
        auto measure = [&](bool labeled) {
            std::string text = action_text(action, i18n, labeled);
            return ImGui::CalcTextSize(text.c_str(), nullptr, false, -1.0f).x + extra;
        };
        widths.push_back({measure(false), measure(true), action});
    }
    return widths;
}

// Every button's compact width is reserved first, then labels are granted in order of importance,
// not of drawing. With six buttons of compact width 40 and full width 100, 310 available gives 240
// + 60 = 300 for Translate, and SideBySide would need 360. The loop goes on after a refusal, so a
// later label that adds only 10 still fits.
std::vector<Action> labeled_actions(float available, std::span<const ActionWidth> widths) {
    float sum = 0;
    for (const auto& width : widths)
        sum += width.compact;
    std::vector<Action> labeled;
    for (Action action : {Action::Translate, Action::SideBySide, Action::Edit, Action::Export, Action::Ocr,
                          Action::Ask}) {
        auto found = std::find_if(widths.begin(), widths.end(), [&](const auto& w) { return w.action == action; });
        if (found == widths.end())
            continue;
        float candidate = sum + found->full - found->compact;
        if (available >= candidate) {
            labeled.push_back(action);
            sum = candidate;
        }
    }
    return labeled;
}

// The span refers to a constant array that lives as long as the program, so callers may keep it.
std::span<const MenuItem> export_menu_items() {
    return export_items;
}

std::span<const MenuItem> edit_menu_items() {
    return edit_items;
}

std::optional<Pick> action_bar(ui::Ui& ui, const i18n::I18n& i18n, bool side_by_side,
                               std::span<const Action> labeled, bool word_job_running,
                               SideBySideOffer side_by_side_offer) {
    std::optional<Pick> pick;
    auto is_labeled = [&](Action action) { return std::find(labeled.begin(), labeled.end(), action) != labeled.end(); };
    if (word_job_running) {
        ui::spinner(ui, 8, widgets::packed(ui.visuals().accent));
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("viewer.word_preparing")).c_str());
        // Keeps the first button on the spinner's row.
        ImGui::SameLine();
    }
    // Left to right as they read; Translate ends the row.
    for (Action action : all_actions) {
        if (action == Action::SideBySide && side_by_side_offer == SideBySideOffer::No)
            continue;
        // Assigned only when a button yields something, so the buttons drawn afterwards do not
        // erase an earlier pick.
        if (auto chosen = action_button(ui, i18n, action, is_labeled(action),
                                        action == Action::SideBySide && side_by_side, word_job_running))
            pick = chosen;
        if (action != Action::Translate)
            ImGui::SameLine();
    }
    return pick;
}

} // namespace app::viewer

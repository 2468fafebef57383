/*
 * Draws the header's account control in one of four states, tested in order: loading, signed out,
 * waiting for the browser, signed in. Each state is placed by absolute screen coordinates, growing
 * leftwards from `right`, and reports its own left edge so the caller knows what room remains.
 * Clicks come back as a MenuAction and nothing is signed in or out here; only the popup's opening
 * and closing is handled on the spot.
 */
#include "app/widgets/account_menu.hpp"

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/avatar.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::account_menu {

using avatar::avatar;

std::optional<MenuAction> account_menu(ui::Ui& ui, const i18n::I18n& i18n, account::AccountCenter& centre, float right,
                                       float centre_y, float& left) {
    // Set first, so the loading state takes no width.
    left = right;
    if (centre.loading())
        return std::nullopt;
    const float button = ui.px(34);
    // After this branch a missing session means a login is under way. If both exist, the session
    // wins and the avatar is shown.
    if (!centre.session() && !centre.login()) {
        const std::string label = glyph(0xE428) + "  " + std::string(i18n.t("account.sign_in"));
        ui.fonts().add_text(label);
        const ImVec2 size = primary_button_size(ui, label);
        left = right - size.x;
        ImGui::SetCursorScreenPos(ImVec2(left, centre_y - size.y / 2));
        const bool clicked = primary_button(ui, "header.sign_in", label);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("account.sign_in_hint")).c_str());
        return clicked ? std::optional(MenuAction::SignIn) : std::nullopt;
    }
    if (!centre.session()) {
        // Laid out right to left: cancel button, text, spinner, with 8 points between them. At
        // 1:1, with `right` 1000 and an 80 px text, the button starts at 966, the text at 878 and
        // the spinner at 856, which becomes `left`.
        left = right - button;
        ImGui::SetCursorScreenPos(ImVec2(left, centre_y - button / 2));
        if (sized_tool_button(ui, "header.cancel_login", glyph(0xE4F6), i18n.t("account.cancel_login"), {}))
            return MenuAction::CancelLogin;
        const std::string_view waiting = i18n.t("account.waiting");
        ui.fonts().add_text(waiting);
        ImFont* font = font_at(ui, ui::Family::Proportional, 12);
        const ImVec2 text = text_size(font, waiting);
        const float text_left = left - ui.px(8) - text.x;
        draw_text(font, ImVec2(text_left, centre_y - text.y / 2), packed(ui.visuals().weak_text), waiting);
        // Text put straight on the draw list is no ImGui item. The Dummy over the same rectangle
        // gives the hover test something to refer to.
        ImGui::SetCursorScreenPos(ImVec2(text_left, centre_y - text.y / 2));
        ImGui::Dummy(text);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("account.waiting_hint")).c_str());
        ui.probes().record({"header.waiting", ui::Role::Text, std::string(waiting),
                            rect_of(ImVec2(text_left, centre_y - text.y / 2),
                                    ImVec2(text_left + text.x, centre_y + text.y / 2))});
        const float spinner = ui.px(14);
        // Six radians a second is a full turn in about 1.05 seconds; the arc spans 4.5 radians,
        // roughly 258 degrees, and the gap makes the turning visible.
        const float start = static_cast<float>(ui.seconds()) * 6.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PathArcTo(ImVec2(text_left - ui.px(8) - spinner / 2, centre_y), spinner / 2 - 1, start, start + 4.5f, 16);
        draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, ui.px(2));
        left = text_left - ui.px(8) - spinner;
        // Asks for the next frame in 50 ms, about 20 a second, so the spinner moves without any
        // input.
        ui.platform().request_repaint_after(std::chrono::milliseconds(50));
        return std::nullopt;
    }
    // A copy, so the name and email used below don't depend on the centre keeping its session.
    const core::account::Session session = *centre.session();
    const std::string name = session.display_name();
    const float size = ui.px(30);
    left = right - size;
    ImGui::SetCursorScreenPos(ImVec2(left, centre_y - size / 2));
    if (avatar(ui, "header.avatar", 30, centre.avatar_texture(), name, session.user_id))
        ImGui::OpenPopup("account.menu");
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", name.c_str());
    std::optional<MenuAction> action;
    // The pivot (1, 0) pins the popup's top right corner under the avatar's right edge. Always,
    // not just on opening, so it follows when the header moves.
    ImGui::SetNextWindowPos(ImVec2(right, centre_y + size / 2 + ui.px(6)), ImGuiCond_Always, ImVec2(1, 0));
    if (ImGui::BeginPopup("account.menu")) {
        // The popup sizes itself to its content; this item without height sets a minimum width.
        ImGui::Dummy(ImVec2(ui.px(260), 0));
        ui.fonts().add_text(name);
        ImGui::PushFont(font_at(ui, ui::Family::Strong, 14));
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopFont();
        if (!session.email.empty())
            hint(ui, "account.menu.email", session.email);
        // Writes the choice to the outer `action`, which is returned after the popup has ended.
        // The text is also the ImGui ID, so entries need different texts.
        const auto item = [&](std::string_view id, char32_t icon, std::string_view key, MenuAction chosen) {
            const std::string text = glyph(icon) + "  " + std::string(i18n.t(key));
            ui.fonts().add_text(text);
            if (ImGui::Selectable(text.c_str())) {
                action = chosen;
                ImGui::CloseCurrentPopup();
            }
            ui.probes().record({std::string(id), ui::Role::Button, text, item_rect()});
        };
        const auto separator = [&] {
            // ImGui adds ItemSpacing.y after each item, so it is subtracted here: with a spacing
            // of 4, a 2-point Dummy plus 4 gives the 6 wanted (at 1:1).
            ImGui::Dummy(ImVec2(0, ui.px(6) - ImGui::GetStyle().ItemSpacing.y));
            ImGui::Separator();
            ImGui::Dummy(ImVec2(0, ui.px(6) - ImGui::GetStyle().ItemSpacing.y));
        };
        separator();
        item("account.menu.profile", 0xE4C4, "account.profile", MenuAction::Profile);
        separator();
        item("account.menu.sign_out", 0xE42A, "account.sign_out", MenuAction::SignOut);
        item("account.menu.delete", 0xE4A6, "deletion.open", MenuAction::DeleteAccount);
        ImGui::EndPopup();
    }
    return action;
}

} // namespace app::widgets::account_menu

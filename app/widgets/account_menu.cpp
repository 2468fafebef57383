#include "app/widgets/account_menu.hpp"

#include <array>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::account_menu {
namespace {

constexpr std::array<ImU32, 8> palette = {
    IM_COL32(0x25, 0x63, 0xEB, 255), IM_COL32(0x7C, 0x3A, 0xED, 255), IM_COL32(0x08, 0x91, 0xB2, 255),
    IM_COL32(0xEA, 0x58, 0x0C, 255), IM_COL32(0x05, 0x96, 0x69, 255), IM_COL32(0xDB, 0x27, 0x77, 255),
    IM_COL32(0xCA, 0x8A, 0x04, 255), IM_COL32(0x4F, 0x46, 0xE5, 255),
};

std::string upper(char32_t c) {
    const UChar32 one = static_cast<UChar32>(c);
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, one);
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(out, 8, source, length, "", &status);
    if (U_FAILURE(status))
        return core::text::utf8::encode(std::u32string(1, c));
    std::u32string code_points;
    for (int32_t i = 0; i < n;) {
        UChar32 cp;
        U16_NEXT(out, i, n, cp);
        code_points += static_cast<char32_t>(cp);
    }
    return core::text::utf8::encode(code_points);
}

} // namespace

std::string initials(std::string_view name) {
    std::string out;
    int found = 0;
    bool in_word = false, taken = false;
    for (char32_t c : core::text::utf8::decode(name)) {
        if (core::text::utf8::is_white_space(c)) {
            in_word = false;
            continue;
        }
        if (!in_word) {
            in_word = true;
            taken = false;
        }
        if (!taken && found < 2 && u_isalnum(static_cast<UChar32>(c))) {
            out += upper(c);
            taken = true;
            ++found;
        }
    }
    return out.empty() ? "?" : out;
}

ImU32 avatar_colour(std::int64_t seed) {
    // The magnitude without negating INT64_MIN.
    const std::uint64_t magnitude = seed < 0 ? 0 - static_cast<std::uint64_t>(seed) : static_cast<std::uint64_t>(seed);
    return palette[magnitude % palette.size()];
}

bool avatar(ui::Ui& ui, std::string_view id, float points, const platform::Texture* texture, std::string_view name,
            std::int64_t seed) {
    const float size = ui.px(points);
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size, min.y + size);
    const ImVec2 centre(min.x + size / 2, min.y + size / 2);
    const bool clicked = ImGui::InvisibleButton(std::string(id).c_str(), ImVec2(size, size));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (texture) {
        draw->AddImageRounded(texture->id(), min, max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE, size / 2);
    } else {
        draw->AddCircleFilled(centre, size / 2, avatar_colour(seed), 48);
        const std::string letters = initials(name);
        ui.fonts().add_text(letters);
        ImFont* font = font_at(ui, ui::Family::Strong, points * 0.4f);
        const ImVec2 text = text_size(font, letters);
        draw_text(font, ImVec2(centre.x - text.x / 2, centre.y - text.y / 2), IM_COL32_WHITE, letters);
    }
    if (hovered) {
        draw->AddCircle(centre, size / 2 + ui.px(1), packed(theme::accent(ui.visuals().dark)), 48, ui.px(2));
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    ui.probes().record({std::string(id), ui::Role::Button, texture ? std::string("picture") : initials(name),
                        rect_of(min, max), true, hovered});
    return clicked;
}

std::optional<MenuAction> account_menu(ui::Ui& ui, const i18n::I18n& i18n, account::AccountCenter& centre, float right,
                                       float centre_y, float& left) {
    left = right;
    if (centre.loading())
        return std::nullopt;
    const float button = ui.px(34);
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
        ImGui::SetCursorScreenPos(ImVec2(text_left, centre_y - text.y / 2));
        ImGui::Dummy(text);
        if (ImGui::IsItemHovered())
            ImGui::SetTooltip("%s", std::string(i18n.t("account.waiting_hint")).c_str());
        ui.probes().record({"header.waiting", ui::Role::Text, std::string(waiting),
                            rect_of(ImVec2(text_left, centre_y - text.y / 2),
                                    ImVec2(text_left + text.x, centre_y + text.y / 2))});
        const float spinner = ui.px(14);
        const float start = static_cast<float>(ui.seconds()) * 6.0f;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->PathArcTo(ImVec2(text_left - ui.px(8) - spinner / 2, centre_y), spinner / 2 - 1, start, start + 4.5f, 16);
        draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, ui.px(2));
        left = text_left - ui.px(8) - spinner;
        ui.platform().request_repaint_after(std::chrono::milliseconds(50));
        return std::nullopt;
    }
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
    ImGui::SetNextWindowPos(ImVec2(right, centre_y + size / 2 + ui.px(6)), ImGuiCond_Always, ImVec2(1, 0));
    if (ImGui::BeginPopup("account.menu")) {
        ImGui::Dummy(ImVec2(ui.px(260), 0));
        ui.fonts().add_text(name);
        ImGui::PushFont(font_at(ui, ui::Family::Strong, 14));
        ImGui::TextUnformatted(name.c_str());
        ImGui::PopFont();
        if (!session.email.empty())
            hint(ui, "account.menu.email", session.email);
        ImGui::Separator();
        const std::string sign_out = glyph(0xE42A) + "  " + std::string(i18n.t("account.sign_out"));
        ui.fonts().add_text(sign_out);
        if (ImGui::Selectable(sign_out.c_str())) {
            action = MenuAction::SignOut;
            ImGui::CloseCurrentPopup();
        }
        ui.probes().record({"account.menu.sign_out", ui::Role::Button, sign_out, item_rect()});
        ImGui::EndPopup();
    }
    return action;
}

} // namespace app::widgets::account_menu

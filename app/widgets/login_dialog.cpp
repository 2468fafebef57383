/*
 * Draws the sign-in dialog anew each frame and reports at most one LoginAction for the caller to
 * carry out. login_window opens the modal and calls login_dialog, which stacks brand_header and
 * form_body and then lays the close button over the corner. form_body picks its fields by the
 * form's mode, and the typed texts go straight into dialog.form. Nothing here signs in or switches
 * mode: a click only becomes an action, and the result shows up on a later frame through the
 * dialog's mode, error and running state.
 */
#include "app/widgets/login_dialog.hpp"

#include <fmt/format.h>
#include <imgui_internal.h>

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::login_dialog {
namespace {

using core::auth::AuthFailure;
using login::LoginAction;
using login::LoginMode;
namespace f = form;

constexpr float dialog_width = 420;

void space(Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

// Measures the text to centre it by hand. In a region 364 wide, text 100 wide starts 132 in; text
// wider than the region starts at the left edge, because the offset is held at zero or more.
void centred_text(Ui& ui, std::string_view id, std::string_view text, ui::Family family, float points, ImU32 colour) {
    ui.fonts().add_text(text);
    ImFont* font = font_at(ui, family, points);
    const ImVec2 size = text_size(font, text);
    const float left = ImGui::GetCursorScreenPos().x;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 at(left + std::max(0.0f, (width - size.x) / 2), ImGui::GetCursorScreenPos().y);
    draw_text(font, at, colour, text);
    // draw_text is given an explicit position, so this full-width item is what moves the layout
    // down past the text.
    ImGui::Dummy(ImVec2(width, size.y));
    ui.probes().record({std::string(id), ui::Role::Text, std::string(text),
                        rect_of(at, ImVec2(at.x + size.x, at.y + size.y))});
}

void brand_header(Ui& ui, const i18n::I18n& i18n, const Look& look) {
    const float logo = ui.px(44);
    const float left = ImGui::GetCursorScreenPos().x;
    ImGui::SetCursorScreenPos(
        ImVec2(left + (ImGui::GetContentRegionAvail().x - logo) / 2, ImGui::GetCursorScreenPos().y));
    // Without a logo an empty item of the same size takes its place, so the title stays at the
    // same height.
    if (look.logo)
        ImGui::Image(*look.logo, ImVec2(logo, logo));
    else
        ImGui::Dummy(ImVec2(logo, logo));
    ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
    space(ui, 12);
    centred_text(ui, "login.title", i18n.t("login.title"), ui::Family::Strong, 24, packed(ui.visuals().strong_text));
    centred_text(ui, "login.subtitle", i18n.t("login.subtitle"), ui::Family::Proportional, 14,
                 packed(ui.visuals().weak_text));
    space(ui, 16);
}

// What field() needs for one input. The text is a reference into the form and is edited in place;
// the label and hint are only views, so a row should not outlive the call it is built for.
struct FieldRow {
    const char* id;
    std::string_view label;
    std::string& text;
    std::string_view hint;
    bool secret = false;
};

// A labelled field; true when Enter was pressed in it.
bool field(Ui& ui, login::LoginDialog& dialog, const FieldRow& row, bool take_focus, float after = 10) {
    f::field_label(ui, std::string(row.id) + ".label", row.label);
    // ImGui gives the focus to the next widget submitted, so this has to come after the label and
    // right before the input.
    if (take_focus)
        ImGui::SetKeyboardFocusHere();
    // Secret fields all point at the one dialog.reveal flag, so on the sign-up form revealing the
    // password also reveals its confirmation. A plain field passes null.
    const f::FieldResponse response =
        f::text_field(ui, row.id, {.text = row.text, .hint = row.hint, .reveal = row.secret ? &dialog.reveal : nullptr});
    if (after > 0)
        space(ui, after);
    // Losing focus alone is not enough: Tab or a click elsewhere also ends editing. Only an Enter
    // key pressed in the same frame counts.
    return response.lost_focus && (ImGui::IsKeyPressed(ImGuiKey_Enter) || ImGui::IsKeyPressed(ImGuiKey_KeyPadEnter));
}

void weak_line(Ui& ui, std::string_view id, std::string_view text) {
    ui.fonts().add_text(text);
    ImGui::PushFont(font_at(ui, ui::Family::Proportional, 12.5f));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
    // The text goes through "%s" so that a percent sign in a translation is not read as a format.
    ImGui::TextWrapped("%s", std::string(text).c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    // item_rect has to be read while the wrapped text is still the last item.
    ui.probes().record({std::string(id), ui::Role::Text, std::string(text), item_rect()});
}

// The translation key for the main button. In e-mail code mode it follows the step:
// "login.send_code" until a code was sent, then "login.verify_code". The return after the switch
// covers a value outside the enum.
std::string_view primary_key(const login::LoginForm& form) {
    switch (form.mode) {
    case LoginMode::Password:
        return "login.sign_in";
    case LoginMode::EmailCode:
        return form.code_sent ? "login.verify_code" : "login.send_code";
    case LoginMode::SignUp:
        return "login.create_account";
    }
    return "login.sign_in";
}

// Draws the form of the current mode and collects the frame's action. form.mode is only read here,
// so a click on another mode still draws the old form to its end this frame.
std::optional<LoginAction> form_body(Ui& ui, const i18n::I18n& i18n, login::LoginDialog& dialog, const Look& look) {
    std::optional<LoginAction> action;
    // The first action set in a frame wins, so the drawing order below is also the priority: a
    // mode, help or resend click beats Submit, and Submit beats the browser buttons.
    const auto set = [&action](LoginAction next) {
        if (!action)
            action = std::move(next);
    };
    login::LoginForm& form = dialog.form;
    const std::vector<std::string> modes = {std::string(i18n.t("login.mode_password")),
                                            std::string(i18n.t("login.mode_code")),
                                            std::string(i18n.t("login.mode_signup"))};
    // The segment index is cast to LoginMode and back, so the order of the labels must match the
    // order of the enum's values.
    if (auto chosen = f::segmented(ui, "login.mode", modes, static_cast<std::size_t>(form.mode)))
        set({LoginAction::Mode{static_cast<LoginMode>(*chosen)}});
    space(ui, 16);

    // Takes the focus request and clears it, so it acts for one frame only; otherwise the first
    // field would grab the keyboard back on every frame.
    const bool focus = std::exchange(dialog.focus, false);
    bool enter = false;
    switch (form.mode) {
    case LoginMode::Password:
        enter |= field(ui, dialog, {"login.email", i18n.t("account.email"), form.email, i18n.t("login.email_hint")}, focus);
        enter |= field(ui, dialog,
                       {"login.password", i18n.t("account.password"), form.password, i18n.t("login.password_hint"), true},
                       false, 6);
        if (f::small_link(ui, "login.forgot", i18n.t("login.forgot")))
            set({LoginAction::PasswordHelp{}});
        space(ui, 4);
        break;
    // The e-mail field stays visible and editable after the code was sent, but a focus request
    // then goes to the code field instead.
    case LoginMode::EmailCode:
        enter |= field(ui, dialog, {"login.email", i18n.t("account.email"), form.email, i18n.t("login.email_hint")},
                       focus && !form.code_sent);
        if (form.code_sent) {
            weak_line(ui, "login.code_sent", i18n.t("login.code_sent"));
            space(ui, 6);
            f::field_label(ui, "login.code.label", i18n.t("login.code"));
            if (focus)
                ImGui::SetKeyboardFocusHere();
            const f::FieldResponse code =
                f::text_field(ui, "login.code", {.text = form.code, .hint = "000000", .max_chars = 6, .monospace = true});
            enter |= code.lost_focus && ImGui::IsKeyPressed(ImGuiKey_Enter);
            space(ui, 6);
            // An empty wait means a new code may be requested now, so the link is shown; otherwise
            // the remaining time takes its place.
            const auto left = dialog.resend_wait(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                look.resend_interval));
            if (!left) {
                if (f::small_link(ui, "login.resend", i18n.t("login.resend")))
                    set({LoginAction::Resend{}});
            } else {
                weak_line(ui, "login.resend_in",
                          i18n.tf("login.resend_in", {{"seconds", std::to_string(resend_seconds(*left))}}));
                // Asks for another frame within half a second, so the countdown keeps moving while
                // the user does nothing.
                ui.platform().request_repaint_after(std::chrono::milliseconds(500));
            }
            space(ui, 4);
        }
        break;
    case LoginMode::SignUp: {
        // Name and surname share a row in two equal columns: a region of 364 with a gap of 10
        // gives 177 each. Each RightEdge lives only for its own block, so the full-width fields
        // below are not affected by it.
        const float gap = ui.px(10);
        const float column = (ImGui::GetContentRegionAvail().x - gap) / 2;
        const float left = ImGui::GetCursorScreenPos().x;
        const float top = ImGui::GetCursorScreenPos().y;
        float bottom = top;
        {
            RightEdge edge(left + column);
            enter |= field(ui, dialog, {"login.name", i18n.t("login.name"), form.signup.name, i18n.t("login.name_hint")},
                           focus);
            bottom = ImGui::GetCursorScreenPos().y;
        }
        ImGui::SetCursorScreenPos(ImVec2(left + column + gap, top));
        {
            RightEdge edge(left + 2 * column + gap);
            ImGui::BeginGroup();
            enter |= field(ui, dialog, {"login.surname", i18n.t("login.surname"), form.signup.surname, ""}, false);
            ImGui::EndGroup();
            // The taller column decides where the next field starts, so neither can be overlapped.
            bottom = std::max(bottom, ImGui::GetCursorScreenPos().y);
        }
        ImGui::SetCursorScreenPos(ImVec2(left, bottom));
        enter |= field(ui, dialog,
                       {"login.signup_email", i18n.t("account.email"), form.signup.email, i18n.t("login.email_hint")},
                       false);
        enter |= field(ui, dialog,
                       {"login.signup_password", i18n.t("account.password"), form.signup.password,
                        i18n.t("login.password_hint"), true},
                       false);
        enter |= field(ui, dialog, {"login.confirm", i18n.t("login.confirm"), form.signup.confirm, "", true}, false);
        break;
    }
    }
    // Enter in any of the form's fields becomes the same Submit as the main button; if both happen
    // in one frame, only one action results.
    if (enter)
        set({LoginAction::Submit{}});
    if (dialog.error) {
        f::error_text(ui, "login.error", i18n.t(failure_key(*dialog.error, form.mode)));
        space(ui, 6);
    }
    if (f::primary_wide(ui, "login.submit", i18n.t(primary_key(form)), 15, true, dialog.running()))
        set({LoginAction::Submit{}});
    space(ui, 16);
    f::divider(ui, "login.or", i18n.t("login.or"));
    space(ui, 16);
    // Each button takes half the row less 5 points, which leaves the 10 point gap between them.
    // Dividing by ui.px(1) turns the pixels back into the points that outline_button is given.
    const float half = ImGui::GetContentRegionAvail().x / 2 - ui.px(5);
    const float points = half / ui.px(1);
    if (f::outline_button(ui, "login.google", glyph(0xE292) + "  " + std::string(i18n.t("login.google")), points))
        set({LoginAction::Browser{}});
    ImGui::SameLine(0, ui.px(10));
    if (f::outline_button(ui, "login.telegram", glyph(0xE5BC) + "  " + std::string(i18n.t("login.telegram")), points))
        set({LoginAction::Browser{}});
    return action;
}

} // namespace

// Each branch is chosen at compile time by the failure's type. A type not named here falls to
// "login.failed", so adding one compiles without a text of its own.
std::string_view failure_key(const AuthFailure& failure, LoginMode mode) {
    return std::visit(
        [mode](const auto& v) -> std::string_view {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, AuthFailure::MissingFields>)
                return "login.missing_fields";
            else if constexpr (std::is_same_v<V, AuthFailure::InvalidEmail>)
                return "login.invalid_email";
            else if constexpr (std::is_same_v<V, AuthFailure::PasswordMismatch>)
                return "login.password_mismatch";
            else if constexpr (std::is_same_v<V, AuthFailure::WrongCredentials>)
                return mode == LoginMode::EmailCode ? "login.wrong_code" : "login.wrong_credentials";
            else if constexpr (std::is_same_v<V, AuthFailure::EmailTaken>)
                return "login.email_taken";
            else if constexpr (std::is_same_v<V, AuthFailure::Offline>)
                return "job.offline";
            else
                return "login.failed";
        },
        failure.value);
}

// Rounds up: 59.2 s left gives 60 and 0.1 s gives 1, so 0 is not shown while time remains.
long long resend_seconds(std::chrono::steady_clock::duration left) {
    return std::chrono::ceil<std::chrono::seconds>(left).count();
}

// The origin and width are taken before anything is drawn, because the close button is placed from
// the top corner after the form has moved the cursor. Being drawn last, its Close replaces
// whatever the form reported, even during a running attempt.
std::optional<LoginAction> login_dialog(Ui& ui, const i18n::I18n& i18n, login::LoginDialog& dialog, const Look& look) {
    std::optional<LoginAction> action;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    brand_header(ui, i18n, look);
    action = form_body(ui, i18n, dialog, look);

    // The close button over the top-right corner.
    const ImVec2 after = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + width - ui.px(34) + ui.px(14), origin.y - ui.px(14)));
    if (sized_tool_button(ui, "login.close", glyph(0xE4F6), i18n.t("common.close"), {.glyph_points = 18}))
        action = LoginAction{LoginAction::Close{}};
    // Puts the cursor back below the form; the empty item then makes ImGui count that position in
    // the window's size.
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 0));
    return action;
}

// The padding must be pushed before the modal begins, since ImGui reads it when a window opens.
// With 28 points on both sides the content is 420 - 56 = 364 wide.
std::optional<LoginAction> login_window(Ui& ui, const i18n::I18n& i18n, login::LoginDialog& dialog, const Look& look) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(28), ui.px(28)));
    ui.modals().begin(ui, "login", dialog_width - 56);
    std::optional<LoginAction> action = login_dialog(ui, i18n, dialog, look);
    const bool close = ui.modals().end(ui);
    ImGui::PopStyleVar();
    // An action from the dialog takes precedence over the modal's own close request, which is
    // dropped while an attempt runs.
    if (!action && close && !dialog.running())
        action = LoginAction{LoginAction::Close{}};
    return action;
}

} // namespace app::widgets::login_dialog

/*
 * Draws the account page from a snapshot of pointers into the account centre and reports what was
 * pressed as a ProfileAction, which show carries out only after the page is finished. Without a
 * session the page is a sign-in card; with one it stacks identity, sync error, usage, account
 * buttons and devices. Account deletion runs beside this as a dialog held in an optional: while it
 * has a value, show polls and draws it each frame, and its result decides whether it closes, leads
 * to a sign-in or finishes the deletion.
 */
#include "app/screens/profile/profile_screen.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/avatar.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::profile {
namespace {

using namespace widgets;
using core::account::Profile;
using core::account::Session;
using core::account::UsageInfo;

constexpr ImU32 alarm_red = IM_COL32(0xDC, 0x26, 0x26, 255);

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

// Only opens the card: every caller must end it with ui::end_card, on each path out of the
// function.
void open_card(ui::Ui& ui, std::string_view id) {
    const auto& v = ui.visuals();
    ui::begin_card(ui, id, {.margin = 18, .rounding = 10, .fill = packed(v.window_fill),
                            .stroke = packed(v.noninteractive.border.colour),
                            .stroke_width = v.noninteractive.border.width});
}

// A lighter blue on the dark theme and a deeper one on the light theme, so the icon stands out on
// both.
ImU32 accent(const ui::Ui& ui) {
    return ui.visuals().dark ? IM_COL32(0x60, 0x9C, 0xFA, 255) : IM_COL32(0x25, 0x63, 0xEB, 255);
}

std::string labelled(char32_t icon, std::string_view text) { return glyph(icon) + "  " + std::string(text); }

void card_title(ui::Ui& ui, std::string_view id, char32_t icon, std::string_view title) {
    ui::text_block(ui, id, labelled(icon, title), {.family = ui::Family::Strong, .points = 17});
    space(ui, 6);
}

// Picks the wording by the type of error. Cancelled and Offline have fixed translated lines, the
// next three carry their own message, which is shown as it is, and whatever remains goes to the
// caller's error_text.
std::string sync_error_line(const i18n::I18n& i18n, const jobs::JobError& error,
                            const std::function<std::string(const jobs::JobError&)>& error_text) {
    if (error.is<jobs::JobError::Cancelled>())
        return std::string(i18n.t("job.cancelled"));
    if (error.is<jobs::JobError::Offline>())
        return std::string(i18n.t("job.offline"));
    if (const auto* failed = error.as<jobs::JobError::Failed>())
        return failed->message;
    if (const auto* unavailable = error.as<jobs::JobError::Unavailable>())
        return unavailable->message;
    if (const auto* rejected = error.as<jobs::JobError::Rejected>())
        return rejected->message;
    return error_text(error);
}

// Needs a session, which profile_view checks before calling. Fields of the loaded profile win, and
// the session fills in where the profile is missing or its field is empty; a line empty in both
// places is left out.
void header(ui::Ui& ui, const i18n::I18n& i18n, const ProfileView& view) {
    const Session& session = *view.session;
    const core::account::User* user = view.profile ? &view.profile->details.user : nullptr;
    const std::string name = display_name(session, view.profile);
    const std::string email = user && !user->email.empty() ? user->email : session.email;
    const std::string phone = user && !user->phone.empty() ? user->phone : session.phone;
    open_card(ui, "profile.header");
    avatar::avatar(ui, "profile.avatar", 76, view.avatar, name, session.user_id);
    ImGui::SameLine(0, ui.px(12));
    // Keeps the lines together as one column to the right of the avatar; without the group, the
    // second line would start below it.
    ImGui::BeginGroup();
    ui::text_block(ui, "profile.name", name, {.family = ui::Family::Strong, .points = 24});
    const ImU32 weak = packed(ui.visuals().weak_text);
    if (!email.empty())
        ui::text_block(ui, "profile.email", labelled(0xE218, email), {.colour = weak});
    if (!phone.empty())
        ui::text_block(ui, "profile.phone", labelled(0xE3B8, phone), {.colour = weak});
    if (!session.role.empty())
        hint(ui, "profile.role", i18n.tf("account.role", {{"role", session.role}}));
    ImGui::EndGroup();
    ui::end_card(ui);
}


// Lays each row out by hand in a cell 34 points high: label, bar, value. With a scale of 1, a row
// 600 wide, a short label and a value 60 wide, the bar gets 600 - 180 - 60 - 24 = 336 and the
// value starts at 180 + 336 + 12 = 528, leaving 12 free at the right.
void usage(ui::Ui& ui, const i18n::I18n& i18n, const core::account::Usage& usage) {
    open_card(ui, "profile.usage");
    card_title(ui, "profile.usage.title", 0xE150, i18n.t("account.usage"));
    ImFont* value_font = font_at(ui, ui::Family::Proportional, ui::text_size::small);
    for (const auto& [kind, info] : usage.usage) {
        const std::string id = "profile.usage." + kind;
        const std::optional<std::string> key = usage_key(kind);
        // A kind without a translation still gets its row, under its raw name.
        const std::string label = key ? std::string(i18n.t(*key)) : kind;
        const ImVec2 row = ImGui::GetCursorScreenPos();
        const float row_width = ImGui::GetContentRegionAvail().x;
        const float cell = ui.px(34);
        ui.fonts().add_text(label);
        const ImVec2 label_size = ImGui::CalcTextSize(label.c_str());
        draw_text(ImGui::GetFont(), ImVec2(row.x, row.y + (cell - label_size.y) / 2), ImGui::GetColorU32(ImGuiCol_Text),
                  label);
        ui.probes().record({id + ".label", ui::Role::Text, label, rect_of(row, ImVec2(row.x + ui.px(180), row.y + cell))});
        // Labels share a column of 180 points so that the bars line up. A wider label pushes its
        // own bar along: one of 200 takes 208.
        const float label_width = std::max(ui.px(180), label_size.x + ui.px(8));

        const std::string value = usage_text(i18n, info);
        ui.fonts().add_text(value);
        const ImVec2 value_size = text_size(value_font, value);
        // A negative limit means unlimited. The bar then stays empty and keeps the accent colour,
        // and fraction() is not asked about a limit that is no real amount. Red appears from a
        // fraction of 1 upwards, when the limit is reached.
        const bool unlimited = info.limit < 0;
        const float fraction = unlimited ? 0.0f : info.fraction();
        const ui::Premultiplied colour = !unlimited && fraction >= 1.0f ? ui::Premultiplied{220, 38, 38, 255}
                                                                         : theme::accent(ui.visuals().dark);
        // In a narrow window the difference can fall to zero or below, so the bar keeps at least
        // 12 points.
        const float bar = std::max(ui.px(12), row_width - label_width - value_size.x - ui.px(24));
        ImGui::SetCursorScreenPos(ImVec2(row.x + label_width, row.y + (cell - ui.px(8)) / 2));
        usage_bar(ui, id + ".bar", bar, fraction, colour);
        const ImVec2 value_at(row.x + label_width + bar + ui.px(12), row.y + (cell - value_size.y) / 2);
        draw_text(value_font, value_at, packed(ui.visuals().weak_text), value);
        ui.probes().record({id + ".value", ui::Role::Text, value,
                            rect_of(value_at, ImVec2(value_at.x + value_size.x, value_at.y + value_size.y))});
        // Moving the cursor alone does not extend the card's content in ImGui; the empty item
        // submitted at the new position makes the card count the full row.
        ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + cell));
        ImGui::Dummy(ImVec2(0, 0));
    }
    ui::end_card(ui);
}

// Stands in for a card while data loads. The bars are shares of the width: 400 gives 200, 320 and
// 140. Drawing into the draw list takes up no space, so a Dummy of the same size moves the cursor
// on.
void placeholder(ui::Ui& ui, std::string_view id) {
    open_card(ui, id);
    const float width = ImGui::GetContentRegionAvail().x;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 fill = packed(ui.visuals().inactive.weak_fill);
    for (const auto& [share, height] : {std::pair{0.5f, 18.0f}, std::pair{0.8f, 14.0f}, std::pair{0.35f, 14.0f}}) {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        draw->AddRectFilled(at, ImVec2(at.x + share * width, at.y + ui.px(height)), fill, ui.px(8));
        ImGui::Dummy(ImVec2(share * width, ui.px(height)));
    }
    ui::end_card(ui);
}

// Shows either the sign-in button or, while a login is under way, a spinner with a way to cancel.
// It only reports the choice; starting or cancelling the login is left to show.
std::optional<ProfileAction> signed_out(ui::Ui& ui, const i18n::I18n& i18n, bool waiting) {
    std::optional<ProfileAction> action;
    space(ui, 24);
    open_card(ui, "profile.signed_out");
    const float width = ImGui::GetContentRegionAvail().x;
    // Takes the spec by value, so each call states just its font and colour and the shared width
    // and alignment are filled in here.
    const auto centred = [&](std::string_view id, std::string_view text, ui::TextBlockSpec spec) {
        spec.width = width;
        spec.align = ui::TextAlign::Centre;
        ui::text_block(ui, id, text, spec);
    };
    centred("profile.signed_out.icon", glyph(0xE4C4), {.points = 62.4f, .colour = accent(ui)});
    centred("profile.signed_out.title", i18n.t("account.signed_out_title"), {.family = ui::Family::Strong, .points = 20});
    centred("profile.signed_out.hint", i18n.t("account.signed_out_hint"), {.colour = packed(ui.visuals().weak_text)});
    space(ui, 12);
    const float left = ImGui::GetCursorScreenPos().x;
    if (!waiting) {
        const std::string label = labelled(0xE428, i18n.t("account.sign_in"));
        // Half of the spare width goes to the left: a button 120 wide in a card of 400 starts at
        // 140.
        ImGui::SetCursorScreenPos(ImVec2(left + (width - primary_button_size(ui, label).x) / 2, ImGui::GetCursorScreenPos().y));
        if (primary_button(ui, "profile.sign_in", label))
            action = ProfileAction::SignIn;
    } else {
        const std::string_view hint_text = i18n.t("account.waiting_hint");
        ui.fonts().add_text(hint_text);
        // Spinner, gap and text are measured together so that they can be centred as one row. The
        // end pointer is passed because a string_view need not be null-terminated. The max below
        // keeps a row wider than the card from starting left of its edge.
        const float row = ui.px(20) + ui.px(8) + ImGui::CalcTextSize(hint_text.data(), hint_text.data() + hint_text.size()).x;
        ImGui::SetCursorScreenPos(ImVec2(left + std::max(0.0f, (width - row) / 2), ImGui::GetCursorScreenPos().y));
        ui::spinner(ui, 10, ImGui::GetColorU32(ImGuiCol_Text));
        ImGui::SameLine(0, ui.px(8));
        ui::label(ui, "profile.waiting", hint_text);
        const std::string_view cancel = i18n.t("account.cancel_login");
        ImGui::SetCursorScreenPos(
            ImVec2(left + (width - ui::button_size(ui, cancel).x) / 2, ImGui::GetCursorScreenPos().y));
        if (ui::button(ui, "profile.cancel_login", cancel))
            action = ProfileAction::CancelSignIn;
    }
    ui::end_card(ui);
    return action;
}

// The colour is popped before returning, so it reaches this button and nothing drawn after it.
bool red_text_button(ui::Ui& ui, std::string_view id, std::string_view text) {
    ImGui::PushStyleColor(ImGuiCol_Text, alarm_red);
    const bool clicked = ui::button(ui, id, text);
    ImGui::PopStyleColor();
    return clicked;
}

} // namespace

// Uses the same rule as the bar: a negative limit is worded as unlimited and its number is not
// shown. Otherwise 3 used with a limit of 10 fills in both values.
std::string usage_text(const i18n::I18n& i18n, const UsageInfo& info) {
    const std::string used = fmt::format("{}", info.used);
    if (info.limit < 0)
        return i18n.tf("account.usage_unlimited", {{"used", used}});
    return i18n.tf("account.usage_of", {{"used", used}, {"limit", fmt::format("{}", info.limit)}});
}

// Only listed kinds have a translation key: "referat" gives "account.usage_referat", and any other
// name gives nothing, so that the caller can fall back to the raw name.
std::optional<std::string> usage_key(std::string_view kind) {
    for (std::string_view known : {"slide", "referat", "dissertation", "business_plan"})
        if (kind == known)
            return "account.usage_" + std::string(kind);
    return std::nullopt;
}

// Trimming removes the joining space when one part is missing, so " B" becomes "B". With both
// parts empty only the space remains, the result is empty, and the session's name is used, as it
// is when no profile is loaded.
std::string display_name(const Session& session, const Profile* profile) {
    if (profile) {
        const core::account::User& user = profile->details.user;
        const std::string joined = user.name + " " + user.surname;
        std::string name(core::text::utf8::trim_white_space(joined));
        if (!name.empty())
            return name;
    }
    return session.display_name();
}

// Draws from the view alone and changes no state itself. The result holds one action at most, and
// a later button would overwrite an earlier one.
std::optional<ProfileAction> profile_view(ui::Ui& ui, const i18n::I18n& i18n, const ProfileView& view,
                                          const std::function<std::string(const jobs::JobError&)>& error_text) {
    if (!view.session)
        return signed_out(ui, i18n, view.waiting);
    std::optional<ProfileAction> action;
    header(ui, i18n, view);
    space(ui, 12);
    // The error card does not replace the rest: a profile that was already loaded stays visible
    // below it.
    if (view.sync_error) {
        open_card(ui, "profile.error");
        ui::text_block(ui, "profile.error.title", i18n.t("account.load_failed"), {.colour = alarm_red});
        hint(ui, "profile.error.line", sync_error_line(i18n, *view.sync_error, error_text));
        if (ui::button(ui, "profile.retry", labelled(0xE036, i18n.t("common.retry"))))
            action = ProfileAction::Refresh;
        ui::end_card(ui);
        space(ui, 12);
    }
    // Placeholders appear only on a first load, with no profile yet and a sync running. A repeated
    // sync keeps showing the known figures, and a profile without usage entries shows neither
    // card.
    if (view.profile && !view.profile->usage.usage.empty()) {
        usage(ui, i18n, view.profile->usage);
        space(ui, 12);
    } else if (!view.profile && view.syncing) {
        for (std::string_view id : {"profile.placeholder.0", "profile.placeholder.1"}) {
            placeholder(ui, id);
            space(ui, 12);
        }
    }
    space(ui, 24);
    if (red_text_button(ui, "profile.sign_out", labelled(0xE42A, i18n.t("account.sign_out"))))
        action = ProfileAction::SignOut;
    ImGui::SameLine();
    if (red_text_button(ui, "profile.delete", labelled(0xE4A6, i18n.t("deletion.open"))))
        action = ProfileAction::DeleteAccount;
    return action;
}

// Lets another part of the program open the deletion dialog; other intents are ignored. emplace
// replaces a dialog that is already open with a fresh one.
void ProfileScreen::apply_intent(const context::Intent& intent) {
    if (std::holds_alternative<context::Intent::DeleteAccount>(intent.value))
        deletion.emplace();
}

void ProfileScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    account::AccountCenter& centre = ctx.account;
    // Loads the device list once per sign-in instead of once per frame. A frame without a session
    // clears the flag, so the next sign-in loads the list again.
    if (!centre.session()) {
        devices_requested = false;
    } else if (!devices_requested) {
        devices_requested = true;
        ctx.load_devices();
    }
    const platform::Texture* avatar = centre.avatar_texture();
    const auto error_text = [&ctx](const jobs::JobError& error) { return ctx.error_text(error); };
    std::optional<devices::DeviceAction> device_action;
    const std::optional<ProfileAction> action = page::page(ui, [&](ui::Ui& inner) {
        // The view points into the centre's own data, so it is rebuilt each frame and used only
        // inside this callback. Signing out or syncing while it is in use could pull that data
        // away, which is why the actions wait until the page has returned.
        const ProfileView view{centre.session() ? &*centre.session() : nullptr,
                               centre.profile() ? &*centre.profile() : nullptr,
                               avatar,
                               centre.sync_error() ? &*centre.sync_error() : nullptr,
                               centre.syncing(),
                               centre.login().has_value()};
        std::optional<ProfileAction> chosen = profile_view(inner, ctx.i18n, view, error_text);
        if (view.session) {
            space(inner, 12);
            open_card(inner, "profile.devices");
            card_title(inner, "profile.devices.title", 0xEBA4, ctx.i18n.t("devices.title"));
            device_action = devices::device_list(inner, ctx.i18n, ctx.membership.devices, ctx.membership.busy());
            ui::end_card(inner);
        }
        return chosen;
    });
    // Handled after drawing for the same reason, as removing or reloading may change the list
    // being drawn. Any device action other than a removal reloads the list.
    if (device_action) {
        if (auto* remove = std::get_if<devices::DeviceAction::Remove>(&device_action->value))
            ctx.remove_device(remove->device_id);
        else
            ctx.load_devices();
    }
    if (action) {
        switch (*action) {
        case ProfileAction::SignIn: ctx.sign_in(); break;
        case ProfileAction::CancelSignIn: centre.cancel_login(); break;
        case ProfileAction::SignOut: ctx.sign_out(); break;
        case ProfileAction::Refresh: centre.sync(ctx.jobs, ctx.settings.account); break;
        case ProfileAction::DeleteAccount: deletion.emplace(); break;
        }
    }
    // Comes after the switch, so a dialog opened by this frame's press already appears in this
    // frame.
    if (deletion)
        show_deletion(ui, ctx);
}

// Needs deletion to hold a value. A result from poll means the dialog has ended its work, so the
// window is drawn only while there is none, and both sources feed the same result handling below.
void ProfileScreen::show_deletion(ui::Ui& ui, context::AppCtx& ctx) {
    using widgets::account_deletion::DeletionDialogResult;
    using widgets::account_deletion::DeletionPress;
    std::optional<DeletionDialogResult> result =
        deletion->poll(ctx.account, [&ctx](const jobs::JobError& error) { return ctx.error_text(error); });
    if (!result) {
        const std::string page = core::account::locale_url(ctx.settings.account.deletion_page, ctx.locale_code());
        bool close = false;
        // A window can end by a button, returned as a press, or through the close flag, and Cancel
        // and the flag are treated alike. Starting the deletion or opening the page leaves result
        // empty, so the dialog stays and is polled again in the next frame.
        const std::optional<DeletionPress> press = deletion->window(ui, ctx.i18n, page, close);
        if (press == DeletionPress::Delete)
            deletion->start(ctx.account, ctx.jobs, ctx.settings.account);
        else if (press == DeletionPress::OpenPage)
            ctx.open_deletion_page();
        else if (press == DeletionPress::SignInAgain)
            result = DeletionDialogResult::SignInAgain;
        else if (press == DeletionPress::Cancel || close)
            result = DeletionDialogResult::Close;
    }
    if (result == DeletionDialogResult::Close) {
        deletion.reset();
    } else if (result == DeletionDialogResult::SignInAgain) {
        ctx.sign_in();
    } else if (result == DeletionDialogResult::Deleted) {
        // The dialog is dropped and the devices flag cleared before the context finishes the
        // deletion, so nothing of the deleted account's dialog or device request carries over to
        // the next sign-in.
        deletion.reset();
        devices_requested = false;
        ctx.finish_account_deletion();
    }
}

} // namespace app::screens::profile

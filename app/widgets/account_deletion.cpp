/*
 * Runs the deletion dialog as a form drawn anew each frame around one background job. draw()
 * reports the pressed button and starts nothing itself; start() launches the request with the
 * typed password, and poll() collects the finished job. Anything but a completed deletion is left
 * in the outcome or error field, which the next draw() reads to choose the message, the wording of
 * the red button and the extra sign-in button. While the job runs, draw() disables Delete and
 * Cancel, and window() holds back a close request.
 */
#include "app/widgets/account_deletion.hpp"

#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/modal.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::account_deletion {
namespace {

constexpr ImU32 alarm_red = IM_COL32(220, 38, 38, 255);
constexpr float dialog_width = 520; // points

// White strong text on alarm red, at least 120 × 36 pt.
bool danger_button(ui::Ui& ui, std::string_view id, std::string_view text, bool enabled) {
    ui.fonts().add_text(text);
    // ImGui shows the part before "##" but hashes the whole label, so two buttons with equal text
    // stay apart by their id.
    const std::string label = std::string(text) + "##" + std::string(id);
    ImGui::PushFont(font_at(ui, ui::Family::Strong, 15));
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32_WHITE);
    // One red for all three states, so the button keeps its colour under the pointer. These three
    // pushes and the text colour make up the four that are popped below.
    for (ImGuiCol col : {ImGuiCol_Button, ImGuiCol_ButtonHovered, ImGuiCol_ButtonActive})
        ImGui::PushStyleColor(col, alarm_red);
    if (!enabled)
        ImGui::BeginDisabled();
    // Measured while the strong font is pushed; before PushFont the size would belong to another
    // font. With 8 px side padding and ui.px at 1:1, a 150 px text gives 150 + 16 + 16 = 182 px,
    // and a 60 px text gets the minimum of 120.
    const ImVec2 text_extent = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const ImVec2 padding = ImGui::GetStyle().FramePadding;
    const ImVec2 size(std::max(ui.px(120), text_extent.x + 2 * padding.x + ui.px(16)),
                      std::max(ui.px(36), text_extent.y + 2 * padding.y));
    const bool clicked = ImGui::Button(label.c_str(), size);
    if (!enabled)
        ImGui::EndDisabled();
    ImGui::PopStyleColor(4);
    ImGui::PopFont();
    // Hover is asked with AllowWhenDisabled, since ImGui otherwise reports a disabled button as
    // not hovered.
    ui.probes().record({std::string(id), ui::Role::Button, std::string(text), item_rect(), enabled,
                        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)});
    return clicked && enabled;
}

} // namespace

std::optional<std::string_view> outcome_key(DeletionOutcome outcome) {
    switch (outcome) {
    case DeletionOutcome::Deleted: return std::nullopt;
    case DeletionOutcome::WrongPassword: return "deletion.wrong_password";
    case DeletionOutcome::ReauthRequired: return "deletion.reauth_required";
    case DeletionOutcome::Admin: return "deletion.admin";
    case DeletionOutcome::SignInAgain: return "deletion.session_expired";
    case DeletionOutcome::Unavailable: return "deletion.unavailable";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn about a new outcome without a case.
    return std::nullopt;
}

void AccountDeletion::start(const account::AccountCenter& centre, const jobs::JobRunner& runner,
                            const core::config::AccountSettings& account) {
    // Cleared before the running check, so even a call that starts nothing removes the old
    // message.
    outcome.reset();
    error.reset();
    if (task.running())
        return;
    // The job gets its own copy of the password, so editing or clearing the field later doesn't
    // touch a request under way. The time is read when the job runs, not when it is queued.
    task.start(centre.spawn_authorized<DeletionOutcome>(
        runner, account, [typed = password](const core::account::AccountClient& client, core::account::Session& session) {
            return client.delete_account(session, typed, core::account::unix_now());
        }));
}

std::optional<DeletionDialogResult>
AccountDeletion::poll(account::AccountCenter& centre, const std::function<std::string(const jobs::JobError&)>& error_text) {
    // Three layers: an empty optional means nothing has finished, a false Outcome is a job error,
    // and the value inside is the service's answer.
    std::optional<jobs::Outcome<DeletionOutcome>> done = task.poll_current(centre);
    if (!done)
        return std::nullopt;
    if (!*done) {
        error = error_text(done->error());
        return std::nullopt;
    }
    // The password is wiped once it is used up or known to be wrong. The other outcomes keep it,
    // so a retry after Unavailable can send it again without retyping.
    switch (**done) {
    case DeletionOutcome::Deleted:
        password.clear();
        return DeletionDialogResult::Deleted;
    case DeletionOutcome::WrongPassword:
        password.clear();
        break;
    case DeletionOutcome::ReauthRequired:
    case DeletionOutcome::Admin:
    case DeletionOutcome::SignInAgain:
    case DeletionOutcome::Unavailable: break;
    }
    outcome = **done;
    return std::nullopt;
}

void list(ui::Ui& ui, const i18n::I18n& i18n, std::string_view title_key, std::initializer_list<std::string_view> keys) {
    ui::text_block(ui, std::string(title_key), i18n.t(title_key), {.family = ui::Family::Strong});
    // Pushed after the title, so the tighter spacing is for the rows. Each catalog key is also its
    // row's widget id, so a key should appear once.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ui.px(4)));
    for (std::string_view key : keys)
        ui::text_block(ui, std::string(key), "\u2022 " + std::string(i18n.t(key)));
    ImGui::PopStyleVar();
}

std::optional<DeletionPress> AccountDeletion::draw(ui::Ui& ui, const i18n::I18n& i18n, std::string_view page) {
    std::optional<DeletionPress> press;
    const bool running = busy();
    const std::string title = glyph(0xE4E0) + "  " + std::string(i18n.t("deletion.title"));
    ui::text_block(ui, "deletion.title", title, {.family = ui::Family::Strong, .points = 20, .colour = alarm_red});
    hint(ui, "deletion.intro", i18n.t("deletion.intro"));
    ImGui::Dummy(ImVec2(0, ui.px(12)));

    // The height limit is half the viewport, 400 px in an 800 px window, which leaves room for the
    // form and buttons below.
    ui::begin_bounded_child(ui, "deletion.lists", ImVec2(ui.px(dialog_width), ImGui::GetMainViewport()->Size.y / 2));
    list(ui, i18n, "deletion.deleted_title",
         {"deletion.deleted_access", "deletion.deleted_profile", "deletion.deleted_translations",
          "deletion.deleted_documents", "deletion.deleted_bot"});
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    list(ui, i18n, "deletion.kept_title", {"deletion.kept_counters"});
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    hint(ui, "deletion.local", i18n.t("deletion.local"));
    ui::end_bounded_child();

    if (form::small_link(ui, "deletion.more", std::string(i18n.t("deletion.more")) + " " + std::string(page)))
        press = DeletionPress::OpenPage;
    ImGui::Dummy(ImVec2(0, ui.px(12)));
    check_box(ui, "deletion.confirm", i18n.t("deletion.confirm"), confirm);
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    form::text_field(ui, "deletion.password",
                     {.text = password, .hint = i18n.t("deletion.password_hint"), .reveal = &show_password});
    if (outcome)
        if (std::optional<std::string_view> key = outcome_key(*outcome))
            form::error_text(ui, "deletion.outcome", i18n.t(*key));
    if (error)
        form::error_text(ui, "deletion.error", *error);
    ImGui::Dummy(ImVec2(0, ui.px(12)));

    // An empty optional compares unequal to any outcome, so no separate check is needed before the
    // first attempt.
    const bool retry = outcome == DeletionOutcome::Unavailable;
    const std::string primary = glyph(0xE4A6) + "  " + std::string(i18n.t(retry ? "deletion.retry" : "deletion.delete"));
    const float row_top = ImGui::GetCursorPosY();
    if (danger_button(ui, "deletion.delete", primary, confirm && !running))
        press = DeletionPress::Delete;
    // Read straight after the red button, while it is still ImGui's last item. With row_top it
    // lets lower items be centred: an 18 px spinner in a 36 px row starts 9 px down.
    const float row_height = ImGui::GetItemRectSize().y;
    if (running) {
        ImGui::SameLine();
        const float radius = 9;
        ImGui::SetCursorPosY(row_top + (row_height - ui.px(2 * radius)) / 2);
        ui::spinner(ui, radius, ImGui::GetColorU32(ImGuiCol_Text));
        ui.probes().record({"deletion.spinner", ui::Role::Text, "", item_rect()});
    }
    const auto centred_button = [&](std::string_view id, std::string_view text, ui::Enabled enabled) {
        // SameLine sets the cursor's height itself, so the centring has to follow it.
        ImGui::SameLine();
        const ImVec2 size = ui::button_size(ui, text);
        ImGui::SetCursorPosY(row_top + (row_height - size.y) / 2);
        return ui::button(ui, id, text, enabled);
    };
    // The outcome is tested first, and && then skips the call, so the button is drawn only when
    // signing in again can help.
    if ((outcome == DeletionOutcome::ReauthRequired || outcome == DeletionOutcome::SignInAgain) &&
        centred_button("deletion.sign_in_again", i18n.t("deletion.sign_in_again"), ui::Enabled::Yes))
        press = DeletionPress::SignInAgain;
    if (centred_button("deletion.cancel", i18n.t("common.cancel"), running ? ui::Enabled::No : ui::Enabled::Yes))
        press = DeletionPress::Cancel;
    return press;
}

std::optional<DeletionPress> AccountDeletion::window(ui::Ui& ui, const i18n::I18n& i18n, std::string_view page,
                                                     bool& close) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(ui.px(24), ui.px(24)));
    ui.modals().begin(ui, "deletion", dialog_width);
    std::optional<DeletionPress> press = draw(ui, i18n, page);
    // end() stands first because && would skip it while busy, leaving the modal begun but not
    // ended. `close` is written on each call, false included.
    close = ui.modals().end(ui) && !busy();
    ImGui::PopStyleVar();
    return press;
}

} // namespace app::widgets::account_deletion

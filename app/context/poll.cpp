// The per-frame drain of every background centre, in the order screens rely
// on: an opened path is routed first, account results land before anything
// reads the session, and the download pump runs last so that downloads
// queued in this frame start at once.
#include <fmt/format.h>

#include "app/context/app_ctx.hpp"
#include "app/system/system.hpp"
#include "core/release/required_update.hpp"
#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/variant/overloaded.hpp"

namespace app::context {

using jobs::JobError;

// Trims and lowercases the text before comparing, so " SideBar " still gives Sidebar. Empty text
// and words other than the two known ones give None rather than an error.
AdMode ad_mode_of(std::string_view text) {
    const std::string mode = core::text::ascii_lower(core::text::utf8::trim_white_space(text));
    if (mode == "sidebar")
        return AdMode::Sidebar;
    if (mode == "interstitial")
        return AdMode::Interstitial;
    return AdMode::None;
}

// Returns a copy of the session's token, or nullopt while account holds no session. The session is
// looked up on each call, so callers need no token of their own that could go stale.
std::optional<std::string> AppCtx::token() const {
    if (const auto& session = account.session())
        return session->token;
    return std::nullopt;
}

std::string_view AppCtx::locale_code() const { return i18n::locale_code(i18n.locale); }

// Turns one account event into its effects on the context. std::visit needs a handler for each
// alternative, so a new kind of event does not compile until it is handled here.
void AppCtx::account_event(const account::AccountEvent& event) {
    std::visit(core::Overloaded{
                   [&](const account::AccountEvent::SignedIn&) { signed_in(); },
                   [&](const account::AccountEvent::BrowserSignInCancelled&) { notify(ToastKind::Info, "account.denied"); },
                   [&](const account::AccountEvent::SignInFailed& failed) {
                       // A cancelled sign-in ends without a toast. Other failures push one
                       // directly instead of through notify, because the text is put together here
                       // from the translated label, a colon and the error's own words.
                       if (!failed.error.is<JobError::Cancelled>())
                           toasts.push(ToastKind::Error,
                                       fmt::format("{}: {}", i18n.t("account.login_failed"), error_text(failed.error)));
                   },
                   [&](const account::AccountEvent::SessionEnded&) {
                       // The membership state belongs to the session that just ended, so it is
                       // dropped before the user is told.
                       membership.reset();
                       notify(ToastKind::Info, "account.session_ended");
                   },
               },
               event.value);
}

// The steps share settings and ui, and save them only where something changed, not on every frame.
// Requests in the later steps call token() at that point, after steps 2 and 3 have handled their
// account results, so moving those steps down would send requests with the earlier session's
// state.
void AppCtx::poll_background() {
    // 1. One opened path per frame; the inbox asks for another frame when more wait.
    if (std::optional<std::filesystem::path> path = inbox.next())
        open_document(*path);

    // 2. Account results.
    if (std::optional<account::AccountEvent> event = account.poll(jobs, settings.account))
        account_event(*event);

    // 3. A finished in-app sign-in.
    if (std::optional<core::account::Session> session = login.poll()) {
        // The session goes into account first, and only then does signed_in() run, the same
        // follow-up that a SignedIn event gets. The other way round, the follow-up would run
        // before account was given the new session.
        account.signed_in(std::move(*session));
        signed_in();
    }

    // The device list and removals; a removal fetches the list again.
    for (membership::MembershipEvent& event : membership.poll(account)) {
        // Only Failed is told apart here. Every other kind of event, including one added later,
        // leads to load_devices().
        if (auto* failed = std::get_if<membership::MembershipEvent::Failed>(&event.value))
            report(failed->error);
        else
            load_devices();
    }

    // 4. Heartbeat.
    poll_heartbeat();

    // 5. Notifications.
    if (notifications.due(settings.notifications, clock().now()))
        notifications.fetch(jobs, settings.account, settings.notifications,
                            notifications::FetchRequest{device.device_id, RAVILO_VERSION, device.os,
                                                        std::string(locale_code()), token()});
    // Read before poll is handed ui.notifications, so that to_announce compares the fresh
    // notifications with the mark as it stood before this batch, even if poll moves it.
    const std::int64_t seen_before = ui.notifications.last_seen;
    std::vector<core::notifications::RovidizNotification> fresh = notifications.poll(ui.notifications);
    for (const core::notifications::RovidizNotification& notification : notifications::to_announce(fresh, seen_before))
        system::notify(i18n.t("app.title"), notification.title, notification.body);
    if (!fresh.empty())
        persist_ui();

    // 6. Crash reports.
    crash.note_state(locale_code(), settings.offline.enabled);
    crash.poll(jobs, settings.account, settings, token());

    // 7. Ads.
    for (ads::ReportResult& result : ads.take_reports()) {
        // The continue is needed: a result holds either an error or an outcome, and std::get below
        // would throw on one that holds an error.
        if (const auto* error = std::get_if<JobError>(&result)) {
            report(*error);
            continue;
        }
        // A duplicate report gets the same thanks as a new one, since to the user both mean that
        // the report has arrived.
        switch (std::get<core::orsival::AdReportOutcome>(result)) {
        case core::orsival::AdReportOutcome::Reported:
        case core::orsival::AdReportOutcome::Duplicate:
            notify(ToastKind::Success, "ads.report_thanks");
            break;
        case core::orsival::AdReportOutcome::TryLater:
            notify(ToastKind::Info, "ads.report_try_later");
            break;
        case core::orsival::AdReportOutcome::Expired:
            notify(ToastKind::Info, "ads.report_expired");
            break;
        }
    }
    // The mode is looked at in every frame, so once it becomes None the ads are cleared in the
    // next pass and are no longer polled.
    if (ad_mode() == AdMode::None)
        ads.clear();
    else
        ads.poll(jobs, settings.account, settings.ads, focused, ui.ads.hidden);

    // 8. The installed model's languages, kept for the next run.
    if (std::vector<std::string> languages = fresh_model_languages();
        !languages.empty() && languages != ui.model_languages) {
        // Reached only with a non-empty list that differs from the stored one. An empty answer
        // therefore keeps the languages already known, and an unchanged list causes no save.
        ui.model_languages = std::move(languages);
        persist_ui();
    }

    // 9. The first offline model check of this run.
    if (!offline_models.status && !offline_models.remote && !offline_check_started && model_key &&
        !offline_models.checking()) {
        // Set before the check starts and not cleared here, so this step asks once at most.
        // Without it, a check that failed and left both status and remote empty would be started
        // again frame after frame.
        offline_check_started = true;
        offline_models.check(kit(), jobs);
    }

    // 10. Spelling.
    for (spelling::SpellEvent& event : spell.poll()) {
        std::visit(core::Overloaded{
                       [&](const spelling::SpellEvent::Installed&) { notify(ToastKind::Success, "spell.installed"); },
                       [&](const spelling::SpellEvent::Imported&) { notify(ToastKind::Success, "spell.imported"); },
                       [&](const spelling::SpellEvent::Removed&) { notify(ToastKind::Success, "spell.removed"); },
                       [&](const spelling::SpellEvent::Failed& failed) { report(failed.error); },
                   },
                   event.value);
    }
    // The exchange reads and clears the flag in one step, so one change is saved once. It comes
    // after the event loop, so a change made while the events were polled is saved in the same
    // frame.
    if (std::exchange(spell.settings_changed, false)) {
        settings.spelling.language = spell.language;
        settings.spelling.enabled = spell.enabled;
        persist_settings();
    }

    // 11. Offline model events.
    for (offline_models::ModelEvent& event : offline_models.poll()) {
        using offline_models::ModelEvent;
        std::visit(core::Overloaded{
                       [&](const ModelEvent::Installed& installed) {
                           // The refresh comes first because the test of status below should see
                           // the model just installed.
                           offline_models.refresh(kit());
                           offline_models.model_dialog = false;
                           // The exchange stands first in the condition so that the wish is used
                           // up by this install even when status is empty or offline mode is
                           // already on. Placed later, short-circuiting could leave it set for
                           // some other install.
                           if (std::exchange(offline_models.enable_on_install, false) && offline_models.status &&
                               !settings.offline.enabled) {
                               settings.offline.enabled = true;
                               persist_settings();
                           }
                           const bool language =
                               std::holds_alternative<offline_models::ModelTask::Language>(installed.task.value);
                           notify(ToastKind::Success, language ? "offline_model.language_added" : "offline_model.ready");
                       },
                       [&](const ModelEvent::Failed& failed) {
                           offline_models.refresh(kit());
                           // With the dialog still open the user can retry, and a successful retry
                           // should still turn offline mode on, so the wish is kept. With the
                           // dialog closed it is dropped, or a later unrelated install would
                           // switch the mode on.
                           if (!offline_models.model_dialog)
                               offline_models.enable_on_install = false;
                           report(failed.error);
                       },
                       [&](const ModelEvent::UpdateAvailable&) {
                           notify(ToastKind::Info, "offline_model.update_found");
                       },
                       [&](const ModelEvent::AppRequired&) { notify(ToastKind::Info, "offline_model.app_update_found"); },
                   },
                   event.value);
    }

    // 12. The periodic offline model check; the model state counts from each check's start.
    if (model_key && (settings.offline.enabled || offline_models.status) &&
        offline_models.recheck_due(clock().now(), std::chrono::seconds(settings.offline.model_recheck_secs)))
        offline_models.check(kit(), jobs);

    // 13. Update checks.
    if (std::optional<updates::CheckOutcome> outcome = updates.poll()) {
        using updates::CheckOutcome;
        // Available raises no toast here, but its empty handler has to stay because std::visit
        // must cover each alternative.
        std::visit(core::Overloaded{
                       [](const CheckOutcome::Available&) {},
                       [&](const CheckOutcome::UpToDate&) { notify(ToastKind::Success, "updates.up_to_date"); },
                       [&](const CheckOutcome::Unreachable&) { notify(ToastKind::Info, "updates.unreachable"); },
                       [&](const CheckOutcome::Failed& failed) { report(failed.error); },
                   },
                   outcome->value);
    }

    // 14. Finished updates of installed recognition models.
    for (const downloads::Finished& finished : downloads.poll()) {
        // Only updates are announced here. A finished first download is passed over, whether it
        // succeeded or failed.
        if (!finished.request.update)
            continue;
        if (!finished.result) {
            report(finished.result.error());
            continue;
        }
        // Reached only after a successful update; a failed one has been reported above and is not
        // marked current.
        updates.mark_current(finished.request.key());
        notify(ToastKind::Success, "models.updated");
    }

    // 15. The pump; a queue with nothing to start is not worth a copy of the settings.
    if (downloads.ready_to_start())
        pump_downloads();
}

// Runs one heartbeat step and acts on a reply if there is one. The request is passed as a
// callable, so token, device and locale are read when the heartbeat calls it rather than gathered
// here in each frame.
void AppCtx::poll_heartbeat() {
    const std::optional<core::account::HeartbeatReply> reply =
        heartbeat.poll(clock().now(), settings.analytics.heartbeat_minutes, ui.usage, jobs, [&] {
            return HeartbeatRequest{settings.account, token(), device.device_id, device.os,
                                    std::string(locale_code())};
        });
    if (!reply)
        return;
    // ui.usage was handed to the heartbeat above, and the ui state is saved only after a reply
    // that is ok.
    if (reply->ok)
        persist_ui();
    // The version is compared even when the reply is not ok. The test of checking() keeps a reply
    // from starting a second check while one is running.
    if (core::release::is_newer(reply->latest_version, RAVILO_VERSION) && !updates.checking()) {
        check_updates(updates::CheckOrigin::Automatic);
    }
}

} // namespace app::context

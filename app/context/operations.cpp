// What screens, dialogs and the frame loop ask of the context: navigation,
// saving, sign-in, ad pacing and update checks. Each finishes within the
// frame; slow work goes to a centre's job.
#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "app/account_deletion/account_deletion.hpp"
#include "app/context/app_ctx.hpp"
#include "app/recommend/recommend.hpp"
#include "app/system/system.hpp"
#include "core/account/account_client.hpp"
#include "core/config/settings_file.hpp"
#include "core/release/required_update.hpp"
#include "core/text/utf8.hpp"

namespace app::context {

namespace {

constexpr std::size_t max_recent_languages = 10;

// Returns a reference into the live counters so that the caller can raise the field in place.
// There is no default case, which lets the compiler warn about a kind left out;
// AutomationSuspected leaves the switch for the final return, which also gives every path a value.
std::uint32_t& counter(core::usage::UsageCounters& usage, UsageKind kind) {
    switch (kind) {
    case UsageKind::OnlineTranslation:
        return usage.online_translations;
    case UsageKind::OfflineTranslation:
        return usage.offline_translations;
    case UsageKind::Document:
        return usage.documents;
    case UsageKind::Transliteration:
        return usage.transliterations;
    case UsageKind::Conversion:
        return usage.conversions;
    case UsageKind::Session:
        return usage.sessions;
    case UsageKind::AutomationSuspected:
        break;
    }
    return usage.automation_suspected;
}

} // namespace

// Navigation and opening things.

void AppCtx::navigate(route::Route to, std::vector<std::filesystem::path> files) {
    // There is a single slot: a request made before the previous one is picked up replaces it.
    pending_nav = NavRequest{to, std::move(files), std::nullopt};
}

void AppCtx::navigate_with(route::Route to, std::vector<std::filesystem::path> files, Intent intent) {
    pending_nav = NavRequest{to, std::move(files), std::move(intent)};
}

void AppCtx::open_document(const std::filesystem::path& path) {
    // Access is tested before the type, so a file that cannot be opened is reported as such even
    // if its type is unsupported too.
    if (const std::optional<files::OpenProblem> problem = files::access_problem(path))
        open_failed(path, *problem);
    else if (std::optional<route::Route> to = route::Route::opening(path))
        navigate(*to, {path});
    else
        notify(ToastKind::Info, "drop.unsupported");
}

void AppCtx::open_failed(const std::filesystem::path& path, files::OpenProblem problem) {
    // The log gets just the word for the problem; the file's name goes to the toast alone.
    crash.log().record(core::applog::OpenFailed{files::problem_word(problem)});
    toasts.push(ToastKind::Error, i18n.tf(files::problem_key(problem), {{"name", files::file_name(path)}}));
}

void AppCtx::open_url(std::string_view url) {
    // The one gate for links from outside (ads, notifications, the service's
    // pages): only http or https with a host ever reaches the browser.
    const std::optional<std::string> safe = core::notifications::safe_url(url);
    // A refused address is dropped without a toast.
    if (!safe)
        return;
    if (core::Result<void> opened = system::open_url(*safe); !opened)
        fail(opened.error().text());
}

void AppCtx::open_path(const std::filesystem::path& path) {
    if (core::Result<void> opened = system::open(path); !opened)
        fail(opened.error().text());
}

void AppCtx::reveal_path(const std::filesystem::path& path) {
    if (core::Result<void> shown = system::reveal(path); !shown)
        fail(shown.error().text());
}

void AppCtx::open_api_page() { open_url(core::account::locale_url(settings.account.api_page, locale_code())); }

void AppCtx::open_deletion_page() {
    open_url(core::account::locale_url(settings.account.deletion_page, locale_code()));
}

void AppCtx::password_help() {
    open_url(core::account::locale_url(settings.account.password_help_page, locale_code()));
}

void AppCtx::open_notification_link(std::string_view url) { open_url(url); }

void AppCtx::open_ad(std::string_view url) {
    if (!url.empty())
        open_url(url);
}

void AppCtx::download_update() {
    // An open prompt takes precedence over the latest report.
    const core::updates::UpdateReport& offered = updates.prompt ? *updates.prompt : updates.report;
    // The address is tested here although open_url() tests it again: open_url() would silently do
    // nothing, while this falls back to the configured download page.
    if (offered.app && core::notifications::safe_url(offered.app->url))
        open_url(offered.app->url);
    else
        open_url(settings.updates.download_page);
}

// Saving state and text.

void AppCtx::persist_ui() {
    if (core::Result<void> saved = ui.save(paths.config); !saved)
        fail(saved.error().text());
}

// If the settings file could not be read, it is set aside before the first save, because saving
// would overwrite what the user had in it. False means that nothing was saved and that a toast has
// said why.
bool AppCtx::persist_settings() {
    if (m_settings_broken) {
        core::Result<std::filesystem::path> kept =
            core::config::set_aside(paths.settings_file(), std::chrono::system_clock::now());
        // A failure to set the file aside matters only while the file exists. If it is gone there
        // is nothing to keep, and the save goes ahead.
        if (!kept && std::filesystem::exists(paths.settings_file())) {
            fail(kept.error().text());
            return false;
        }
        // Cleared only once the old file is out of the way, so a failed attempt is repeated at the
        // next save instead of being skipped.
        m_settings_broken = false;
        if (kept)
            // Like the core's messages, this text has no catalog entry.
            toasts.push(ToastKind::Info, fmt::format("The settings file that could not be read was kept as {}.",
                                                     kept->string()));
    }
    if (core::Result<void> saved = settings.save(paths); !saved) {
        fail(saved.error().text());
        return false;
    }
    return true;
}

void AppCtx::save_settings() {
    // The failure toast comes from persist_settings(), so there is no else branch.
    if (persist_settings())
        notify(ToastKind::Success, "settings.saved");
}

void AppCtx::persist_updates() {
    if (core::Result<void> saved = updates.ledger.save(paths.update_ledger()); !saved)
        fail(saved.error().text());
}

void AppCtx::remember(const std::filesystem::path& path) {
    ui.remember(path);
    persist_ui();
}

void AppCtx::forget(const std::filesystem::path& path) {
    ui.forget(path);
    persist_ui();
}

// The addition saturates, so a full counter stays at its maximum instead of wrapping to 0. The
// state is saved at once, which lets the count survive a restart before it is reported.
void AppCtx::record_usage(UsageKind kind) {
    std::uint32_t& count = counter(ui.usage, kind);
    count = ui_state::saturating_add(count);
    persist_ui();
}

// last_input is brought up to date before it is compared with the same `now`, so fresh input ends
// the suspicion within the same call.
void AppCtx::tick_activity(bool focused_now, bool input) {
    const auto now = clock().now();
    // Waiting for one's own long translation is no sign of automation.
    if ((focused_now && input) || fair_use.translating())
        last_input = now;
    // With automation_idle_secs at 600, suspicion begins when more than 600 seconds have passed
    // since last_input.
    fair_use.set_automation(
        automation_suspected(last_input, now, std::chrono::seconds(settings.offline.automation_idle_secs)));
    // Raised in memory only; the number reaches the file with a later persist_ui(), not with a
    // write of its own.
    if (const std::uint32_t suspected = fair_use.take_suspected(); suspected != 0)
        ui.usage.automation_suspected = ui_state::saturating_add(ui.usage.automation_suspected, suspected);
    // Saving only when tick() returns minutes keeps the file from being written on every call.
    if (const std::uint32_t minutes = activity.tick(now, focused_now, input); minutes != 0) {
        ui.usage.active_minutes = ui_state::saturating_add(ui.usage.active_minutes, minutes);
        persist_ui();
    }
}

void AppCtx::apply_combo(const ComboAction& action) {
    namespace combo = widgets::language_combo;
    if (const auto* chosen = std::get_if<combo::Chosen>(&action)) {
        std::vector<std::string>& recent = ui.recent_languages;
        // Erased before it is inserted, so a language chosen again moves to the front without a
        // duplicate: de, fr, pl with pl chosen becomes pl, de, fr.
        std::erase(recent, chosen->code);
        recent.insert(recent.begin(), chosen->code);
        // The newest stand first, so cutting the tail drops the one chosen longest ago.
        if (recent.size() > max_recent_languages)
            recent.resize(max_recent_languages);
        persist_ui();
    } else if (const auto* download = std::get_if<combo::Download>(&action)) {
        apply_model_action(offline_models::ModelAction{offline_models::ModelAction::AddLanguage{download->code}});
    } else {
        navigate(route::Route::Languages, {});
    }
}

// A confirmed choice wins over the settings, so later changes to the settings do not show here
// while it is set.
kit::OcrChoice AppCtx::ocr_choice() const {
    if (confirmed_ocr)
        return *confirmed_ocr;
    return kit::OcrChoice::from_settings(settings);
}

bool AppCtx::confirm_ocr(kit::OcrChoice choice) {
    settings.ocr.languages = choice.languages;
    settings.ocr.variant = choice.variant;
    settings.ocr.dpi = choice.dpi;
    // Moved last, because the lines above still read from `choice`. It applies to this run even if
    // the save below fails and the caller gets false.
    confirmed_ocr = std::move(choice);
    return persist_settings();
}

// Sign-in and account.

void AppCtx::apply_login(const login::LoginAction& action) {
    using login::LoginAction;
    if (const auto* mode = std::get_if<LoginAction::Mode>(&action.value))
        login.switch_mode(mode->mode);
    else if (std::holds_alternative<LoginAction::Submit>(action.value))
        submit_login();
    else if (std::holds_alternative<LoginAction::Resend>(action.value))
        resend_login_code();
    else if (std::holds_alternative<LoginAction::PasswordHelp>(action.value))
        password_help();
    else if (std::holds_alternative<LoginAction::Browser>(action.value))
        sign_in_browser();
    else
        close_login();
}

void AppCtx::sign_in() { login.show(); }

void AppCtx::sign_in_browser() {
    // The dialog closes before the outcome is known, so a failure shows as a toast and not in the
    // dialog.
    login.close();
    if (core::Result<std::string> address = account.sign_in(jobs, settings.account, i18n))
        open_url(*address);
    else
        fail(address.error().text());
}

void AppCtx::submit_login() { login.submit(jobs, settings.account, account.secrets(), account.epoch()); }

void AppCtx::resend_login_code() { login.resend(jobs, settings.account, account.secrets(), account.epoch()); }

void AppCtx::close_login() { login.close(); }

void AppCtx::signed_in() { notify(ToastKind::Success, "account.signed_in"); }

void AppCtx::sign_out() {
    // Dropped before the sign-out and regardless of its result, so no membership data of the old
    // account lingers after a failure.
    membership.reset();
    if (core::Result<void> done = account.sign_out())
        notify(ToastKind::Info, "account.signed_out");
    else
        fail(done.error().text());
}

void AppCtx::load_devices() { membership.load_devices(account, jobs, settings.account); }

void AppCtx::remove_device(std::string id) { membership.remove_device(account, jobs, settings.account, std::move(id)); }

// Expects the account itself to be dealt with already; this clears what is local. The wipe comes
// first, then the copies in memory, then the sign-out, and the UI state is saved last so that the
// file matches what is left.
void AppCtx::finish_account_deletion() {
    const account_deletion::Wipe wipe = account_deletion::wipe_local_data(paths, *account.secrets(), ui);
    // The list in memory would write the deleted file back with the next translation.
    translate_history.reset();
    membership.reset();
    // A failed sign-out is shown but does not stop the steps below, so the closing notice still
    // appears.
    if (core::Result<void> done = account.sign_out(); !done)
        fail(done.error().text());
    persist_ui();
    // Anything the wipe could not remove turns the success message into a notice of partial
    // deletion.
    if (wipe.failed.empty())
        notify(ToastKind::Success, "deletion.done");
    else
        notify(ToastKind::Info, "deletion.done_partial");
}

// Notifications.

std::size_t AppCtx::unread_notifications() const {
    return core::notifications::unread(ui.notifications, notifications.list);
}

void AppCtx::mark_notifications_read() {
    // With nothing unread there is nothing to mark, and the file is not rewritten.
    if (unread_notifications() == 0)
        return;
    core::notifications::mark_read(ui.notifications, notifications.list);
    persist_ui();
}

// Ads.

ads::AdRules AppCtx::ad_rules() const { return ads::AdRules::resolve(settings.ads); }

void AppCtx::ad_menu(bool interstitial, const widgets::ad_attribution::AdMenuAction& action) {
    using widgets::ad_attribution::AdMenuAction;
    if (const auto* link = std::get_if<AdMenuAction::Open>(&action.value)) {
        open_url(link->url);
    } else if (const auto* reported = std::get_if<AdMenuAction::Report>(&action.value)) {
        ads.report(jobs, settings.account, interstitial, reported->reason);
    } else if (std::optional<core::account::AdInfo> hidden = ads.hide(interstitial)) {
        // Saved only when hide() returns true, so a key that changes nothing costs no write.
        if (ui.ads.hidden.hide(hidden->ad_key))
            persist_ui();
    }
}

// In other ad modes the translation is not counted towards the pace at all. In the condition below
// record_translation() has to stand first: && skips what follows a false operand, and the
// translation must be counted even when a busy document, an open interstitial or the text focus
// holds the ad back.
void AppCtx::pace_interstitial() {
    if (ad_mode() != AdMode::Interstitial)
        return;
    const ads::AdRules rules = ad_rules();
    // A clock before 1970 counts as 0, so the pacing does not see negative times.
    const std::int64_t now = std::max<std::int64_t>(clock().unix_seconds(), 0);
    // A text field with the keyboard is someone typing (the text screen
    // translates as they type): the due interstitial waits for a later start.
    if (ads::record_translation(ui.ads, rules, now) && !ads.documents_busy() && !ads.interstitial && !text_focus) {
        // Marked before the ad is requested, so the pace counts from the request and not from the
        // ad's arrival.
        ads::mark_shown(ui.ads, now);
        ads.open_interstitial(jobs, settings.account, settings.ads, std::chrono::seconds(rules.seconds), ui.ads.hidden);
    }
    // Outside the condition, because the count has to be kept even when no ad is shown.
    persist_ui();
}

void AppCtx::begin_translation() {
    // Counted by the offline switch as it stands at the start, not by which engine handles the
    // text in the end.
    record_usage(settings.offline.enabled ? UsageKind::OfflineTranslation : UsageKind::OnlineTranslation);
    pace_interstitial();
}

std::shared_ptr<const int> AppCtx::begin_document_translation() {
    // Taken before pace_interstitial(), so that its documents_busy() test can already take this
    // document into account. The caller receives the share and decides how long it lives.
    std::shared_ptr<const int> share = ads.documents.share();
    record_usage(UsageKind::Document);
    pace_interstitial();
    return share;
}

// Update checks.

namespace {

// Wall time as the ledger keeps it: a clock before 1970 reads as 0.
std::uint64_t unix_now(const Clock& clock) {
    const std::int64_t now = clock.unix_seconds();
    // Without the test, -1 would turn into 18446744073709551615.
    return now < 0 ? 0 : static_cast<std::uint64_t>(now);
}

} // namespace

updates::CheckSources AppCtx::update_sources() const {
    return updates::CheckSources{kit().models(), settings.updates.manifest_url, settings.updates.download_page,
                                 RAVILO_VERSION};
}

void AppCtx::check_updates(updates::CheckOrigin origin) {
    updates.start_check(update_sources(), jobs, origin, unix_now(clock()));
    // The ledger is written as soon as the check is started, without waiting for its result.
    persist_updates();
}

// With an interval of 24 hours, or 86400 seconds, and a last check at 1000000, the next is due
// from 1086400 on. With no check recorded, one is due at once.
void AppCtx::check_updates_if_due() {
    const std::uint64_t now = unix_now(clock());
    // A last check later than now, as after the clock was set back, counts as due. The test also
    // keeps the unsigned subtraction below from wrapping.
    if (const std::optional<std::uint64_t>& last = updates.ledger.last_check; last && *last <= now) {
        std::uint64_t interval = 0;
        // An interval too large for seconds becomes the largest value, which in practice does not
        // come due; a wrapped product could be short and cause constant checks.
        if (__builtin_mul_overflow(settings.updates.check_interval_hours, std::uint64_t{3600}, &interval))
            interval = std::numeric_limits<std::uint64_t>::max();
        if (now - *last < interval)
            return;
    }
    check_updates(updates::CheckOrigin::Automatic);
}

void AppCtx::dismiss_updates() {
    updates.dismiss_prompt();
    // Saved at once, so that the dismissal is not lost with the process.
    persist_updates();
}

std::optional<std::string> AppCtx::update_message() const {
    const std::optional<core::account::HeartbeatReply>& reply = heartbeat.reply();
    if (!reply)
        return std::nullopt;
    // A message of nothing but white space counts as none.
    const std::string_view text = core::text::utf8::trim_white_space(reply->update_message);
    if (text.empty())
        return std::nullopt;
    // Copied, because the view points into the stored reply, which a later heartbeat can replace.
    return std::string(text);
}

// Gathers the minimum version from the last heartbeat and from the update report, leaving a source
// empty when it has none. The views point into those two objects, which stay unchanged during the
// call; weighing them against the running version is left to the core function.
std::optional<std::string> AppCtx::required_update() const {
    std::optional<std::string_view> from_heartbeat;
    if (const std::optional<core::account::HeartbeatReply>& reply = heartbeat.reply())
        from_heartbeat = reply->min_supported_version;
    std::optional<std::string_view> from_release;
    if (updates.report.min_supported_version)
        from_release = *updates.report.min_supported_version;
    return core::release::required_update(RAVILO_VERSION, from_heartbeat, from_release);
}

} // namespace app::context

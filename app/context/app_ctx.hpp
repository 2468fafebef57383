// The one application context: everything a screen, dialog or panel reads or
// changes while it is drawn, and every long-lived background centre. It is
// touched on the UI thread only; work leaves it through jobs, each started
// with a Kit snapshot taken at that moment.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/account/account_center.hpp"
#include "app/login/login_dialog.hpp"
#include "app/membership/membership.hpp"
#include "app/centres/ads.hpp"
#include "app/centres/crash.hpp"
#include "app/centres/feeds.hpp"
#include "app/centres/spelling.hpp"
#include "app/context/heartbeat.hpp"
#include "app/context/notices.hpp"
#include "app/context/offline_marks.hpp"
#include "app/downloads/model_downloads.hpp"
#include "app/history/history.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/files/files.hpp"
#include "app/kit/kit.hpp"
#include "app/offline_models/offline_models.hpp"
#include "app/open_inbox/open_inbox.hpp"
#include "app/route/route.hpp"
#include "app/state/ui_state.hpp"
#include "app/ui/toast.hpp"
#include "app/ui/ui.hpp"
#include "core/config/settings.hpp"
#include "core/device/device.hpp"
#include "core/downloads/download_registry.hpp"
#include "core/engine_cache/engine_cache.hpp"
#include "core/error/core_error.hpp"
#include "core/offline/hybrid_engine.hpp"
#include "core/offline/model_key.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/paths/app_paths.hpp"
#include "core/secrets/secret_store.hpp"
#include "core/usage/activity_meter.hpp"

namespace app::context {

using MissingTool = ToolDialog;

// What a navigation asks of its target screen besides files.
struct Intent {
    struct Text {
        std::string text;
    };
    struct Tools {
        std::uint8_t mode = 0;
    };
    struct Convert {
        std::uint8_t target = 0;
    };
    struct DeleteAccount {};
    std::variant<Text, Tools, Convert, DeleteAccount> value;
};

// Navigation queued during a frame; the frame loop applies it after drawing.
struct NavRequest {
    route::Route route;
    std::vector<std::filesystem::path> files;
    std::optional<Intent> intent;
};

enum class AdMode : std::uint8_t { None, Sidebar, Interstitial };
// Trimmed, any ASCII case; an unknown text is None.
AdMode ad_mode_of(std::string_view text);

enum class UsageKind : std::uint8_t {
    OnlineTranslation,
    OfflineTranslation,
    Document,
    Transliteration,
    Conversion,
    Session,
    AutomationSuspected,
};

// Steady time for frames and toasts, wall time for what is kept across runs
// (ad pacing, update checks). Tests give their own.
class Clock : public ui::Clock {
public:
    virtual std::int64_t unix_seconds() const = 0;
    // The system's clocks; lives for the whole process.
    static const Clock& system();
};

class AppCtx {
public:
    // Cannot fail: every step that can has a fallback. `clock` must outlive the context.
    static AppCtx create(core::paths::AppPaths paths, core::config::Settings settings, jobs::JobRunner runner,
                         core::secrets::SharedStore store, const Clock& clock = Clock::system());

    AppCtx(AppCtx&&) = default;
    AppCtx& operator=(AppCtx&&) = delete;

    // Start-up hands over the crash centre and the inbox it made before the window.
    AppCtx& with_crash(crash::CrashCenter centre);
    AppCtx& with_inbox(open_inbox::OpenInbox handle);

    // The snapshot one job starts with: paths and settings copied, the shared
    // handles shared, the model key copied.
    kit::Kit kit() const;

    // Once a frame, before any panel or screen is drawn: drains every centre.
    void poll_background();

    // Failures and notices (the reactions are in notices.hpp).
    void report(const jobs::JobError& error);
    std::string error_text(const jobs::JobError& error) const;
    void fail(std::string_view message);
    void notify(ToastKind kind, std::string_view key);
    std::string t(std::string_view key) const;

    // Navigation and opening things. A new request replaces a pending one.
    void navigate(route::Route to, std::vector<std::filesystem::path> files);
    void navigate_with(route::Route to, std::vector<std::filesystem::path> files, Intent intent);
    // A file that cannot be read gets open_failed instead of a route.
    void open_document(const std::filesystem::path& path);
    // An error toast naming the file and the cause; the log records the cause.
    void open_failed(const std::filesystem::path& path, files::OpenProblem problem);
    void open_url(std::string_view url);
    void open_path(const std::filesystem::path& path);
    void reveal_path(const std::filesystem::path& path);
    void open_api_page();
    void open_deletion_page();
    void password_help();
    // Only an http or https link with a host; any other is ignored.
    void open_notification_link(std::string_view url);
    void open_ad(std::string_view url);
    // The offered release's download when it is a web address, else the download page.
    void download_update();

    // Saving state: each failure is an error toast; the change stays in memory.
    void persist_ui();
    bool persist_settings();
    void save_settings();
    void persist_updates();
    void remember(const std::filesystem::path& path);
    void forget(const std::filesystem::path& path);
    void record_usage(UsageKind kind);
    // Once a frame, before polling: input time, the automation test, active minutes.
    void tick_activity(bool focused_now, bool input);
    void apply_combo(const ComboAction& action);
    kit::OcrChoice ocr_choice() const;
    bool confirm_ocr(kit::OcrChoice choice);

    // Sign-in and account.
    void apply_login(const login::LoginAction& action);
    void sign_in();
    void sign_in_browser();
    void submit_login();
    void resend_login_code();
    void close_login();
    void signed_in();
    void sign_out();
    // The device list and removal jobs, with this computer's id.
    void load_devices();
    void remove_device(std::string id);
    // After the service deleted the account: the local wipe, sign-out, the
    // pruned recent list saved, and a toast that says whether all went.
    void finish_account_deletion();
    // The toast for an event of the account centre's poll.
    void account_event(const account::AccountEvent& event);

    // Notifications.
    std::size_t unread_notifications() const;
    // Saves only when something was unread.
    void mark_notifications_read();

    // Ads.
    AdMode ad_mode() const { return ad_mode_of(settings.ads.free_mode); }
    ads::AdRules ad_rules() const;
    void ad_menu(bool interstitial, const widgets::ad_attribution::AdMenuAction& action);
    void pace_interstitial();
    void begin_translation();
    // The caller keeps the share until its job ends.
    std::shared_ptr<const int> begin_document_translation();

    // Update checks.
    void check_updates(updates::CheckOrigin origin);
    updates::CheckSources update_sources() const;
    void check_updates_if_due();
    void dismiss_updates();
    std::optional<std::string> update_message() const;
    std::optional<std::string> required_update() const;

    // Offline languages and models.
    std::vector<std::string> offline_codes() const;
    std::vector<std::string> fresh_model_languages() const;
    std::vector<std::string> model_languages() const;
    core::hybrid::OfflineLanguages model_language_set() const;
    std::optional<std::size_t> offline_language_count() const;
    OfflineMarks offline_marks() const;
    std::optional<PackDownload> downloading_language() const;
    CoreModel core_model() const;
    void apply_model_action(const offline_models::ModelAction& action);
    void request_offline(bool on);
    void prepare_offline();
    // True when the failure started the one offer of the offline model; when
    // it did not, the failure is reported here, so it never goes unseen.
    bool offer_model(const jobs::JobError& error);
    void request_model(downloads::ModelRequest request);
    void update_models(const std::vector<core::tessdata::UpdateCheck>& checks);
    void pump_downloads();

    // The signed-in user's access token.
    std::optional<std::string> token() const;
    std::string_view locale_code() const;

    const Clock& clock() const { return *m_clock; }

    // Owning fields, in the order of destruction reversed.
    core::paths::AppPaths paths;
    core::config::Settings settings;
    i18n::I18n i18n;
    jobs::JobRunner jobs;
    ui_state::UiState ui;
    Toasts toasts;
    std::vector<std::string> recommended_ocr;
    updates::UpdateCenter updates;
    downloads::ModelDownloads downloads;
    std::optional<kit::OcrChoice> confirmed_ocr;
    account::AccountCenter account;
    core::secrets::SharedStore store;
    offline_models::OfflineModels offline_models;
    core::device::DeviceInfo device;
    membership::Membership membership;
    login::LoginDialog login;
    ads::AdCenter ads;
    notifications::NotificationCenter notifications;
    crash::CrashCenter crash;
    kit::FairUse fair_use;
    core::hybrid::Connectivity connectivity;
    // The last reply, the running request with the counts it sent, and when the next is due.
    Heartbeat heartbeat;
    spelling::SpellCenter spell;
    core::downloads::DownloadRegistry download_locks;
    core::engine_cache::EngineCache engine_cache;
    std::optional<NavRequest> pending_nav;
    // Read on first use; both text translation routes record into it.
    std::optional<history::History> translate_history;
    open_inbox::OpenInbox inbox;

    // Plain values.
    std::chrono::steady_clock::time_point last_input;
    core::usage::ActivityMeter activity;
    bool offline_check_started = false;
    bool focused = true;
    // Whether a text field held the keyboard in the last frame; the shell sets it.
    bool text_focus = false;
    std::optional<core::model_crypto::ModelKey> model_key;
    std::filesystem::path setup_pdfium = core::pdf::setup_pdfium_folder();
    std::filesystem::path system_tessdata = core::tessdata::system_tessdata();
    std::optional<core::FairLimit> fair_use_dialog;
    std::optional<MissingTool> tool_dialog;

private:
    struct Parts;
    void poll_heartbeat();
    AppCtx(Parts parts, const Clock& clock);

    Notices notices();

    const Clock* m_clock;
    bool m_settings_broken = false;
};

} // namespace app::context

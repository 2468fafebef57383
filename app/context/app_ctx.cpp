#include "app/context/app_ctx.hpp"

#include <array>
#include <ctime>

#include "app/recommend/recommend.hpp"
#include "app/system/system.hpp"

namespace app::context {

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return std::chrono::steady_clock::now(); }
    std::int64_t unix_seconds() const override { return static_cast<std::int64_t>(std::time(nullptr)); }
};

} // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

// What construction builds in its own order before the fields take it over.
struct AppCtx::Parts {
    core::paths::AppPaths paths;
    core::config::Settings settings;
    jobs::JobRunner jobs;
    core::secrets::SharedStore store;
    ui_state::UiState ui;
    core::updates::UpdateLedger ledger;
    i18n::I18n i18n;
    std::vector<std::string> recommended_ocr;
    account::AccountCenter account;
    core::downloads::DownloadRegistry download_locks;
    core::hybrid::Connectivity connectivity;
    core::engine_cache::EngineCache engine_cache;
    spelling::SpellCenter spell;
    core::device::DeviceInfo device;
    crash::CrashCenter crash;
    std::optional<core::model_crypto::ModelKey> model_key;
    bool settings_broken = false;
};

AppCtx AppCtx::create(core::paths::AppPaths paths, core::config::Settings settings, jobs::JobRunner runner,
                      core::secrets::SharedStore store, const Clock& clock) {
    // A settings file that is there but does not load is moved aside before
    // the first save, rather than overwritten with the defaults in use.
    const bool settings_broken = std::filesystem::exists(paths.settings_file()) && !core::config::Settings::load(paths);
    // 1. The interface state; this run counts as a session, saved with the next save.
    ui_state::UiState ui = ui_state::UiState::load(paths.config);
    ui.usage.sessions = ui_state::saturating_add(ui.usage.sessions);
    // 2. The update ledger.
    core::updates::UpdateLedger ledger = core::updates::UpdateLedger::load(paths.update_ledger());
    // 3. Interface texts.
    i18n::I18n texts(settings.ui_language);
    // 4. Recognition languages for the system's and the interface's language.
    const std::string os_language = system::os_language().value_or(std::string());
    const std::array<std::string_view, 2> codes{os_language, settings.ui_language};
    std::vector<std::string> recommended = recommend::recommended_ocr(codes);
    // 5. The account centre starts loading the stored session.
    account::AccountCenter account;
    account.load(runner, store);
    // 6-8. The handles every job shares.
    core::downloads::DownloadRegistry download_locks;
    core::hybrid::Connectivity connectivity(std::chrono::seconds(settings.offline.hybrid_recheck_secs));
    core::engine_cache::EngineCache engine_cache;
    // 9. Spelling gets a kit of its own fair use and no model key.
    spelling::SpellCenter spell(kit::Kit{paths, settings, download_locks, engine_cache, kit::FairUse{}, connectivity,
                                         std::nullopt},
                                runner);
    // 10. The device; without an id, requests carry an empty one.
    std::string device_id = core::device::load_or_create(paths.device_id()).value_or(std::string());
    core::device::DeviceInfo device = core::device::DeviceInfo::current(std::move(device_id));
    // 11. Crash reporting, with an empty crash context.
    crash::CrashCenter crash(paths, settings, crash::CrashContext{});
    // 13. The model-pack key, when the installation gives one.
    std::optional<core::model_crypto::ModelKey> model_key;
    if (auto key = core::model_crypto::embedded_key())
        model_key = std::move(*key);

    return AppCtx(Parts{std::move(paths), std::move(settings), std::move(runner), std::move(store), std::move(ui),
                        std::move(ledger), std::move(texts), std::move(recommended), std::move(account),
                        std::move(download_locks), std::move(connectivity), std::move(engine_cache),
                        std::move(spell), std::move(device), std::move(crash), std::move(model_key),
                        settings_broken},
                  clock);
}

// 12 and 14: everything else starts empty, closed or absent.
AppCtx::AppCtx(Parts parts, const Clock& clock)
    : paths(std::move(parts.paths)), settings(std::move(parts.settings)), i18n(std::move(parts.i18n)),
      jobs(std::move(parts.jobs)), ui(std::move(parts.ui)), toasts(clock),
      recommended_ocr(std::move(parts.recommended_ocr)), updates(std::move(parts.ledger)),
      account(std::move(parts.account)), store(std::move(parts.store)),
      offline_models(RAVILO_VERSION, [at = &clock] { return at->now(); }), device(std::move(parts.device)),
      crash(std::move(parts.crash)), connectivity(std::move(parts.connectivity)), spell(std::move(parts.spell)),
      download_locks(std::move(parts.download_locks)), engine_cache(std::move(parts.engine_cache)),
      last_input(clock.now()), activity(settings.analytics.idle_secs), model_key(std::move(parts.model_key)),
      m_clock(&clock), m_settings_broken(parts.settings_broken) {
    membership.device_id = device.device_id;
    ads.now = [at = &clock] { return at->now(); };
}

AppCtx& AppCtx::with_crash(crash::CrashCenter centre) {
    crash = std::move(centre);
    return *this;
}

AppCtx& AppCtx::with_inbox(open_inbox::OpenInbox handle) {
    inbox = std::move(handle);
    return *this;
}

kit::Kit AppCtx::kit() const {
    return kit::Kit{paths, settings, download_locks, engine_cache, fair_use, connectivity, model_key, setup_pdfium,
                    system_tessdata};
}

Notices AppCtx::notices() {
    return Notices{i18n,
                   toasts,
                   crash.log(),
                   fair_use_dialog,
                   tool_dialog,
                   ModelOffer{model_key.has_value(), &offline_models.auto_check_used, &offline_models.model_dialog,
                              [this] { offline_models.check(kit(), jobs); }}};
}

void AppCtx::report(const jobs::JobError& error) { notices().report(error); }

std::string AppCtx::error_text(const jobs::JobError& error) const { return context::error_text(i18n, error); }

void AppCtx::fail(std::string_view message) { notices().fail(message); }

void AppCtx::notify(ToastKind kind, std::string_view key) { notices().notify(kind, key); }

std::string AppCtx::t(std::string_view key) const { return std::string(i18n.t(key)); }

} // namespace app::context

// The application's knowledge of the offline translation model: what the
// local pack store holds, which release the model server offers, and the two
// jobs that change that (the manifest check and the install job). One value
// lives in the application context; everything here runs on the UI thread
// and never touches the network; only refresh reads the disk.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/kit/kit.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/offline/model_store.hpp"

namespace app::offline_models {

using Instant = std::chrono::steady_clock::time_point;

struct ModelTask {
    struct Sync {
        friend bool operator==(const Sync&, const Sync&) = default;
    };
    struct Language {
        std::string code; // catalog or model code
        friend bool operator==(const Language&, const Language&) = default;
    };
    std::variant<Sync, Language> value;
    friend bool operator==(const ModelTask&, const ModelTask&) = default;
};

struct ModelEvent {
    struct Installed {
        ModelTask task;
    };
    struct Failed {
        ModelTask task;
        jobs::JobError error;
    };
    struct UpdateAvailable {};
    struct AppRequired {};
    std::variant<Installed, Failed, UpdateAvailable, AppRequired> value;
};

// The user's choice on the settings card or the languages screen; the
// context carries it out.
struct ModelAction {
    struct Download {};
    struct AddLanguage {
        std::string code;
    };
    struct RemoveLanguage {
        std::string code;
    };
    struct Cancel {};
    struct Check {};
    struct UpdateApp {};
    std::variant<Download, AddLanguage, RemoveLanguage, Cancel, Check, UpdateApp> value;
};

// When the model server was last consulted.
struct RecheckClock {
    std::optional<Instant> last;
    // Never before the first check of a run, never with a zero interval.
    bool is_due(Instant now, std::chrono::nanoseconds interval) const;
};

struct InstallJob {
    jobs::JobHandle<std::optional<core::offline::RemoteManifest>> handle;
    ModelTask task;
};

class OfflineModels {
public:
    explicit OfflineModels(std::string app_version = RAVILO_VERSION, std::function<Instant()> clock = std::chrono::steady_clock::now)
        : m_app_version(std::move(app_version)), m_now(std::move(clock)) {}

    // Starts a manifest check unless one runs.
    void check(kit::Kit kit, const jobs::JobRunner& runner);
    // Starts the install job unless one runs.
    void start(ModelTask task, kit::Kit kit, const jobs::JobRunner& runner);
    std::vector<ModelEvent> poll();
    void refresh(const kit::Kit& kit);
    void cancel() const;

    bool checking() const { return check_job && !check_job->finished(); }
    bool installing() const { return install_job && !install_job->handle.finished(); }
    bool is_cancelling() const { return installing() && install_job->handle.is_cancelled(); }
    // The server offers another release this application can use.
    bool update_available() const;
    // The version the offered release needs, when this application is older.
    std::optional<std::string> app_required() const;
    // Bytes of the whole selection that installing the offered release downloads.
    std::optional<std::uint64_t> download_size(const kit::Kit& kit) const;
    bool recheck_due(Instant now, std::chrono::nanoseconds interval) const;
    // The running install's language, when it adds one.
    const std::string* installing_language() const;
    const std::string& app_version() const { return m_app_version; }

    std::optional<jobs::JobHandle<core::offline::RemoteManifest>> check_job;
    std::optional<InstallJob> install_job;
    std::optional<core::offline::ModelStatus> status;
    std::optional<core::offline::RemoteManifest> remote;
    std::optional<jobs::JobError> check_error;
    RecheckClock clock;
    // The offline-model dialog is open; a missing-model failure already made
    // its one offer this run; switch offline translation on once the core
    // model is installed.
    bool model_dialog = false;
    bool auto_check_used = false;
    bool enable_on_install = false;

private:
    std::string m_app_version;
    std::function<Instant()> m_now;
};

} // namespace app::offline_models

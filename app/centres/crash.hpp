// Crash reporting as start-up and the frame loop use it: `bootstrap` marks the
// session, turns an unclean end of the previous run into a report, installs
// the fatal hook and logs the start; the CrashCenter then keeps the shared
// context current and sends pending reports to the service, oldest first.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/jobs/job_runner.hpp"
#include "core/applog/app_log.hpp"
#include "core/config/settings.hpp"
#include "core/crash/crash_store.hpp"
#include "core/crash/fatal_hook.hpp"
#include "core/paths/app_paths.hpp"
#include "core/runtime/runtime.hpp"

namespace app::crash {

using core::crash::CrashContext;

struct UploadOutcome {
    std::uint64_t sent = 0;
    bool drained = false;
    // The report the service declined, when one stopped the run.
    std::optional<std::filesystem::path> declined;
};

// A report the service declined this often is passed over for the rest of the
// run, so it does not hold back the ones after it.
inline constexpr unsigned declines_before_set_aside = 5;

// Sends the pending reports in file order and deletes each accepted one; a
// failed call fails the job, a declined report ends it. Reports in `set_aside`
// are passed over.
core::runtime::Task<core::Result<UploadOutcome>> upload(core::crash::CrashStore store,
                                                        core::config::AccountSettings account,
                                                        std::optional<std::string> token,
                                                        std::set<std::filesystem::path> set_aside);

// The start-up context: device id, version, "linux", the OS version,
// "x86_64", the `ui_language` setting and the offline flag.
CrashContext context(const core::paths::AppPaths& paths, const core::config::Settings& settings);

class CrashCenter {
public:
    using Clock = std::chrono::steady_clock;

    // With the event log "logs/app.log", capped as the settings say; the
    // context sits behind a mutex of its own.
    CrashCenter(const core::paths::AppPaths& paths, const core::config::Settings& settings, CrashContext context);

    // Records the current screen; logs "INFO screen" with its name when it changed.
    void note_screen(std::string_view route);
    void note_state(std::string_view locale, bool offline_enabled);
    // Starts an upload when reporting is on, not yet drained and due; collects
    // a finished one. Failures wait `retry_secs` and are never shown.
    void poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
              const core::config::Settings& settings, const std::optional<std::string>& token,
              Clock::time_point now = Clock::now());

    CrashContext context() const { return m_context->snapshot(); }
    const std::shared_ptr<core::crash::SharedContext>& shared_context() const { return m_context; }
    const core::applog::AppLog& log() const { return m_log; }
    const core::crash::CrashStore& store() const { return m_store; }
    bool uploading() const { return m_job.has_value(); }
    bool drained() const { return m_drained; }

private:
    void finish(jobs::Outcome<UploadOutcome> outcome, const core::config::Settings& settings, Clock::time_point now);

    std::optional<jobs::JobHandle<UploadOutcome>> m_job;
    core::crash::CrashStore m_store;
    core::applog::AppLog m_log;
    std::optional<Clock::time_point> m_retry_at;
    std::shared_ptr<core::crash::SharedContext> m_context;
    bool m_drained = false;
    std::map<std::filesystem::path, unsigned> m_declines;
};

struct Bootstrap {
    CrashCenter centre;
    core::crash::SessionMarker marker;
};

// The centre (whose context the fatal hook shares) and the session marker; an
// unclean end of the previous run is saved as a report and logged before
// "INFO session started v" and the version.
Bootstrap bootstrap(const core::paths::AppPaths& paths, const core::config::Settings& settings);

} // namespace app::crash

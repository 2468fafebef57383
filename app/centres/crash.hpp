// Crash reports, the session marker and document recovery as start-up, the
// frame loop and the quit guard use them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/jobs/job_runner.hpp"
#include "core/applog/app_log.hpp"
#include "core/config/settings.hpp"
#include "core/paths/app_paths.hpp"

namespace core::crash {

// "session.lock" in the data folder while the program runs; one left behind
// tells the next start that this run did not end cleanly.
class SessionMarker {
public:
    // Writes the marker (and its folder); a failure leaves the run unmarked.
    static SessionMarker begin(std::filesystem::path file);
    // Deletes the marker; errors are ignored.
    void end() const;

    const std::filesystem::path& path() const { return m_file; }

private:
    explicit SessionMarker(std::filesystem::path file) : m_file(std::move(file)) {}
    std::filesystem::path m_file;
};

} // namespace core::crash

namespace app::crash {

// What crash reports carry about the running program.
struct CrashContext {
    std::string locale;
    bool offline_enabled = false;
    std::string screen;
};

class CrashCenter {
public:
    // With the event log "logs/app.log", capped as the settings say.
    CrashCenter(const core::paths::AppPaths& paths, const core::config::Settings& settings, CrashContext context);

    // Records the current screen; logs "INFO screen" with its name when it changed.
    void note_screen(std::string_view route);
    void note_state(std::string_view locale, bool offline_enabled);
    // Uploads pending crash reports as jobs and collects them.
    void poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
              const core::config::Settings& settings, const std::optional<std::string>& token);

    const core::applog::AppLog& log() const { return m_log; }
    const CrashContext& context() const { return m_context; }

private:
    core::applog::AppLog m_log;
    CrashContext m_context;
};

struct Bootstrap {
    CrashCenter centre;
    core::crash::SessionMarker marker;
};

// Builds the crash centre, begins the session marker and logs "INFO session
// started v" and the version.
Bootstrap bootstrap(const core::paths::AppPaths& paths, const core::config::Settings& settings);

} // namespace app::crash

namespace app::recovery {

// Deletes the current session's entries of the recovery folder; every
// file-system error is ignored.
void end_session(const core::paths::AppPaths& paths);

} // namespace app::recovery

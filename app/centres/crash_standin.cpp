// Until crash reporting and recovery are built: the session marker and the
// session-start line are real; nothing else is logged, no report is saved,
// sent or hooked, and the recovery folder is left alone.
#include "app/centres/crash.hpp"

#include <fstream>
#include <system_error>

namespace core::crash {

SessionMarker SessionMarker::begin(std::filesystem::path file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "";
    return SessionMarker(std::move(file));
}

void SessionMarker::end() const {
    std::error_code ignored;
    std::filesystem::remove(m_file, ignored);
}

} // namespace core::crash

namespace app::crash {

CrashCenter::CrashCenter(const core::paths::AppPaths& paths, const core::config::Settings& settings,
                         CrashContext context)
    : m_log(paths.app_log(), settings.crash.log_file_max_bytes), m_context(std::move(context)) {}

void CrashCenter::note_screen(std::string_view route) { m_context.screen = std::string(route); }

void CrashCenter::note_state(std::string_view locale, bool offline_enabled) {
    m_context.locale = std::string(locale);
    m_context.offline_enabled = offline_enabled;
}

void CrashCenter::poll(const jobs::JobRunner&, const core::config::AccountSettings&, const core::config::Settings&,
                       const std::optional<std::string>&) {}

Bootstrap bootstrap(const core::paths::AppPaths& paths, const core::config::Settings& settings) {
    CrashCenter centre(paths, settings, CrashContext{});
    core::crash::SessionMarker marker = core::crash::SessionMarker::begin(paths.session_lock());
    centre.log().record(core::applog::SessionStarted{RAVILO_VERSION});
    return Bootstrap{std::move(centre), std::move(marker)};
}

} // namespace app::crash

namespace app::recovery {

void end_session(const core::paths::AppPaths&) {}

} // namespace app::recovery

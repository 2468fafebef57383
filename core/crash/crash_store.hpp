// Pending crash reports, one compact JSON file each in the "crashes" folder,
// at most `max_pending` of them; and "session.lock", which exists while the
// program runs, so one found at start-up tells of an unclean end.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "core/config/crash_settings.hpp"
#include "core/crash/crash_report.hpp"
#include "core/error/core_error.hpp"

namespace core::crash {

class CrashStore {
public:
    CrashStore(std::filesystem::path folder, std::optional<std::filesystem::path> home, config::CrashSettings settings)
        : m_folder(std::move(folder)), m_home(std::move(home)), m_settings(settings) {}

    // Writes the sanitised report under "<unix nanoseconds>-<pid>.json" (a
    // "-2", "-3", … before ".json" when that name is taken), then deletes the
    // oldest files past `max_pending`.
    Result<std::filesystem::path> save(const CrashReport& report) const;
    // The ".json" files, by path ascending; none for a missing folder.
    std::vector<std::filesystem::path> files() const;
    // Every readable report, oldest first, sanitised again with the current
    // limits; unreadable files are skipped and left alone.
    std::vector<std::pair<std::filesystem::path, CrashReport>> pending() const;
    // Failures are ignored.
    void remove(const std::filesystem::path& file) const;

    const std::filesystem::path& folder() const { return m_folder; }
    const std::optional<std::filesystem::path>& home() const { return m_home; }
    const config::CrashSettings& settings() const { return m_settings; }

private:
    void prune() const;

    std::filesystem::path m_folder;
    std::optional<std::filesystem::path> m_home;
    config::CrashSettings m_settings;
};

// The file name a report written now by this process gets, with the clash
// number `attempt` (1 for none).
std::string report_file_name(std::uint64_t unix_nanos, long pid, unsigned attempt);

class SessionMarker {
public:
    // Notes whether the marker was there, then writes this process's id into
    // it; failures are ignored.
    static SessionMarker begin(std::filesystem::path file);
    // Deletes the marker; failures are ignored.
    void end() const;

    bool previous_unclean() const { return m_previous_unclean; }
    const std::filesystem::path& path() const { return m_file; }

private:
    SessionMarker(std::filesystem::path file, bool previous_unclean)
        : m_file(std::move(file)), m_previous_unclean(previous_unclean) {}
    std::filesystem::path m_file;
    bool m_previous_unclean;
};

} // namespace core::crash

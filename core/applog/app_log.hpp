// The small event log of the program's life ("logs/app.log"): one line per
// event, "<unix seconds> <text>", trimmed to its newest lines once it grows
// past a byte cap. Recording never fails from the caller's side.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace core::applog {

struct SessionStarted {
    std::string_view version;
};
struct SessionEnded {};
struct Screen {
    std::string_view name;
};
struct JobFailed {
    std::string_view kind; // short kind word, e.g. "offline"
};
struct UncleanExit {};
struct OpenFailed {
    std::string_view cause; // "not found", "no permission", "damaged"
};
struct CrashReportsSent {
    std::uint64_t count = 0;
};

// Text payloads are borrowed for the call only.
using LogEvent =
    std::variant<SessionStarted, SessionEnded, Screen, JobFailed, UncleanExit, CrashReportsSent, OpenFailed>;

std::string event_text(const LogEvent& event);

// The newest lines of a UTF-8 text file within `max_lines` and `max_bytes`
// (each line counting its length plus one), joined by line feeds; empty
// when the file is missing, unreadable or not UTF-8.
std::string tail(const std::filesystem::path& file, std::size_t max_lines, std::uint64_t max_bytes);

// The same selection on bytes already in memory, valid UTF-8 or not.
std::string tail_of(std::string_view content, std::size_t max_lines, std::uint64_t max_bytes);

class AppLog {
public:
    // Touches nothing on disk; copies share one lock.
    AppLog(std::filesystem::path file, std::uint64_t cap);

    // Appends one line; a file over the cap is first cut to its newest lines
    // within half the cap. Safe from any thread.
    void record(const LogEvent& event) const;
    std::string tail(std::size_t max_lines, std::uint64_t max_bytes) const;

    const std::filesystem::path& path() const { return m_path; }
    std::uint64_t cap() const { return m_cap; }

private:
    void trim_if_over_cap() const;

    std::filesystem::path m_path;
    std::shared_ptr<std::mutex> m_lock;
    std::uint64_t m_cap;
};

} // namespace core::applog

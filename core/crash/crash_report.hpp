// One failure of the program as a report: a panic (a failed check, an
// uncaught exception, a fatal signal) or an unclean end of the previous run.
// Reports are scrubbed of the home path, credentials and e-mail addresses and
// cut to the configured lengths before they are stored or sent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/applog/app_log.hpp"
#include "core/config/crash_settings.hpp"
#include "core/error/core_error.hpp"

namespace core::crash {

struct CrashReport {
    std::string device_id;
    std::string version;
    std::string os;
    std::string os_version;
    std::string arch;
    std::string locale;
    std::string kind; // "panic" or "unclean_exit"
    std::string message;
    std::string location;
    std::string backtrace;
    std::string log_tail;
    std::string thread;
    std::int64_t occurred_at = 0; // Unix seconds
    std::string screen;
    bool offline_mode = false;

    // Scrubbed with `home`, then the six free-text fields cut to their limits
    // in characters.
    CrashReport sanitized(const config::CrashSettings& settings, const std::optional<std::filesystem::path>& home) const;

    // Compact, the fifteen keys in their fixed order (the stored form).
    std::string to_json() const;
    // The upload body: the same keys in ascending order.
    nlohmann::json to_message() const;
    // Every key optional, unknown keys skipped; a repeated key, a wrong type or
    // anything after the object fails.
    static Result<CrashReport> from_json(std::string_view text);

    friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

// The facts every report copies.
struct CrashContext {
    std::string device_id;
    std::string version;
    std::string os;
    std::string os_version;
    std::string arch;
    std::string locale;
    std::string screen;
    bool offline_mode = false;

    // A report of `kind` stamped with the current time, free texts empty.
    CrashReport report(std::string_view kind) const;
    friend bool operator==(const CrashContext&, const CrashContext&) = default;
};

// What the failing thread knows about its failure.
struct Panic {
    std::string message;  // empty when the payload was not text
    std::string location; // "file:line", or where the fault was met
    std::string thread;   // "unnamed" when the thread has no name
    std::string backtrace;
};

CrashReport panic_report(const CrashContext& context, const Panic& panic, const applog::AppLog& log,
                         const config::CrashSettings& settings);
CrashReport unclean_exit_report(const CrashContext& context, const applog::AppLog& log,
                                const config::CrashSettings& settings);

// The home path as "~" (with either separator), then bearer credentials, JSON
// Web Tokens, key-value secrets (compound and quoted keys too), long opaque
// tokens and e-mail addresses replaced.
std::string scrub(std::string_view text, const std::optional<std::filesystem::path>& home);

// The user's home folder; none when it cannot be told.
std::optional<std::filesystem::path> home_dir();

// The first `limit` characters of `text`, cut on a character boundary.
std::string_view cut_chars(std::string_view text, std::size_t limit);

// The current thread's name as the system keeps it; "unnamed" when empty.
std::string thread_name();
// The current thread's stack, one frame a line, symbols demangled where the
// names are known; `skip` frames of the caller's own are left out.
std::string capture_backtrace(int skip);

} // namespace core::crash

/*
 * Builds crash reports, prepares their texts for storage and turns them into JSON and back. A
 * CrashContext supplies the fields common to both kinds of report, and panic_report or
 * unclean_exit_report adds what is known of the failure and the log tail. These builders leave the
 * texts raw, so `sanitized` has to run before to_json for the stored text to be scrubbed and cut.
 * from_json reads the same keys that to_json writes, and the two lists must change together. The
 * other functions ask the running process for its home folder, thread name and stack.
 */
#include "core/crash/crash_report.hpp"

#include <cxxabi.h>
#include <execinfo.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "core/text/utf8.hpp"
#include "core/wire/record.hpp"

namespace core::crash {

namespace {

std::int64_t unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : static_cast<std::int64_t>(seconds);
}

std::string scrubbed_cut(std::string_view text, std::size_t limit, const std::optional<std::filesystem::path>& home) {
    // Scrubbing goes before the cut: a secret cut in half might no longer match its pattern and
    // would stay in the text.
    const std::string scrubbed = scrub(text, home);
    // cut_chars returns a view into the local string, so the result is copied out before that
    // string dies.
    return std::string(cut_chars(scrubbed, limit));
}

// The returned reader keeps a reference to `out`, which must outlive it.
wire::MemberReader signed_integer(std::int64_t& out) {
    return [&out](const wire::Value& value) -> Result<void> {
        if (const auto* number = std::get_if<std::int64_t>(&value.data())) {
            out = *number;
            return {};
        }
        // The number may also be held as unsigned and is then taken up to 9223372036854775807. For
        // other types `large` is null and `fits` false, and the dereference below relies on
        // `expect` failing then.
        const auto* large = std::get_if<std::uint64_t>(&value.data());
        const bool fits = large && *large <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        TRY(wire::expect(value, "an i64", fits));
        out = static_cast<std::int64_t>(*large);
        return {};
    };
}

// "binary(mangled+0x1f) [0x…]" with the mangled name demangled when it can be.
std::string demangled_frame(std::string_view line) {
    const std::size_t open = line.find('(');
    // The search starts at the parenthesis because a path such as libstdc++.so has a '+' of its
    // own. In "app(_ZN1a1bEv+0x1f)" open is 3 and plus is 13, which yields _ZN1a1bEv and in the
    // end "app(a::b()+0x1f)". A frame without a symbol, "app(+0x1f)", is returned unchanged.
    const std::size_t plus = line.find('+', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || plus == std::string_view::npos || plus == open + 1)
        return std::string(line);
    const std::string mangled(line.substr(open + 1, plus - open - 1));
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free. A plain C name such as main gives a
    // non-zero status and leaves the line as it was.
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status),
                                                      &std::free);
    if (status != 0 || !name)
        return std::string(line);
    return std::string(line.substr(0, open + 1)) + name.get() + std::string(line.substr(plus));
}

} // namespace

std::string_view cut_chars(std::string_view text, std::size_t limit) {
    return text.substr(0, text::utf8::advance(text, 0, limit));
}

CrashReport CrashReport::sanitized(const config::CrashSettings& settings,
                                   const std::optional<std::filesystem::path>& home) const {
    CrashReport out = *this;
    // `message_limit` also bounds location, thread and screen; the fields not assigned here are
    // copied untouched.
    out.message = scrubbed_cut(message, settings.message_limit, home);
    out.location = scrubbed_cut(location, settings.message_limit, home);
    out.backtrace = scrubbed_cut(backtrace, settings.backtrace_limit, home);
    out.log_tail = scrubbed_cut(log_tail, settings.log_limit, home);
    out.thread = scrubbed_cut(thread, settings.message_limit, home);
    out.screen = scrubbed_cut(screen, settings.message_limit, home);
    return out;
}

std::string CrashReport::to_json() const {
    // ordered_json keeps insertion order, so the order of these assignments is the key order of
    // the stored form.
    nlohmann::ordered_json json;
    json["deviceId"] = device_id;
    json["version"] = version;
    json["os"] = os;
    json["osVersion"] = os_version;
    json["arch"] = arch;
    json["locale"] = locale;
    json["kind"] = kind;
    json["message"] = message;
    json["location"] = location;
    json["backtrace"] = backtrace;
    json["logTail"] = log_tail;
    json["thread"] = thread;
    json["occurredAt"] = occurred_at;
    json["screen"] = screen;
    json["offlineMode"] = offline_mode;
    // Invalid UTF-8 becomes U+FFFD here; the default error handler would throw and the report
    // would be lost.
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::json CrashReport::to_message() const {
    // Texts already are UTF-8 (`sanitized` keeps them so); the map writer sorts the keys.
    return nlohmann::json::parse(to_json());
}

Result<CrashReport> CrashReport::from_json(std::string_view json) {
    const wire::Value value = TRY(wire::parse(json));
    // A field whose key is absent keeps its default. The readers write straight into `report`,
    // which is dropped when one of them fails.
    CrashReport report;
    using wire::text;
    TRY(wire::read_fields(value, "crash report",
                          {{"deviceId", text(report.device_id)},
                           {"version", text(report.version)},
                           {"os", text(report.os)},
                           {"osVersion", text(report.os_version)},
                           {"arch", text(report.arch)},
                           {"locale", text(report.locale)},
                           {"kind", text(report.kind)},
                           {"message", text(report.message)},
                           {"location", text(report.location)},
                           {"backtrace", text(report.backtrace)},
                           {"logTail", text(report.log_tail)},
                           {"thread", text(report.thread)},
                           {"occurredAt", signed_integer(report.occurred_at)},
                           {"screen", text(report.screen)},
                           {"offlineMode", wire::flag(report.offline_mode)}}));
    return report;
}

CrashReport CrashContext::report(std::string_view kind) const {
    CrashReport out;
    out.device_id = device_id;
    out.version = version;
    out.os = os;
    out.os_version = os_version;
    out.arch = arch;
    out.locale = locale;
    out.kind = std::string(kind);
    out.occurred_at = unix_seconds();
    out.screen = screen;
    out.offline_mode = offline_mode;
    return out;
}

CrashReport panic_report(const CrashContext& context, const Panic& panic, const applog::AppLog& log,
                         const config::CrashSettings& settings) {
    CrashReport report = context.report("panic");
    report.message = panic.message;
    report.location = panic.location;
    report.thread = panic.thread.empty() ? "unnamed" : panic.thread;
    report.backtrace = panic.backtrace;
    report.log_tail = log.tail(settings.log_lines, settings.log_max_bytes);
    return report;
}

CrashReport unclean_exit_report(const CrashContext& context, const applog::AppLog& log,
                                const config::CrashSettings& settings) {
    // The time stamp is that of this call, not the moment the previous run ended; message,
    // location, backtrace and thread stay empty.
    CrashReport report = context.report("unclean_exit");
    report.log_tail = log.tail(settings.log_lines, settings.log_max_bytes);
    return report;
}

std::optional<std::filesystem::path> home_dir() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give, and 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns 0 with `found` null when the user has no entry. The strings it finds live
    // in `buffer`, so the path is built before that goes away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        !*found->pw_dir)
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::string thread_name() {
    // The kernel keeps at most 15 bytes of a name plus the terminator, which can split a
    // multi-byte character, so the result goes through `sanitize`.
    char name[17] = {};
    if (::prctl(PR_GET_NAME, name, 0, 0, 0) != 0 || name[0] == '\0')
        return "unnamed";
    return text::utf8::sanitize(name);
}

std::string capture_backtrace(int skip) {
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    // Return addresses point past the call, which after a call that never
    // returns is already the next function.
    for (int i = 0; i < count; ++i)
        frames[i] = static_cast<char*>(frames[i]) - 1;
    // One malloc block holds both the pointers and the strings, so a single free releases them. If
    // it is null, each frame is written as "?".
    std::unique_ptr<char*, decltype(&std::free)> symbols(::backtrace_symbols(frames, count), &std::free);
    std::string out;
    // Frame 0 is this function, hence the extra one: with `skip` 1 the output starts at frame 2
    // and leaves out the caller too.
    for (int i = skip + 1; i < count; ++i) {
        if (!out.empty())
            out += '\n';
        out += symbols ? demangled_frame(symbols.get()[i]) : std::string("?");
    }
    return text::utf8::sanitize(out);
}

} // namespace core::crash

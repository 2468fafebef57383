/*
 * Formats events as text lines, appends them to a log file and selects the newest lines of such a
 * file. AppLog::record is the writing path: under the lock shared by copies it trims the file if
 * needed, creates the folder, then appends. Trimming and both forms of tail rest on tail_of, so
 * they count lines and bytes alike. File errors end the operation early and are not reported to
 * the caller.
 */
#include "core/applog/app_log.hpp"

#include "core/text/utf8.hpp"
#include "core/variant/overloaded.hpp"

#include <cerrno>
#include <chrono>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace core::applog {
namespace {

std::optional<std::string> read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return content;
}

bool is_utf8(std::string_view text) { return text::utf8::is_valid(text); }

// Loops because write may take only part of the bytes. An interrupted call is repeated; a result
// of zero counts as failure, so the loop cannot spin without progress.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t done = ::write(fd, bytes.data(), bytes.size());
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

std::uint64_t unix_seconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A clock set before 1970 gives 0 instead of wrapping to a huge unsigned number.
    return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

} // namespace

std::string event_text(const LogEvent& event) {
    // There is no catch-all lambda, so a new LogEvent alternative must get its own text here
    // before the code compiles.
    return std::visit(core::Overloaded{
                          [](const SessionStarted& e) { return fmt::format("INFO session started v{}", e.version); },
                          [](const SessionEnded&) { return std::string("INFO session ended"); },
                          [](const Screen& e) { return fmt::format("INFO screen {}", e.name); },
                          [](const JobFailed& e) { return fmt::format("ERROR job failed: {}", e.kind); },
                          [](const UncleanExit&) { return std::string("WARN previous session ended uncleanly"); },
                          [](const CrashReportsSent& e) { return fmt::format("INFO crash reports sent: {}", e.count); },
                          [](const OpenFailed& e) { return fmt::format("WARN file not opened: {}", e.cause); },
                      },
                      event);
}

// The views in kept point into content, which must stay alive until the join. For "a\nb\nc" with
// two lines and 3 bytes, the line limit leaves b and c at 4 bytes, then the byte limit drops b and
// the result is "c".
std::string tail_of(std::string_view content, std::size_t max_lines, std::uint64_t max_bytes) {
    std::deque<std::string_view> kept;
    std::uint64_t bytes = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        kept.push_back(line);
        bytes += line.size() + 1;
        if (kept.size() > max_lines) {
            bytes -= kept.front().size() + 1;
            kept.pop_front();
        }
    }
    // Only whole lines are dropped, so a newest line that alone exceeds max_bytes leaves an empty
    // result.
    while (!kept.empty() && bytes > max_bytes) {
        bytes -= kept.front().size() + 1;
        kept.pop_front();
    }
    std::string joined;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += kept[i];
    }
    return joined;
}

std::string tail(const std::filesystem::path& file, std::size_t max_lines, std::uint64_t max_bytes) {
    auto content = read_all(file);
    if (!content || !is_utf8(*content))
        return {};
    return tail_of(*content, max_lines, max_bytes);
}

AppLog::AppLog(std::filesystem::path file, std::uint64_t cap)
    : m_path(std::move(file)), m_lock(std::make_shared<std::mutex>()), m_cap(cap) {}

std::string AppLog::tail(std::size_t max_lines, std::uint64_t max_bytes) const {
    return applog::tail(m_path, max_lines, max_bytes);
}

void AppLog::trim_if_over_cap() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_path, error);
    if (error || size <= m_cap)
        return;
    // Cut on bytes at line feeds: one torn UTF-8 sequence must not cost the
    // whole log just when a crash report wants its newest lines.
    auto content = read_all(m_path);
    if (!content)
        return;
    // SIZE_MAX switches the line limit off. Since tail_of counts a line feed for each line, the
    // text still fits half the cap after its final feed is put back.
    std::string kept = tail_of(*content, SIZE_MAX, m_cap / 2);
    if (!kept.empty())
        kept += '\n';
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return;
    static_cast<void>(write_all(fd, kept));
    ::close(fd);
}

void AppLog::record(const LogEvent& event) const {
    // Held across trimming and appending, so no line from another copy can land between the read
    // and the truncation and be lost.
    std::lock_guard guard(*m_lock);
    trim_if_over_cap();
    std::error_code ignored;
    if (m_path.has_parent_path())
        std::filesystem::create_directories(m_path.parent_path(), ignored);
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    static_cast<void>(write_all(fd, fmt::format("{} {}\n", unix_seconds(), event_text(event))));
    ::close(fd);
}

} // namespace core::applog

/*
 * Keeps crash reports as files in one folder and tracks with a marker file whether the last run
 * ended normally. `save` sanitises a report, creates a new file for it and prunes the folder;
 * `pending` reads the files back through CrashReport::from_json. Both pruning and reading rely on
 * `files` sorting by name, since names start with the time in nanoseconds. SessionMarker stands
 * apart from the store: `begin` belongs at start-up and `end` at a normal exit.
 */
#include "core/crash/crash_store.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "core/platform/unique_fd.hpp"
#include "core/text/utf8.hpp"

namespace core::crash {

namespace fs = std::filesystem;

namespace {

std::uint64_t unix_nanos() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    return nanos < 0 ? 0 : static_cast<std::uint64_t>(nanos);
}

Result<void> write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as a failure too, otherwise the loop could spin without progress; a
        // short write just continues with the rest.
        if (written <= 0)
            return fail(CoreError::io_errno(path));
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Create-new, so a second report of the same instant never replaces the first.
Result<fs::path> create_report(const fs::path& folder, std::string_view json) {
    // The time is read once, so a clash changes only the attempt number. After 1000 taken names
    // the EEXIST error is returned.
    const std::uint64_t nanos = unix_nanos();
    for (unsigned attempt = 1;; ++attempt) {
        const fs::path path = folder / report_file_name(nanos, ::getpid(), attempt);
        platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd && errno == EEXIST && attempt < 1000)
            continue;
        if (!fd)
            return fail(CoreError::io_errno(path));
        TRY(write_all(fd.get(), json, path));
        return path;
    }
}

} // namespace

std::string report_file_name(std::uint64_t unix_nanos, long pid, unsigned attempt) {
    // With time 5 and process 42, attempt 1 gives "5-42.json" and attempt 3 gives "5-42-3.json".
    if (attempt <= 1)
        return fmt::format("{}-{}.json", unix_nanos, pid);
    return fmt::format("{}-{}-{}.json", unix_nanos, pid, attempt);
}

Result<fs::path> CrashStore::save(const CrashReport& report) const {
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error)
        return fail(CoreError::io(m_folder, error));
    const fs::path path = TRY(create_report(m_folder, report.sanitized(m_settings, m_home).to_json()));
    // Pruning follows the write so that the new file is counted; its failures do not affect the
    // result.
    prune();
    return path;
}

void CrashStore::prune() const {
    std::vector<fs::path> all = files();
    if (all.size() <= m_settings.max_pending)
        return;
    // The early return above keeps this unsigned subtraction from wrapping. With 12 files and a
    // limit of 10, the first two in name order go.
    const std::size_t extra = all.size() - m_settings.max_pending;
    for (std::size_t i = 0; i < extra; ++i) {
        std::error_code ignored;
        fs::remove(all[i], ignored);
    }
}

std::vector<fs::path> CrashStore::files() const {
    std::vector<fs::path> out;
    std::error_code error;
    // A missing folder or a failing step sets `error` and ends the loop, leaving what was gathered
    // so far.
    for (fs::directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".json")
            out.push_back(it->path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::pair<fs::path, CrashReport>> CrashStore::pending() const {
    std::vector<std::pair<fs::path, CrashReport>> out;
    for (const fs::path& file : files()) {
        std::ifstream in(file, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof())
            continue;
        if (!text::utf8::is_valid(text))
            continue;
        Result<CrashReport> report = CrashReport::from_json(text);
        // Besides applying the current limits, this scrubs reports from the signal handler, which
        // puts only the home path out of its texts.
        if (report)
            out.emplace_back(file, report->sanitized(m_settings, m_home));
    }
    return out;
}

void CrashStore::remove(const fs::path& file) const {
    std::error_code ignored;
    fs::remove(file, ignored);
}

SessionMarker SessionMarker::begin(fs::path file) {
    std::error_code error;
    // Checked before the file is written below, which would make it exist. symlink_status does not
    // follow links, so a dangling link counts as present, while a failed check counts as absent.
    const bool existed = fs::exists(fs::symlink_status(file, error)) && !error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << fmt::format("{}", ::getpid());
    return SessionMarker(std::move(file), existed);
}

void SessionMarker::end() const {
    std::error_code ignored;
    fs::remove(m_file, ignored);
}

} // namespace core::crash

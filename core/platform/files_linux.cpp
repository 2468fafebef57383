#include "core/platform/platform.hpp"

#include <cerrno>
#include <string>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core::platform {

LockOutcome try_lock_exclusive(int fd, std::error_code& error) {
    // flock, not fcntl: record locks are per process and vanish when any of
    // its descriptors of the file closes.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            return LockOutcome::HeldElsewhere;
        error = std::error_code(errno, std::generic_category());
        return LockOutcome::Failed;
    }
    return LockOutcome::Taken;
}

int lock_exclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

Result<void> create_private_dirs(const std::filesystem::path& dir) {
    std::error_code error;
    if (std::filesystem::is_directory(dir, error))
        return {};
    if (dir.has_parent_path() && dir.parent_path() != dir)
        TRY(create_private_dirs(dir.parent_path()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(CoreError::io_errno(dir));
    if (!std::filesystem::is_directory(dir, error))
        return fail(CoreError::io(dir, error ? error : std::make_error_code(std::errc::not_a_directory)));
    return {};
}

namespace {

bool is_private_dir(const std::filesystem::path& dir) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace

Result<std::filesystem::path> private_folder(const std::filesystem::path& preferred) {
    // Someone else's folder, a link, or one open to others is never used.
    // The fallbacks carry the user id and a number, so every run of this
    // user finds the same one instead of leaving a new folder behind.
    constexpr int fallbacks = 16;
    const std::filesystem::path user_named = preferred.string() + "-" + std::to_string(::geteuid());
    for (int attempt = -1; attempt < fallbacks; ++attempt) {
        const std::filesystem::path candidate =
            attempt < 0 ? preferred : attempt == 0 ? user_named : std::filesystem::path(user_named.string() + "-" + std::to_string(attempt));
        // An existing folder is checked like a new one: EEXIST proves nothing.
        static_cast<void>(::mkdir(candidate.c_str(), 0700));
        if (is_private_dir(candidate))
            return candidate;
    }
    return fail(CoreError::io(preferred, std::make_error_code(std::errc::permission_denied)));
}

} // namespace core::platform

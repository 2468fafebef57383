#include "core/disk/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "core/platform/unique_fd.hpp"

namespace core::disk {
namespace {

using platform::UniqueFd;

CoreError io(const std::filesystem::path& path, std::errc code) { return CoreError::io(path, std::make_error_code(code)); }

CoreError refusal(const struct stat& status, const std::filesystem::path& path, std::uintmax_t limit) {
    if (S_ISDIR(status.st_mode))
        return io(path, std::errc::is_a_directory);
    if (!S_ISREG(status.st_mode))
        return CoreError::convert(fmt::format("{} is not a regular file (a device, pipe or socket)", path.string()));
    return CoreError::convert(fmt::format("{} is {} MiB, more than the {} MiB a file read here may hold", path.string(),
                                          static_cast<std::uintmax_t>(status.st_size) >> 20, limit >> 20));
}

bool acceptable(const struct stat& status, std::uintmax_t limit) {
    return S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) <= limit;
}

} // namespace

Result<std::uintmax_t> check_input_file(const std::filesystem::path& path, std::uintmax_t limit) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fail(CoreError::io_errno(path));
    if (!acceptable(status, limit))
        return fail(refusal(status, path, limit));
    return static_cast<std::uintmax_t>(status.st_size);
}

Result<std::vector<std::byte>> read_input_file(const std::filesystem::path& path, std::uintmax_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return fail(CoreError::io_errno(path));
    // Checked on the open file: the path may be swapped after a stat.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return fail(CoreError::io_errno(path));
    if (!acceptable(status, limit))
        return fail(refusal(status, path, limit));
    std::vector<std::byte> bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::byte buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(CoreError::io_errno(path));
        if (n == 0)
            break;
        // A file that grows while read is still held to the limit.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            status.st_size = static_cast<off_t>(bytes.size() + static_cast<std::size_t>(n));
            return fail(refusal(status, path, limit));
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

std::filesystem::path save_target(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // As the kernel does: a chain longer than this is a loop.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(current, ec))
            return current;
        auto next = std::filesystem::read_symlink(current, ec);
        if (ec)
            return path;
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return path;
}

} // namespace core::disk

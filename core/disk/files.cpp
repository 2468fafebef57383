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

// Whole mebibytes where that is exact or large; a tenth of one below ten.
std::string mebibytes(std::uintmax_t bytes) {
    constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
    if (bytes % mib == 0 || bytes >= 10 * mib)
        return fmt::format("{} MiB", bytes / mib);
    return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / static_cast<double>(mib));
}

// A size past `limit`, said so that it reads as more: in bytes where the
// mebibytes would read the same ("2048 MiB, more than the 2048 MiB").
std::string size_past(std::uintmax_t bytes, std::uintmax_t limit) {
    std::string size = mebibytes(bytes);
    return size != mebibytes(limit) ? size : fmt::format("{} bytes", bytes);
}

CoreError refusal(const struct stat& status, const std::filesystem::path& path, std::uintmax_t limit) {
    if (S_ISDIR(status.st_mode))
        return io(path, std::errc::is_a_directory);
    if (!S_ISREG(status.st_mode))
        return CoreError::convert(fmt::format("{} is not a regular file (a device, pipe or socket)", path.string()));
    return CoreError::convert(fmt::format("{} is {}, more than the {} a file read here may hold", path.string(),
                                          size_past(static_cast<std::uintmax_t>(status.st_size), limit), mebibytes(limit)));
}

bool acceptable(const struct stat& status, std::uintmax_t limit) {
    return S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) <= limit;
}

Result<std::uintmax_t> check_path(const std::filesystem::path& path, std::uintmax_t limit, Links links) {
    struct stat status {};
    if ((links == Links::Followed ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return fail(CoreError::io_errno(path));
    if (S_ISLNK(status.st_mode))
        return fail(io(path, std::errc::too_many_symbolic_link_levels));
    if (!acceptable(status, limit))
        return fail(refusal(status, path, limit));
    return static_cast<std::uintmax_t>(status.st_size);
}

} // namespace

Result<std::uintmax_t> check_input_file(const std::filesystem::path& path, std::uintmax_t limit) {
    return check_path(path, limit, Links::Followed);
}

Result<InputFile> InputFile::open(const std::filesystem::path& path, std::uintmax_t limit, Links links) {
    TRY(check_path(path, limit, links));
    const int no_follow = links == Links::NotFollowed ? O_NOFOLLOW : 0;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | no_follow));
    if (!fd)
        return fail(CoreError::io_errno(path));
    // Checked again on the open file: the path may be swapped after the stat.
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return fail(CoreError::io_errno(path));
    if (!acceptable(status, limit))
        return fail(refusal(status, path, limit));
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(CoreError::io_errno(path));
    return InputFile(std::move(fd), path, limit, static_cast<std::uintmax_t>(status.st_size));
}

Result<std::size_t> InputFile::read(std::span<std::byte> buffer) {
    for (;;) {
        const ssize_t n = ::read(m_fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(CoreError::io_errno(m_path));
        m_read += static_cast<std::uintmax_t>(n);
        if (m_read > m_limit) {
            struct stat status {};
            status.st_mode = S_IFREG;
            status.st_size = static_cast<off_t>(m_read);
            return fail(refusal(status, m_path, m_limit));
        }
        return static_cast<std::size_t>(n);
    }
}

Result<std::size_t> InputFile::fill(std::span<std::byte> buffer) {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const std::size_t n = TRY(read(buffer.subspan(filled)));
        if (n == 0)
            break;
        filled += n;
    }
    return filled;
}

Result<std::size_t> InputFile::fill_at(std::uint64_t offset, std::span<std::byte> buffer) const {
    std::size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t n = ::pread(m_fd.get(), buffer.data() + filled, buffer.size() - filled,
                                  static_cast<off_t>(offset + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(CoreError::io_errno(m_path));
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    return filled;
}

Result<std::vector<std::byte>> read_input_file(const std::filesystem::path& path, std::uintmax_t limit, Links links) {
    auto file = TRY(InputFile::open(path, limit, links));
    return file.read_rest<std::byte>();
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

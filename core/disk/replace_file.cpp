#include "core/disk/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "core/disk/files.hpp"
#include "core/platform/pending.hpp"
#include "core/platform/platform.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::disk {
namespace {

using platform::UniqueFd;

std::string random_suffix() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::byte random[6];
    platform::os_random(random);
    std::string out;
    for (std::byte b : random)
        out += alphabet[std::to_integer<std::size_t>(b) % alphabet.size()];
    return out;
}

Result<int> create_sibling(const std::filesystem::path& directory, std::filesystem::path& path) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = directory / (".tmp" + random_suffix());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    return fail(CoreError::io_errno(directory));
}

Result<void> write_all(int fd, std::span<const std::byte> bytes, const std::filesystem::path& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(CoreError::io_errno(path));
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Result<void> fill(int fd, const std::filesystem::path& target, std::span<const std::byte> bytes,
                  const std::filesystem::path& path) {
    // Only the permission bits: a new file keeps what the umask gave it.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        ::fchmod(fd, existing.st_mode & 07777) != 0)
        return fail(CoreError::io_errno(path));
    TRY(write_all(fd, bytes, path));
    if (::fsync(fd) != 0)
        return fail(CoreError::io_errno(path));
    return {};
}

bool alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool is_temporary_name(std::string_view name) {
    if (name.size() == 10 && name.starts_with(".tmp"))
        return std::ranges::all_of(name.substr(4), alnum);
    const auto mark = name.rfind(".tmp-");
    if (mark == std::string_view::npos || mark == 0 || mark + 5 == name.size())
        return false;
    return std::ranges::all_of(name.substr(mark + 5), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

Result<void> put_in_place(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink < 2) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return fail(CoreError::io_errno(target));
        return {};
    }
    // Only once the whole content is on disk beside it is the shared file cut and refilled.
    auto bytes = TRY(read_input_file(temporary, std::uintmax_t(-1)));
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd)
        return fail(CoreError::io_errno(target));
    TRY(write_all(fd.get(), bytes, target));
    if (::fsync(fd.get()) != 0)
        return fail(CoreError::io_errno(target));
    ::unlink(temporary.c_str());
    return {};
}

std::size_t remove_stale_temporaries(const std::filesystem::path& folder, std::filesystem::file_time_type before) {
    std::size_t removed = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code entry_ec;
        if (!is_temporary_name(name) || !it->is_regular_file(entry_ec) || it->is_symlink(entry_ec))
            continue;
        const auto written = it->last_write_time(entry_ec);
        if (entry_ec || written >= before)
            continue;
        if (std::filesystem::remove(it->path(), entry_ec))
            ++removed;
    }
    return removed;
}

Result<void> replace_file(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    // Through a link to the file it names: replacing the link would leave that file unedited.
    const std::filesystem::path target = save_target(path);
    std::filesystem::path directory = target.parent_path();
    if (directory.empty())
        directory = ".";
    std::filesystem::path temporary;
    const int fd = TRY(create_sibling(directory, temporary));
    const platform::Pending pending(temporary);
    auto done = fill(fd, target, bytes, temporary);
    if (::close(fd) != 0 && done)
        done = fail(CoreError::io_errno(temporary));
    if (done)
        done = put_in_place(temporary, target);
    if (!done) {
        ::unlink(temporary.c_str());
        return done;
    }
    // The rename itself lasts only once the folder is on disk too.
    if (UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
        ::fsync(folder.get());
    return {};
}

} // namespace core::disk

#include "core/disk/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <cerrno>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "core/disk/file_lock.hpp"
#include "core/disk/files.hpp"
#include "core/platform/pending.hpp"
#include "core/platform/platform.hpp"

namespace core::disk {
namespace {

using platform::UniqueFd;

constexpr std::size_t buffer_size = std::size_t{1} << 16;

CoreError io(const std::filesystem::path& path, int error) {
    return CoreError::io(path, std::error_code(error, std::generic_category()));
}

// What opening a pipe or a socket for writing fails with says "no such
// device or address"; the user is told what is the matter instead.
class UnwritableCategory : public std::error_category {
public:
    enum Code { UnreadPipe = 1, Socket };
    const char* name() const noexcept override { return "unwritable output"; }
    std::string message(int code) const override {
        return code == UnreadPipe ? "nobody reads the pipe" : "it is a socket, not a file";
    }
};

CoreError unwritable(const std::filesystem::path& path, UnwritableCategory::Code code) {
    static const UnwritableCategory category;
    return CoreError::io(path, std::error_code(code, category));
}

std::string random_suffix() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::byte random[6];
    platform::os_random(random);
    std::string out;
    for (std::byte b : random)
        out += alphabet[std::to_integer<std::size_t>(b) % alphabet.size()];
    return out;
}

// Read and written: a shared target is refilled from it. A failure names the output.
Result<UniqueFd> create_sibling(const std::filesystem::path& named, const std::filesystem::path& directory, mode_t mode,
                                std::filesystem::path& path, std::unique_ptr<platform::Pending>& pending) {
    // Registered before it can exist, and no signal comes between the
    // creation and the registration of one that is ours.
    const platform::SignalsHeld held;
    int error = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = directory / (".tmp" + random_suffix());
        pending = std::make_unique<platform::Pending>(path);
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        error = errno;
        if (fd)
            return fd;
        // Someone else's, or none.
        pending.reset();
        if (error != EEXIST)
            break;
    }
    path.clear();
    return fail(io(named, error));
}

// Not while another writer is between reading the file and replacing it.
// Without the lock (a file this user may not open) the replace goes on: it
// never waited before.
std::optional<FileLock> lock_of(const std::filesystem::path& target) {
    auto lock = FileLock::take(target);
    return lock ? std::optional<FileLock>(std::move(*lock)) : std::nullopt;
}

// 0 or the errno of the first failed write.
int write_all(int fd, std::span<const std::byte> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Devices and pipes have nothing to flush: only a real failure counts.
int sync(int fd) {
    if (::fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
        return 0;
    return errno;
}

// Copies what `from` holds from its start into `to`; 0 or the errno.
int copy_into(int from, int to) {
    std::vector<std::byte> buffer(buffer_size);
    if (::lseek(from, 0, SEEK_SET) != 0)
        return errno;
    for (;;) {
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (int error = write_all(to, std::span(buffer.data(), static_cast<std::size_t>(n))))
            return error;
    }
}

// Opens an existing output to write into; a pipe nobody reads fails rather than waits.
int open_for_writing(const std::filesystem::path& target, UniqueFd& fd) {
    fd = UniqueFd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return errno;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return errno;
    return 0;
}

// Refills a file that has other hard links (or is no regular file) with the
// content of `from`, on disk already: so every link keeps seeing one file.
// The room is taken first, so a full disk fails before an old byte goes.
int refill(int from, const std::filesystem::path& target, const struct stat& status) {
    struct stat source {};
    if (::fstat(from, &source) != 0)
        return errno;
    UniqueFd fd;
    if (int error = open_for_writing(target, fd))
        return error;
    // Two writers refilling one file would interleave their bytes: place() holds the FileLock.
    const bool regular = S_ISREG(status.st_mode);
    if (regular && source.st_size > 0) {
        const int room = ::posix_fallocate(fd.get(), 0, source.st_size);
        if (room != 0 && room != EOPNOTSUPP && room != EINVAL)
            return room;
    }
    if (int error = copy_into(from, fd.get()))
        return error;
    if (regular && ::ftruncate(fd.get(), source.st_size) != 0)
        return errno;
    if (int error = sync(fd.get()))
        return error;
    if (::close(fd.get()) != 0) {
        const int error = errno;
        (void)fd.release();
        return error;
    }
    (void)fd.release();
    return 0;
}

// After `temporary` (open as `fd`) holds the whole content on disk: puts it
// where `target` is, under the target's FileLock. 0 or the errno.
int place(int fd, const std::filesystem::path& temporary, const std::filesystem::path& target) {
    struct stat status {};
    if (::stat(target.c_str(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_nlink < 2)) {
        if (::rename(temporary.c_str(), target.c_str()) != 0)
            return errno;
        return 0;
    }
    if (S_ISDIR(status.st_mode))
        return EISDIR;
    if (int error = refill(fd, target, status))
        return error;
    ::unlink(temporary.c_str());
    return 0;
}

void sync_folder(const std::filesystem::path& directory) {
    // The rename itself lasts only once the folder is on disk too.
    if (UniqueFd folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder)
        ::fsync(folder.get());
}

std::filesystem::path folder_of(const std::filesystem::path& target) {
    auto directory = target.parent_path();
    return directory.empty() ? std::filesystem::path(".") : directory;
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

Result<OutputFile> OutputFile::open(const std::filesystem::path& path) {
    OutputFile out;
    out.m_named = path;
    // Through a link to the file it names: replacing the link would leave that file unedited.
    out.m_target = save_target(path);
    struct stat status {};
    const bool exists = ::stat(out.m_target.c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return fail(CoreError::io_errno(path));
    if (exists && S_ISDIR(status.st_mode))
        return fail(io(path, EISDIR));
    if (exists && !S_ISREG(status.st_mode)) {
        // Written into as it is, never replaced.
        if (int error = open_for_writing(out.m_target, out.m_fd)) {
            if (error == ENXIO && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
                return fail(unwritable(path, S_ISFIFO(status.st_mode) ? UnwritableCategory::UnreadPipe
                                                                       : UnwritableCategory::Socket));
            return fail(io(path, error));
        }
    } else {
        // Private until it holds the old file's bits; a new file gets what the umask gives.
        out.m_fd = TRY(create_sibling(path, folder_of(out.m_target), exists ? 0600 : 0666, out.m_temporary, out.m_pending));
        if (exists) {
            if (status.st_uid != ::geteuid() || status.st_gid != ::getegid())
                (void)::fchown(out.m_fd.get(), status.st_uid, status.st_gid);
            if (::fchmod(out.m_fd.get(), status.st_mode & 07777) != 0) {
                const int error = errno;
                out.abandon();
                return fail(io(path, error));
            }
        }
    }
    out.m_buffer.reserve(buffer_size);
    return out;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_named(std::move(other.m_named)), m_target(std::move(other.m_target)),
      m_temporary(std::exchange(other.m_temporary, {})), m_fd(std::move(other.m_fd)),
      m_pending(std::move(other.m_pending)), m_buffer(std::move(other.m_buffer)), m_size(other.m_size),
      m_error(std::move(other.m_error)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        abandon();
        m_named = std::move(other.m_named);
        m_target = std::move(other.m_target);
        m_temporary = std::exchange(other.m_temporary, {});
        m_fd = std::move(other.m_fd);
        m_pending = std::move(other.m_pending);
        m_buffer = std::move(other.m_buffer);
        m_size = other.m_size;
        m_error = std::move(other.m_error);
    }
    return *this;
}

OutputFile::~OutputFile() { abandon(); }

void OutputFile::abandon() noexcept {
    m_fd.reset();
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_pending.reset();
}

Result<void> OutputFile::failure(int error) {
    if (!m_error)
        m_error = io(m_named, error);
    return fail(*m_error);
}

Result<void> OutputFile::flush_buffer() {
    if (m_buffer.empty())
        return {};
    const int error = write_all(m_fd.get(), m_buffer);
    m_buffer.clear();
    if (error)
        return failure(error);
    return {};
}

Result<void> OutputFile::write(std::span<const std::byte> bytes) {
    if (m_error)
        return fail(*m_error);
    if (!m_fd)
        return failure(EBADF);
    m_size += bytes.size();
    if (m_buffer.size() + bytes.size() <= buffer_size) {
        m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
        return {};
    }
    TRY(flush_buffer());
    if (bytes.size() < buffer_size) {
        m_buffer.insert(m_buffer.end(), bytes.begin(), bytes.end());
        return {};
    }
    if (int error = write_all(m_fd.get(), bytes))
        return failure(error);
    return {};
}

Result<void> OutputFile::commit() {
    auto done = [&]() -> Result<void> {
        if (m_error)
            return fail(*m_error);
        if (!m_fd)
            return failure(EBADF);
        TRY(flush_buffer());
        // A rename that reaches the disk before the data would leave an empty file after a power loss.
        if (int error = sync(m_fd.get()))
            return failure(error);
        if (!m_temporary.empty()) {
            const auto lock = lock_of(m_target);
            // Not cut in two by a signal: the status then says whether the new file is in place.
            platform::SignalsHeld held;
            if (int error = place(m_fd.get(), m_temporary, m_target))
                return failure(error);
            m_temporary.clear();
            m_pending.reset();
            held.output_in_place();
            sync_folder(folder_of(m_target));
        }
        const int fd = m_fd.get();
        (void)m_fd.release();
        if (::close(fd) != 0)
            return failure(errno);
        return {};
    }();
    abandon();
    return done;
}

Result<void> replace_file(const std::filesystem::path& target, std::span<const std::span<const std::byte>> pieces) {
    auto out = TRY(OutputFile::open(target));
    for (const auto piece : pieces)
        TRY(out.write(piece));
    return out.commit();
}

Result<void> replace_file(const std::filesystem::path& target, std::span<const std::byte> bytes) {
    return replace_file(target, std::span(&bytes, 1));
}

Result<void> replace_file_from(const std::filesystem::path& target, const std::filesystem::path& source) {
    auto in = TRY(InputFile::open(source, std::numeric_limits<std::uintmax_t>::max()));
    auto out = TRY(OutputFile::open(target));
    std::vector<std::byte> buffer(buffer_size);
    while (const std::size_t n = TRY(in.read(buffer)))
        TRY(out.write(std::span(buffer.data(), n)));
    return out.commit();
}

Result<void> put_in_place(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    UniqueFd fd(::open(temporary.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        return fail(CoreError::io_errno(temporary));
    const auto lock = lock_of(target);
    if (int error = place(fd.get(), temporary, target))
        return fail(io(target, error));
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

} // namespace core::disk

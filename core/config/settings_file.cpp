#include "core/config/settings_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::config {
namespace {

class InvalidDataCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "invalid data"; }
    std::string message(int) const override { return "stream did not contain valid UTF-8"; }
};

// A descriptor that closes itself; closing after a write is checked by hand.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool is_not_found(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

Result<void> write_all(int fd, std::string_view text, const std::filesystem::path& path) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(CoreError::io_errno(path));
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> write_temporary(const std::filesystem::path& temp, const std::filesystem::path& target,
                             std::string_view text) {
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return fail(CoreError::io_errno(target));
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0)
        ::fchmod(fd.get(), old.st_mode & 07777);
    TRY(write_all(fd.get(), text, target));
    if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0)
        return fail(CoreError::io_errno(target));
    return {};
}

} // namespace

std::error_code invalid_utf8_error() {
    static const InvalidDataCategory category;
    return {1, category};
}

bool is_utf8(std::string_view bytes) { return text::utf8::is_valid(bytes); }

Result<std::optional<std::string>> read_settings_file(const std::filesystem::path& file) {
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found || (ec && is_not_found(ec)))
        return std::optional<std::string>();
    if (ec)
        return fail(CoreError::io(file, ec));
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        return fail(CoreError::io_errno(file));
    std::string text;
    char buffer[16384];
    for (;;) {
        ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(CoreError::io_errno(file));
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    if (!is_utf8(text))
        return fail(CoreError::io(file, invalid_utf8_error()));
    return std::optional<std::string>(std::move(text));
}

Result<void> replace_file(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::path temp = file;
    temp += fmt::format(".tmp-{}", ::getpid());
    ::unlink(temp.c_str()); // left behind by a process that stopped mid-write
    if (auto written = write_temporary(temp, file, text); !written) {
        ::unlink(temp.c_str());
        return written;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        ::unlink(temp.c_str());
        return fail(CoreError::io(file, ec));
    }
    return {};
}

Result<std::filesystem::path> set_aside(const std::filesystem::path& file, std::chrono::system_clock::time_point now) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    std::filesystem::path target = file;
    target += fmt::format(".broken-{}", secs);
    // Never replace an earlier broken copy: it may hold other settings.
    std::error_code probe;
    for (int n = 2; std::filesystem::exists(target, probe); ++n) {
        target = file;
        target += fmt::format(".broken-{}-{}", secs, n);
    }
    std::error_code ec;
    std::filesystem::rename(file, target, ec);
    if (ec)
        return fail(CoreError::io(file, ec));
    return target;
}

} // namespace core::config

#include "core/config/settings_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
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

private:
    int m_fd;
};

bool is_not_found(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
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
    return disk::replace_file(file, std::as_bytes(std::span(text.data(), text.size())));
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

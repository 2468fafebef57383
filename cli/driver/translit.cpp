#include "cli/driver/translit.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "core/error/core_error.hpp"
#include "core/platform/platform.hpp"
#include "core/transliterate/transliterate.hpp"

namespace cli::driver {
namespace {

// All of standard input with read(2), into a buffer never cleared first and
// backed by large pages: sized by the file when it is one, else doubling.
bool read_input(std::string& input) {
    struct stat status{};
    std::size_t room = std::size_t{1} << 20;
    if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        room = static_cast<std::size_t>(status.st_size) + 1; // the one more byte sees the end
    std::size_t filled = 0;
    for (;;) {
        if (filled == input.size())
            input.resize_and_overwrite(std::max(room, input.size() * 2), [&](char* data, std::size_t size) {
                core::platform::advise_large_pages(data + filled, size - filled);
                return size;
            });
        const ssize_t got = ::read(STDIN_FILENO, input.data() + filled, input.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    input.resize(filled);
    return true;
}

bool write_output(std::string_view output) {
    while (!output.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, output.data(), output.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        output.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

int report_error(const core::CoreError& error) {
    std::fprintf(stderr, "error: %s\n", error.text().c_str());
    return 1;
}

} // namespace

int translit(std::string_view from, std::string_view to) {
    std::string input;
    if (!read_input(input))
        return report_error(core::CoreError::io_errno("standard input"));
    const auto converted = core::transliterate::transliterate(input, from, to);
    if (!converted)
        return report_error(core::CoreError::config("no transliteration from " + std::string(from) + " to " + std::string(to)));
    if (!write_output(*converted))
        return report_error(core::CoreError::io_errno("standard output"));
    return 0;
}

} // namespace cli::driver

#include "cli/driver/translit.hpp"

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Reads into `buffer` after its first `filled` bytes, growing it when full;
// returns the bytes read, 0 at the end, or -1 on an error.
ssize_t read_more(std::string& buffer, std::size_t filled) {
    if (filled == buffer.size())
        buffer.resize_and_overwrite(buffer.size() * 2, [](char*, std::size_t size) { return size; });
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer.data() + filled, buffer.size() - filled);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

int report_error(const core::CoreError& error) {
    std::fprintf(stderr, "error: %s\n", error.text().c_str());
    return 1;
}

// Piece by piece through one buffer, each piece cut after a byte that no key
// reaches across: it stays in the caches, and neither the input nor the
// output is ever held whole.
int translit_in_pieces(const std::bitset<256>& ends, std::string_view from, std::string_view to) {
    constexpr std::size_t block = std::size_t{1} << 20;
    std::string buffer;
    buffer.resize_and_overwrite(block, [](char*, std::size_t size) { return size; });
    std::size_t filled = 0;
    // Just past the last piece end held; the bytes read are searched once
    // each, however small the reads a pipe gives.
    std::size_t cut = 0;
    for (;;) {
        const ssize_t got = read_more(buffer, filled);
        if (got < 0)
            return report_error(core::CoreError::io_errno("standard input"));
        for (std::size_t at = filled + static_cast<std::size_t>(got); at > filled; --at)
            if (ends[static_cast<unsigned char>(buffer[at - 1])]) {
                cut = at;
                break;
            }
        filled += static_cast<std::size_t>(got);
        if (got == 0)
            cut = filled;
        // Whole pieces once a block is in; a piece longer than that waits whole.
        if (cut > 0 && (got == 0 || filled >= block)) {
            if (!write_output(*core::transliterate::transliterate(std::string_view(buffer.data(), cut), from, to)))
                return report_error(core::CoreError::io_errno("standard output"));
            std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
            filled -= cut;
            cut = 0;
        }
        if (got == 0)
            return 0;
    }
}

} // namespace

int translit(std::string_view from, std::string_view to) {
    if (const auto ends = core::transliterate::piece_ends(from, to); ends.any())
        return translit_in_pieces(ends, from, to);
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

/*
 * Fills a buffer with random bytes from getrandom and turns to /dev/urandom for whatever is still
 * lacking. The process ends if both fail, so a caller that gets control back has a full buffer.
 */
#include "core/platform/platform.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace core::platform {
namespace {

bool from_urandom(std::span<std::byte> out) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < out.size()) {
        ssize_t got = ::read(fd, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // End of file counts as failure like an error does, or the loop would never end.
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done == out.size();
}

} // namespace

void os_random(std::span<std::byte> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // A call may deliver fewer bytes than asked for, hence the loop; an empty span makes no
        // call.
        ssize_t got = ::getrandom(out.data() + done, out.size() - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    // Only the unfilled tail goes to the fallback; the bytes already obtained stay.
    if (done == out.size() || from_urandom(out.subspan(done)))
        return;
    // Tokens and identifiers made from anything weaker would be guessable.
    std::fputs("no source of random bytes\n", stderr);
    std::abort();
}

} // namespace core::platform

/*
 * Opens TCP sockets on the loopback interface and moves bytes over them within time limits.
 * listen_any_port yields the port that connect needs; set_timeouts then bounds the waits inside
 * write_all and read_to_end. Those two loops rely on a blocking socket, which connect hands back,
 * and report an expired wait as an error.
 */
#include "core/single_instance/loopback.hpp"

#include <cerrno>
#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace core::single_instance::loopback {
namespace {

sockaddr_in loopback_address(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

CoreError socket_error() { return CoreError::io_errno("127.0.0.1"); }

// Reads errno, so nothing that may change it can come between the failed call and this one.
CoreError service_error() { return CoreError::service(std::strerror(errno)); }

} // namespace

Result<Listener> listen_any_port() {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd)
        return fail(service_error());
    sockaddr_in address = loopback_address(0);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 16) != 0)
        return fail(service_error());
    socklen_t length = sizeof address;
    // Port 0 let the system choose a free port; this reads back which one, in network byte order.
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail(service_error());
    return Listener{std::move(fd), ntohs(address.sin_port)};
}

Result<UniqueFd> connect(std::uint16_t port, std::chrono::milliseconds limit) {
    // Non-blocking, so that the connect call returns at once and poll can apply the limit.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd)
        return fail(socket_error());
    sockaddr_in address = loopback_address(port);
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return fail(socket_error());
        pollfd watch{fd.get(), POLLOUT, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(limit.count()));
        if (ready == 0)
            return fail(CoreError::io("127.0.0.1", std::make_error_code(std::errc::timed_out)));
        // Writable means finished, not connected: a refused connection wakes poll too, and
        // SO_ERROR holds the outcome.
        int error = 0;
        socklen_t length = sizeof error;
        if (ready < 0 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return fail(socket_error());
        if (error != 0)
            return fail(CoreError::io("127.0.0.1", std::error_code(error, std::generic_category())));
    }
    // Without blocking mode, recv and send would fail with EAGAIN at once instead of waiting up to
    // the set timeouts.
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(socket_error());
    return fd;
}

Result<void> set_timeouts(int fd, std::chrono::milliseconds limit) {
    timeval time{};
    // 1500 ms becomes 1 s and 500000 µs, since tv_usec must stay below a million. Zero means no
    // limit. The limit holds for each recv or send, not for a whole transfer.
    time.tv_sec = static_cast<time_t>(limit.count() / 1000);
    time.tv_usec = static_cast<suseconds_t>(limit.count() % 1000 * 1000);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &time, sizeof time) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &time, sizeof time) != 0)
        return fail(socket_error());
    return {};
}

Result<std::string> read_to_end(int fd, std::size_t max) {
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < max) {
        // With max 20000 and 16384 bytes read, the next call asks for at most 3616. Reaching max
        // ends the loop without an error, so a longer stream comes back cut.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, max - bytes.size()), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(socket_error());
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
        // the process. A send may be partial: 60 of 100 bytes leaves 40 for the next round.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return fail(socket_error());
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return {};
}

} // namespace core::single_instance::loopback

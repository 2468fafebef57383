// Blocking TCP on 127.0.0.1 with the hand-over's time limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::single_instance::loopback {

using platform::UniqueFd;

struct Listener {
    UniqueFd fd;
    std::uint16_t port = 0;
};

// Service with the system's text when the socket cannot be bound.
Result<Listener> listen_any_port();
// Io on failure, timeout included.
Result<UniqueFd> connect(std::uint16_t port, std::chrono::milliseconds limit);
Result<void> set_timeouts(int fd, std::chrono::milliseconds limit);
// Reads until the peer closes its side, keeping at most `max` bytes.
Result<std::string> read_to_end(int fd, std::size_t max);
Result<void> write_all(int fd, std::string_view bytes);

} // namespace core::single_instance::loopback

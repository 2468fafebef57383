// One running instance per user. The first process takes an exclusive lock
// on "instance.lock" in the data directory, listens on 127.0.0.1 and writes
// its port and a random token to "instance.endpoint"; a later process hands
// its paths to it over that port and exits.
//
// A hand-over that fails while another process holds the lock means that
// process is alive but not answering: starting a second full instance then
// would have two processes writing the same files, so callers exit instead
// (is_handover_failure). A failure after this process took the lock releases
// it again; it is distinct too (is_claimed_failure), since another process may
// have become primary meanwhile. Only errors before the lock was tried may
// fall back to running without the hand-over service.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/platform/unique_fd.hpp"

namespace core::single_instance {

using std::filesystem::path;

inline constexpr std::size_t max_message_bytes = 262'144;
inline constexpr std::size_t max_paths = 64;

// The primary instance's lock, listener and token, released together.
class Instance {
public:
    Instance(Instance&&) = default;
    Instance& operator=(Instance&&) = default;

    // Starts the detached listener thread "single-instance", which calls
    // `deliver` on its own thread with each accepted list of paths.
    // Service when the thread cannot start (the lock is then released).
    static Result<void> serve(Instance instance, std::function<void(std::vector<path>)> deliver);

    std::uint16_t port() const { return m_port; }
    const std::string& token() const { return m_token; }

private:
    friend struct SingleInstance;
    Instance(platform::UniqueFd lock, platform::UniqueFd listener, std::uint16_t port, std::string token)
        : m_lock(std::move(lock)), m_listener(std::move(listener)), m_port(port), m_token(std::move(token)) {}

    platform::UniqueFd m_lock;
    platform::UniqueFd m_listener;
    std::uint16_t m_port = 0;
    std::string m_token;
};

struct Forwarded {};
using Claim = std::variant<Instance, Forwarded>;

struct SingleInstance {
    path dir;                          // the data directory
    std::chrono::milliseconds timeout; // overall limit of a hand-over

    // Primary with its Instance, or Forwarded once every path was handed
    // over. Paths that cannot be written as JSON text (not UTF-8) are left
    // out; more than 64 go in several messages so none is dropped.
    Result<Claim> claim(std::span<const path> paths) const;
};

// Serves one accepted connection: reads the message, checks the token in
// constant time, answers "ok" and returns the accepted paths.
Result<std::vector<path>> receive(int connection, std::string_view token);

// The absolute paths, in order, at most 64.
std::vector<path> accepted_paths(const std::vector<path>& paths);

CoreError handover_failure();
bool is_handover_failure(const CoreError& error);
// What a claim returns when setting up the service failed after the lock was taken.
CoreError claimed_failure(const CoreError& cause);
bool is_claimed_failure(const CoreError& error);

} // namespace core::single_instance

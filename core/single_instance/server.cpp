/*
 * Runs the primary's side of a hand-over: a detached thread accepts connections one after another,
 * and each is read to its end, parsed, checked against the token, answered with "ok" and filtered
 * before its paths reach the callback. A connection that fails before the reply is closed without
 * one, and the loop goes on. Since a single thread does all of this, a slow peer or callback holds
 * up the next connection.
 */
#include <pthread.h>
#include <sys/socket.h>

#include <system_error>
#include <thread>

#include "core/single_instance/loopback.hpp"
#include "core/single_instance/single_instance.hpp"
#include "core/single_instance/wire.hpp"

namespace core::single_instance {
namespace {

using namespace std::chrono_literals;

// Every byte is compared, so the time taken does not tell where a guess went wrong.
bool same_token(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

void serve_forever(int listener, const std::string& token, const std::function<void(std::vector<path>)>& deliver) {
    pthread_setname_np(pthread_self(), "single-instance");
    while (true) {
        // Destroyed at the end of the iteration, so the connection stays open until `deliver` has
        // returned.
        platform::UniqueFd connection(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) {
            // An interrupted accept is tried again at once; any other error pauses first, so a
            // lasting one does not spin the thread.
            if (errno != EINTR)
                std::this_thread::sleep_for(10ms);
            continue;
        }
        if (auto paths = receive(connection.get(), token))
            deliver(std::move(*paths));
    }
}

} // namespace

std::vector<path> accepted_paths(const std::vector<path>& paths) {
    std::vector<path> kept;
    for (const path& item : paths) {
        // The cap counts kept paths, not inspected ones: 3 relative paths followed by 70 absolute
        // ones give the first 64 absolute ones.
        if (kept.size() == max_paths)
            break;
        if (item.is_absolute())
            kept.push_back(item);
    }
    return kept;
}

Result<std::vector<path>> receive(int connection, std::string_view token) {
    TRY(loopback::set_timeouts(connection, 2s));
    const std::string bytes = TRY(loopback::read_to_end(connection, max_message_bytes));
    auto message = parse_message(bytes);
    if (!message)
        return fail(CoreError::io("127.0.0.1", std::make_error_code(std::errc::invalid_argument)));
    if (!same_token(message->token, token))
        return fail(CoreError::io("127.0.0.1", std::make_error_code(std::errc::permission_denied)));
    // The reply confirms a well-formed message with the right token, not each path: the filter
    // runs afterwards.
    TRY(loopback::write_all(connection, "ok"));
    std::vector<path> paths(message->paths.begin(), message->paths.end());
    return accepted_paths(paths);
}

Result<void> Instance::serve(Instance instance, std::function<void(std::vector<path>)> deliver) {
    try {
        // The closure owns the instance, so the lock and the listener live as long as the thread,
        // whose loop never returns.
        std::thread([owned = std::move(instance), deliver = std::move(deliver)] {
            serve_forever(owned.m_listener.get(), owned.m_token, deliver);
        }).detach();
    } catch (const std::system_error& error) {
        return fail(CoreError::service(error.what()));
    }
    return {};
}

} // namespace core::single_instance

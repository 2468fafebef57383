/*
 * Turns the first SIGTERM into a flag and one byte in a pipe. A detached thread blocks on that
 * pipe, runs the callback once and ends. Pipe and thread exist before the handler that relies on
 * them is installed; without a pipe, no handler is set.
 */
#include "app/recovery/termination.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

namespace app::recovery {
namespace {

std::atomic<bool> requested{false};
int pipe_ends[2] = {-1, -1};

void on_terminate(int signal) {
    // Only async-signal-safe calls here.
    if (requested.exchange(true)) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        // The signal is blocked while its handler runs, so the raised one stays pending and
        // strikes with the default action on return.
        return;
    }
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
    // The interrupted code may be about to read errno.
    errno = saved;
}

} // namespace

void watch_termination(std::function<void()> wake) {
    static std::once_flag once;
    std::call_once(once, [&wake] {
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
            return;
        std::thread([wake = std::move(wake)] {
            char byte = 0;
            while (::read(pipe_ends[0], &byte, 1) < 0 && errno == EINTR) {
            }
            wake();
        }).detach();
        struct sigaction action {};
        action.sa_handler = on_terminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    });
}

bool termination_requested() { return requested.load(); }

} // namespace app::recovery

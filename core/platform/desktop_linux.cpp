/*
 * Finds programs by walking PATH, starts them without waiting, and reads the locale from the
 * environment, looking at the variables anew on each call. spawn_detached takes the pid out of the
 * ChildProcess and hands it to reap, a coroutine on the shared runtime. From then on reap alone
 * collects the exit status and passes it to the callback.
 */
#include "core/platform/desktop.hpp"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/steady_timer.hpp>

#include "core/runtime/runtime.hpp"

namespace core::platform {
namespace {

// Polls instead of blocking a pool thread: a child that runs for hours (an
// editor xdg-open started in the foreground) holds nothing but a timer.
runtime::Task<void> reap(pid_t pid, std::function<void(ExitStatus)> on_exit) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    auto delay = std::chrono::milliseconds(20);
    for (;;) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, which leads on to the timer.
        pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            if (on_exit)
                on_exit(decode(status));
            co_return;
        }
        // Any other error, such as ECHILD, means there is no status to get, so the coroutine ends
        // without calling `on_exit`.
        if (got < 0 && errno != EINTR)
            co_return;
        timer.expires_after(delay);
        co_await timer.async_wait(asio::use_awaitable);
        // Waits 20, 40, 80, 160 and 320 ms, then 500 each time.
        delay = std::min(delay * 2, std::chrono::milliseconds(500));
    }
}

bool regular_file(const std::filesystem::path& path) {
    struct stat info {};
    // stat follows links, so a link to a regular file counts as one.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool executable_file(const std::filesystem::path& path) {
    // access alone would also accept a folder that may be entered.
    return regular_file(path) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::filesystem::path> find_on_path(std::span<const std::string_view> names, PathFile kind) {
    const char* search = std::getenv("PATH");
    if (!search)
        return std::nullopt;
    std::string_view rest = search;
    while (!rest.empty()) {
        auto colon = rest.find(':');
        auto folder = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        // An empty entry in PATH stands for the current folder, so it is skipped like a relative
        // one.
        if (folder.empty() || folder.front() != '/')
            continue;
        for (std::string_view name : names) {
            auto candidate = std::filesystem::path(folder) / name;
            if (kind == PathFile::Executable ? executable_file(candidate) : regular_file(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> find_program(std::string_view name) {
    // A slash would let the name lead out of the PATH folder it is joined to.
    if (name.empty() || name.find('/') != std::string_view::npos)
        return std::nullopt;
    return find_on_path(std::span(&name, 1), PathFile::Executable);
}

Result<void> spawn_detached(const ProcessSpec& spec, std::function<void(ExitStatus)> on_exit) {
    auto child = TRY(ChildProcess::spawn(spec));
    pid_t pid = std::move(child).release();
    asio::co_spawn(runtime::Runtime::shared().executor(), reap(pid, std::move(on_exit)), asio::detached);
    return {};
}

std::optional<std::string> locale_name() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(variable); value && *value)
            return std::string(value);
    return std::nullopt;
}

} // namespace core::platform

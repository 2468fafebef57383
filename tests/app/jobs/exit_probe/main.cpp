// A program that ends while its jobs still run: one waits on a long timer,
// one on long blocking work, one keeps reporting progress to a window that
// has already gone. It must end at once and cleanly.
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>

#include "app/jobs/job_runner.hpp"
#include "app/jobs/repaint_relay.hpp"

namespace {

using namespace std::chrono_literals;
using app::jobs::JobRunner;
using app::jobs::RepaintRelay;

struct Window {
    int repaints = 0;
};

} // namespace

int main() {
    auto window = std::make_unique<Window>();
    auto relay = std::make_shared<RepaintRelay>([&window] { ++window->repaints; });
    auto runner = JobRunner::create(RepaintRelay::notifier(relay));
    if (!runner) return 3;
    auto& runtime = runner->runtime();
    auto timer = runner->spawn_async([](core::JobContext) -> core::runtime::Task<core::Result<int>> {
        asio::steady_timer timer(co_await asio::this_coro::executor, 10min);
        co_await timer.async_wait(asio::use_awaitable);
        co_return 1;
    });
    auto blocking = runner->spawn_async([&runtime](core::JobContext) -> core::runtime::Task<core::Result<int>> {
        co_return co_await runtime.spawn_blocking([]() -> core::Result<int> {
            std::this_thread::sleep_for(10min);
            return 2;
        });
    });
    auto chatty = runner->spawn([](core::JobContext& job) -> core::Result<int> {
        for (std::uint64_t i = 0;; ++i) {
            job.report(i, 0, "");
            std::this_thread::sleep_for(1ms);
        }
    });
    // Let every job get going, as a user would before closing the window.
    while (true) {
        chatty.poll();
        if (chatty.progress() && chatty.progress()->done > 20) break;
        std::this_thread::sleep_for(1ms);
    }
    relay->disconnect();
    window.reset();
    std::puts("closing");
    return 0;
}

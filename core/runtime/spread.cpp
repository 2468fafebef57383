#include "core/runtime/spread.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include <asio/post.hpp>

#include "core/runtime/runtime.hpp"

namespace core::runtime {
namespace {

// Shared with the posted helpers, which may start after the caller returned:
// such a helper finds no index left and never touches `work`.
struct Share {
    explicit Share(std::size_t n, const std::function<void(std::size_t)>& w) : count(n), work(w) {}
    const std::size_t count;
    const std::function<void(std::size_t)>& work;
    std::atomic<std::size_t> next{1}; // 0 is the caller's
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t done = 0;
    std::exception_ptr failure; // the first one thrown
};

void run(Share& share, std::size_t i) {
    std::exception_ptr failure;
    try {
        share.work(i);
    } catch (...) {
        failure = std::current_exception();
    }
    std::lock_guard lock(share.mutex);
    if (failure && !share.failure)
        share.failure = failure;
    if (++share.done == share.count)
        share.finished.notify_all();
}

void take(Share& share) {
    for (;;) {
        const auto i = share.next.fetch_add(1);
        if (i >= share.count)
            return;
        run(share, i);
    }
}

} // namespace

void spread(std::size_t count, const std::function<void(std::size_t)>& work) {
    if (count == 0)
        return;
    if (count == 1) {
        work(0);
        return;
    }
    auto share = std::make_shared<Share>(count, work);
    const auto helpers = std::min<std::size_t>(count - 1, std::max(1u, std::thread::hardware_concurrency()) - 1);
    auto& pool = Runtime::shared().blocking_pool();
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            asio::post(pool, [share] { take(*share); });
    } catch (...) {
        // A helper not posted leaves its share to this thread.
    }
    run(*share, 0);
    take(*share);
    std::unique_lock lock(share->mutex);
    share->finished.wait(lock, [&] { return share->done == share->count; });
    if (share->failure)
        std::rethrow_exception(share->failure);
}

} // namespace core::runtime

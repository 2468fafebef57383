/*
 * Runs jobs through the runner, as plain bodies and as coroutines, and checks what reaches the
 * handle and how often a repaint is asked for. A body reports through its context, then returns or
 * throws; the runner turns that ending into a final event, which the handle sees when polled.
 * Semaphores, a barrier and counters fix the order of steps between threads. Many bodies capture
 * the test's locals by reference, so those tests must not return before the body has ended.
 */
#include "app/jobs/job_runner.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <semaphore>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/http/http_client.hpp"
#include "tests/core/http/loopback_server.hpp"

namespace app::jobs {
namespace {

using core::CoreError;
using core::JobContext;
using core::Result;

// Counts repaint requests; the runner calls it from job threads.
struct Repaints {
    // Shared with every notifier made from it, so a job thread can still count a repaint after
    // this struct has gone.
    std::shared_ptr<std::atomic<int>> count = std::make_shared<std::atomic<int>>(0);
    std::function<void()> notifier() const {
        return [count = count] { count->fetch_add(1); };
    }
};

template <typename T>
void run_to_end(JobHandle<T>& handle) {
    // There is no time limit here, so whatever the body waits for must be released before this is
    // called.
    while (!handle.finished()) {
        handle.poll();
        std::this_thread::yield();
    }
}

// Takes the handle over because taking the result empties it. The dereference relies on run_to_end
// having left a finished handle.
template <typename T>
Outcome<T> outcome_of(JobHandle<T> handle) {
    run_to_end(handle);
    return *handle.take_result();
}

Outcome<int> failure(JobError error) { return std::unexpected(std::move(error)); }

TEST(JobRunner, EachReportAndTheValueArriveInOrderEachWithARepaint) {
    Repaints repaints;
    JobRunner runner(repaints.notifier());
    // Holds the body after each report until the test has seen it; otherwise a quick second report
    // could replace the first before a poll.
    std::binary_semaphore polled(0);
    std::vector<int> repaints_after_report;
    auto handle = runner.spawn([&](JobContext& context) -> Result<int> {
        for (std::uint64_t i = 1; i <= 3; ++i) {
            // A report returns once it is sent and its repaint asked for.
            context.report(i, 3, "page");
            repaints_after_report.push_back(repaints.count->load());
            polled.acquire();
        }
        return 42;
    });
    for (std::uint64_t i = 1; i <= 3; ++i) {
        // Waits for exactly i. The body is blocked on the semaphore after report i, so this value
        // cannot be skipped.
        while (!handle.progress() || handle.progress()->done != i)
            handle.poll();
        EXPECT_FALSE(handle.finished());
        polled.release();
    }
    EXPECT_EQ(outcome_of(std::move(handle)), Outcome<int>(42));
    // The job thread fills this vector without a lock. Reading it is sound only here, after the
    // final event, which follows the last push.
    EXPECT_EQ(repaints_after_report, (std::vector<int>{1, 2, 3}));
    // The last repaint follows the final send; wait for it rather than time it.
    while (repaints.count->load() < 4)
        std::this_thread::yield();
    // Three reports and one final event make four repaints.
    EXPECT_EQ(repaints.count->load(), 4);
}

TEST(JobRunner, ABodyThatReportsNothingSendsOneEventAndOneRepaint) {
    Repaints repaints;
    JobRunner runner(repaints.notifier());
    auto handle = runner.spawn([](JobContext&) -> Result<void> { return {}; });
    run_to_end(handle);
    EXPECT_EQ(handle.result(), Outcome<void>());
    EXPECT_FALSE(handle.progress());
    while (repaints.count->load() < 1)
        std::this_thread::yield();
    EXPECT_EQ(repaints.count->load(), 1);
}

TEST(JobRunner, CancelDecidesOnlyAValue) {
    JobRunner runner([] {});
    // With a value, the cancelled job ends as Cancelled; with an error, the error wins, so the
    // network failure still arrives as Offline.
    for (bool fails : {false, true}) {
        std::binary_semaphore cancelled(0);
        bool ran = false;
        auto handle = runner.spawn([&](JobContext&) -> Result<int> {
            cancelled.acquire();
            ran = true;
            if (fails)
                return core::fail(CoreError::network("reset by peer"));
            return 1;
        });
        // Cancel comes before the release, so the flag is set by the time the body can return.
        handle.cancel();
        cancelled.release();
        EXPECT_EQ(outcome_of(std::move(handle)),
                  fails ? failure(JobError::Offline{"reset by peer"}) : failure(JobError::Cancelled{}));
        // Cancelling only sets a flag: a body that does not look at it still runs to its end.
        EXPECT_TRUE(ran);
    }
}

// Neither a standard exception nor a string, so there is no text to take from it.
struct Odd {};

TEST(JobRunner, AThrowingBodyEndsUnavailableWithItsTextAndLaterJobsRun) {
    JobRunner runner([] {});
    struct Case {
        std::function<Result<int>(JobContext&)> body;
        std::string text;
    };
    // One row for each source of text: what() of an exception, a string literal, a std::string,
    // and a type that offers none and gives an empty message.
    const std::vector<Case> cases = {
        {[](JobContext&) -> Result<int> { throw std::runtime_error("index 9 out of range"); }, "index 9 out of range"},
        {[](JobContext&) -> Result<int> { throw "literal"; }, "literal"},
        {[](JobContext&) -> Result<int> { throw std::string("formatted ") + std::to_string(7); }, "formatted 7"},
        {[](JobContext&) -> Result<int> { throw Odd{}; }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome_of(runner.spawn(c.body)), failure(JobError::Unavailable{c.text}));
    // The same runner has just seen four throwing bodies and must still run an ordinary one.
    EXPECT_EQ(outcome_of(runner.spawn([](JobContext&) -> Result<int> { return 5; })), Outcome<int>(5));
}

TEST(JobRunner, WritingToAFullDeviceEndsDiskFull) {
    JobRunner runner([] {});
    auto handle = runner.spawn([](JobContext&) -> Result<void> {
        // This device opens normally but fails each write with ENOSPC, which gives a real
        // full-disk error without filling a disk.
        const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return core::fail(CoreError::io_errno("/dev/full"));
        const char bytes[] = "payload";
        const auto written = ::write(fd, bytes, sizeof bytes);
        // Captured before close(), which may change errno. After a successful write the value is
        // simply not used.
        auto error = CoreError::io_errno("/dev/full");
        ::close(fd);
        if (written < 0)
            return core::fail(std::move(error));
        return {};
    });
    EXPECT_EQ(outcome_of(std::move(handle)), Outcome<void>(std::unexpected(JobError(JobError::DiskFull{}))));
}

TEST(JobRunner, ARefusedThreadGivesAFinishedUnavailableHandle) {
    std::atomic<bool> body_ran = false;
    // The second argument replaces the way threads are started. This one throws the error
    // std::thread gives when the system has no thread to spare, so spawn has to turn it into a
    // finished handle.
    JobRunner runner([] {}, [](std::move_only_function<void()>) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    });
    auto handle = runner.spawn([&](JobContext&) -> Result<int> {
        body_ran = true;
        return 1;
    });
    ASSERT_TRUE(handle.finished());
    ASSERT_TRUE(handle.result());
    ASSERT_FALSE(*handle.result());
    const auto* unavailable = handle.result()->error().as<JobError::Unavailable>();
    ASSERT_TRUE(unavailable);
    EXPECT_TRUE(unavailable->message.starts_with("could not start a job thread: ")) << unavailable->message;
    // A handle finished from the start must also stand being polled, as a window would do on each
    // frame.
    handle.poll();
    EXPECT_TRUE(handle.finished());
    EXPECT_FALSE(body_ran);
}

#if !defined(__SANITIZE_THREAD__)
// The OS itself refuses: with the address space capped near what the process
// already maps, no new thread stack fits. (ThreadSanitizer maps too much for a cap.)
// 0 when the job came back finished as Unavailable.
int spawn_with_no_room_for_a_stack(const JobRunner& runner) {
    // The other codes tell what went wrong: 1 when the job was not refused, 2 when the current
    // size could not be read, 3 when the limit could not be set.
    long pages = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
        return 2;
    std::fclose(statm);
    // The first statm field counts mapped pages. With 10,000 pages of 4,096 bytes the cap is
    // 40,960,000 + 1,048,576 = 42,008,576 bytes: one MiB is left for small allocations, less than
    // a default thread stack usually takes.
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (1u << 20);
    const rlimit cap{room, room};
    if (::setrlimit(RLIMIT_AS, &cap) != 0)
        return 3;
    auto handle = runner.spawn([](JobContext&) -> Result<int> { return 1; });
    const bool refused = handle.finished() && handle.result() && !*handle.result() &&
                         handle.result()->error().is<JobError::Unavailable>();
    return refused ? 0 : 1;
}

TEST(JobRunnerDeathTest, ThreadsTheOsRefusesGiveFinishedUnavailableHandles) {
    // This style starts the test program afresh for the child instead of going on from a fork,
    // which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    JobRunner runner([] {});
    // The limit is set inside the child, so later tests keep their address space. _Exit ends the
    // child with the code without running exit handlers under that limit.
    EXPECT_EXIT(std::_Exit(spawn_with_no_room_for_a_stack(runner)), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(JobRunner, ReportsFromTwoThreadsAtOnceEachArriveWithARepaint) {
    Repaints repaints;
    JobRunner runner(repaints.notifier());
    // The channel is made by hand so that the test can read every event; a handle would keep only
    // the newer of the two reports.
    auto [sender, receiver] = make_channel<JobEvent<int>>();
    const JobContext context = runner.context<int>(std::move(sender));
    std::barrier both(2);
    auto report = [&](std::string label) {
        // Neither thread reports until both are here, which makes the two calls overlap as closely
        // as possible.
        both.arrive_and_wait();
        context.report(1, 2, std::move(label));
    };
    std::thread a(report, "a");
    std::thread b(report, "b");
    // Once both threads are joined, both events are queued and both repaints counted, so nothing
    // below has to wait.
    a.join();
    b.join();
    std::vector<std::string> labels;
    for (int i = 0; i < 2; ++i) {
        auto received = receiver.try_receive();
        ASSERT_TRUE(std::holds_alternative<JobEvent<int>>(received));
        labels.push_back(std::get<core::Progress>(std::get<JobEvent<int>>(received).value).label);
    }
    // Either thread may get in first, so only the set of labels is fixed.
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(repaints.count->load(), 2);
}

TEST(JobRunner, ADroppedHandleOrRunnerLetsTheJobFinish) {
    Repaints repaints;
    std::binary_semaphore go(0);
    std::atomic<bool> finished = false;
    {
        JobRunner runner(repaints.notifier());
        auto handle = runner.spawn_async([&](JobContext context) -> core::runtime::Task<Result<int>> {
            // Taken from the shared runtime, not from the runner, which is destroyed while this
            // body is still waiting.
            auto& runtime = core::runtime::Runtime::shared();
            int value = co_await runtime.spawn_blocking([&] {
                go.acquire();
                return 3;
            });
            context.report(1, 1, "done");
            finished = true;
            co_return value;
        });
        // Runner and handle go here, mid-job.
    }
    go.release();
    // The report and the final event each ask for a repaint although the handle has gone. Waiting
    // for the second also keeps the captured locals alive until the body has returned.
    while (repaints.count->load() < 2)
        std::this_thread::yield();
    EXPECT_TRUE(finished);
}

TEST(JobRunner, AsyncJobsReportCancelAndThrowLikePlainOnes) {
    JobRunner runner([] {});
    auto value = runner.spawn_async([](JobContext context) -> core::runtime::Task<Result<int>> {
        context.report(1, 1, "one");
        co_return 11;
    });
    run_to_end(value);
    EXPECT_EQ(value.result(), Outcome<int>(11));
    EXPECT_EQ(value.progress()->label, "one");

    std::binary_semaphore cancelled(0);
    auto after_cancel = runner.spawn_async([&](JobContext) -> core::runtime::Task<Result<int>> {
        // The semaphore blocks its thread, so the wait is moved to a blocking one instead of
        // holding up the thread that runs coroutines.
        co_await core::runtime::Runtime::shared().spawn_blocking([&] { cancelled.acquire(); });
        co_return 11;
    });
    after_cancel.cancel();
    cancelled.release();
    EXPECT_EQ(outcome_of(std::move(after_cancel)), failure(JobError::Cancelled{}));

    auto thrown = runner.spawn_async([](JobContext context) -> core::runtime::Task<Result<int>> {
        if (!context.cancel.is_cancelled())
            throw std::logic_error("bad state");
        // Not reached in this test, but it makes the lambda a coroutine. Without it the throw
        // would leave the plain call rather than the task.
        co_return 0;
    });
    EXPECT_EQ(outcome_of(std::move(thrown)), failure(JobError::Unavailable{"bad state"}));
}

TEST(JobRunner, TwoAsyncJobsWaitingOnSlowRepliesDoNotHoldEachOtherUp) {
    // "/slow" answers only once "/fast" has been answered: if one job held up
    // the other, neither would finish.
    std::atomic<bool> fast_answered = false;
    test_support::LoopbackServer server([&](httplib::Server& s, const test_support::LoopbackServer&) {
        s.Get("/fast", [&](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            res.set_content("fast", "text/plain");
            fast_answered = true;
        });
        s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
            // Bounded, so a fault fails the test instead of hanging it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!fast_answered && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            res.set_content(fast_answered ? "slow" : "held up", "text/plain");
        });
    });
    auto client = core::http::client(std::chrono::seconds(60));
    ASSERT_TRUE(client) << client.error().text();
    JobRunner runner([] {});
    auto fetch = [&](std::string path) {
        // The client and the address are copied into the job, because path is gone as soon as
        // fetch returns while the request still runs.
        return runner.spawn_async([c = *client, url = server.url(path)](JobContext) -> core::runtime::Task<Result<std::string>> {
            core::http::Request request;
            request.url = url;
            auto response = co_await c.send_async(std::move(request));
            co_return CO_TRY(std::move(response)).body;
        });
    };
    // The slow request starts first. If jobs ran one after another, it would use up its 30 seconds
    // and answer "held up".
    auto slow = fetch("/slow");
    auto fast = fetch("/fast");
    EXPECT_EQ(outcome_of(std::move(slow)), Outcome<std::string>("slow"));
    EXPECT_EQ(outcome_of(std::move(fast)), Outcome<std::string>("fast"));
}

} // namespace
} // namespace app::jobs

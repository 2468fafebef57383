// Starts every long operation of the application off the UI thread: each job
// on a detached thread of its own, with a channel back to its JobHandle, a
// fresh cancel flag and a progress forwarder that asks for a repaint. No
// exception ever leaves a job thread: a throwing body ends its job as
// Unavailable with the exception's text.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/jobs/job_channel.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"

namespace app::jobs {

// Asks the window for another frame; callable from any thread.
using Repaint = std::shared_ptr<const std::function<void()>>;
// Runs `main` on a new detached thread; throws std::system_error when the OS refuses one.
using ThreadStart = std::function<void(std::move_only_function<void()> main)>;

void start_detached_thread(std::move_only_function<void()> main);

// The text of a caught exception: what() of a std::exception, a thrown string
// or string literal, else the empty text.
std::string panic_message(std::exception_ptr payload);

namespace detail {
template <typename T>
Outcome<T> settle(core::Result<T> returned, const core::CancelToken& cancel) {
    if (!returned)
        return std::unexpected(JobError::from(std::move(returned).error()));
    // The flag is read once, and only after a value: a value after a cancel is dropped.
    if (cancel.is_cancelled())
        return std::unexpected(JobError(JobError::Cancelled{}));
    if constexpr (std::is_void_v<T>)
        return {};
    else
        return std::move(*returned);
}

// What every job thread runs around its body.
template <typename T, typename Body>
struct JobFrame {
    ChannelSender<JobEvent<T>> sender;
    std::optional<Body> body;
    core::JobContext context;
    Repaint repaint;

    void operator()() noexcept {
        try {
            std::optional<Outcome<T>> outcome;
            try {
                core::Result<T> returned = (*body)(context);
                // What the body captured goes before the final event does.
                body.reset();
                outcome.emplace(settle<T>(std::move(returned), context.cancel));
            } catch (...) {
                body.reset();
                outcome.emplace(std::unexpected(JobError(JobError::Unavailable{panic_message(std::current_exception())})));
            }
            // A refused send means the handle is gone: the outcome is dropped here.
            (void)sender.send(JobEvent<T>{typename JobEvent<T>::Done{std::move(*outcome)}});
            (*repaint)();
        } catch (...) {
            // Failing outside the body: the senders go with the thread and the
            // handle sees the channel disconnected, as Unavailable("").
        }
    }
};
} // namespace detail

class JobRunner {
public:
    explicit JobRunner(std::function<void()> repaint, ThreadStart start = start_detached_thread,
                       core::runtime::Runtime& runtime = core::runtime::Runtime::shared())
        : m_repaint(std::make_shared<const std::function<void()>>(std::move(repaint))), m_start(std::move(start)),
          m_runtime(&runtime) {}

    // The runner on the process's shared runtime, or the error that kept the runtime from starting.
    static core::Result<JobRunner> create(std::function<void()> repaint);

    // `body(JobContext&)` returns core::Result<T>; it runs once on the job's thread.
    template <typename Body>
    auto spawn(Body body) const {
        using T = typename std::invoke_result_t<Body&, core::JobContext&>::value_type;
        auto [sender, receiver] = make_channel<JobEvent<T>>();
        core::JobContext job_context = context<T>(sender);
        JobHandle<T> handle(std::move(receiver), job_context.cancel);
        try {
            m_start(detail::JobFrame<T, Body>{std::move(sender), std::move(body), std::move(job_context), m_repaint});
        } catch (const std::exception& e) {
            handle.finish(std::unexpected(JobError(JobError::Unavailable{std::string("could not start a job thread: ") + e.what()})));
        } catch (...) {
            handle.finish(std::unexpected(JobError(JobError::Unavailable{"could not start a job thread"})));
        }
        return handle;
    }

    // `closure(JobContext)` builds a Task<core::Result<T>>; the job's thread
    // drives it to its end on the shared runtime, whose I/O threads and
    // blocking pool run its sockets, timers and blocking steps. Nothing races
    // the cancel flag against the task: it sees a cancel only where it checks.
    template <typename Closure>
    auto spawn_async(Closure closure) const {
        using Task = std::invoke_result_t<Closure&, core::JobContext>;
        using R = typename Task::value_type;
        return spawn([closure = std::move(closure), runtime = m_runtime](core::JobContext& job_context) mutable -> R {
            return runtime->block_on(closure(job_context));
        });
    }

    // A context whose reporter sends each report on `sender`, then asks for a repaint.
    template <typename T>
    core::JobContext context(ChannelSender<JobEvent<T>> sender) const {
        return core::JobContext([sender = std::move(sender), repaint = m_repaint](core::Progress progress) {
            (void)sender.send(JobEvent<T>{std::move(progress)});
            (*repaint)();
        });
    }

    core::runtime::Runtime& runtime() const { return *m_runtime; }
    // The hook every job calls; long-lived workers of a screen share it.
    const Repaint& repaint() const { return m_repaint; }

private:
    Repaint m_repaint;
    ThreadStart m_start;
    // Process-wide and stopped only at exit, so it outlives every runner and job.
    core::runtime::Runtime* m_runtime;
};

} // namespace app::jobs

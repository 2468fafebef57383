// The owner's side of one job: polled once a frame on the UI thread, it keeps
// the newest progress report and, once the job is over, its one outcome.
// Dropping a handle neither cancels nor stops its job.
#pragma once

#include <expected>
#include <optional>
#include <utility>
#include <variant>

#include "app/jobs/job_channel.hpp"
#include "app/jobs/job_error.hpp"
#include "core/job/job_context.hpp"

namespace app::jobs {

template <typename T>
using Outcome = std::expected<T, JobError>;

// What a job sends: any number of Progress, then one Done.
template <typename T>
struct JobEvent {
    struct Done {
        Outcome<T> outcome;
    };
    std::variant<core::Progress, Done> value;
};

template <typename T>
class JobHandle {
public:
    JobHandle(ChannelReceiver<JobEvent<T>> receiver, core::CancelToken token)
        : m_receiver(std::move(receiver)), m_token(std::move(token)) {}

    // Takes every event queued since the last call without waiting, up to the
    // final one; a job gone without a final event ends as Unavailable("").
    void poll() {
        while (!m_finished) {
            auto received = m_receiver.try_receive();
            if (std::holds_alternative<ChannelEmpty>(received))
                return;
            if (std::holds_alternative<ChannelDisconnected>(received)) {
                finish(std::unexpected(JobError(JobError::Unavailable{})));
                return;
            }
            auto& event = std::get<JobEvent<T>>(received);
            if (auto* progress = std::get_if<core::Progress>(&event.value))
                m_progress = std::move(*progress);
            else
                finish(std::move(std::get<typename JobEvent<T>::Done>(event.value).outcome));
        }
    }

    void cancel() const { m_token.cancel(); }
    bool is_cancelled() const { return m_token.is_cancelled(); }
    const core::CancelToken& token() const { return m_token; }

    // Completes the handle from outside; the job's own events are no longer read.
    void finish(Outcome<T> outcome) {
        m_result = std::move(outcome);
        m_finished = true;
    }

    bool finished() const { return m_finished; }
    const std::optional<core::Progress>& progress() const { return m_progress; }
    // The outcome, once; none while the job runs or after it was taken.
    const std::optional<Outcome<T>>& result() const { return m_result; }
    std::optional<Outcome<T>> take_result() { return std::exchange(m_result, std::nullopt); }

private:
    ChannelReceiver<JobEvent<T>> m_receiver;
    core::CancelToken m_token;
    std::optional<core::Progress> m_progress;
    std::optional<Outcome<T>> m_result;
    bool m_finished = false;
};

} // namespace app::jobs

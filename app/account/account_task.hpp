// A caller's slot for one kind of authorised job: start, poll once a frame,
// cancel. A task that is cancelled or dropped never writes a session.
#pragma once

#include <optional>
#include <utility>

#include "app/account/account_center.hpp"

namespace app::account {

template <typename T>
class AccountTask {
public:
    AccountTask() = default;
    AccountTask(AccountTask&&) noexcept = default;
    AccountTask& operator=(AccountTask&& other) noexcept {
        if (this != &other) {
            cancel();
            m_job = std::move(other.m_job);
        }
        return *this;
    }
    ~AccountTask() { cancel(); }

    // Ignored while a job runs: that job stays and the given one is dropped
    // (and stopped from writing).
    void start(std::optional<AuthorizedJob<T>> job) {
        if (m_job) {
            if (job)
                job->cancel();
            return;
        }
        m_job = std::move(job);
    }

    // The value or the error once the job is over; a returned session goes to
    // the centre under its adoption rule.
    std::optional<jobs::Outcome<T>> poll(AccountCenter& centre) {
        if (!m_job)
            return std::nullopt;
        m_job->handle.poll();
        if (!m_job->handle.finished())
            return std::nullopt;
        std::optional<jobs::Outcome<Authorized<T>>> outcome = m_job->handle.take_result();
        const AccountEpoch::Mark mark = m_job->mark;
        m_job.reset();
        if (!outcome)
            return std::nullopt;
        if (!*outcome)
            return std::unexpected(std::move(*outcome).error());
        Authorized<T>& done = **outcome;
        if (done.session)
            centre.adopt(std::move(*done.session), mark);
        if (!done.value)
            return std::unexpected(jobs::JobError::from(std::move(done.value).error()));
        if constexpr (std::is_void_v<T>)
            return jobs::Outcome<T>{};
        else
            return jobs::Outcome<T>(std::move(*done.value));
    }

    // As poll, but a result of an account that is no longer the one signed
    // in (after sign-out or another sign-in) is dropped.
    std::optional<jobs::Outcome<T>> poll_current(AccountCenter& centre) {
        const std::optional<AccountEpoch::Mark> started = mark();
        std::optional<jobs::Outcome<T>> outcome = poll(centre);
        if (!outcome || !started || *started != centre.mark() || *started != centre.epoch()->current())
            return std::nullopt;
        return outcome;
    }

    void cancel() {
        if (m_job)
            m_job->cancel();
        m_job.reset();
    }

    bool running() const { return m_job.has_value(); }
    // The account the running job works for.
    std::optional<AccountEpoch::Mark> mark() const {
        return m_job ? std::optional(m_job->mark) : std::nullopt;
    }

private:
    std::optional<AuthorizedJob<T>> m_job;
};

} // namespace app::account

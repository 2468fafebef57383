// Which signed-in account is current, shared by the UI thread and every job
// that may write the stored session. Sign-out, account deletion and each new
// sign-in start a new epoch; a job writes the "account" entry only under this
// cell's lock, while the epoch it started in is still current and its cancel
// token is clear, so a late or dropped job never brings a session back.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/account/session.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/secrets/secret_store.hpp"

namespace core::account {

class AccountEpoch {
public:
    struct Mark {
        std::uint64_t epoch = 0;
        std::int64_t user_id = 0; // 0 while signed out
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    Mark current() const;

    // A sign-in that started in `started`: saves the session and starts the
    // epoch of its user. Cancelled when the epoch moved or `cancel` is set.
    Result<Mark> sign_in(const secrets::SecretStore& store, const Session& session, std::uint64_t started,
                         const CancelToken& cancel);
    // A refreshed session of the current user: saved only while `mark` is
    // current and the session is that user's. Cancelled otherwise.
    Result<void> save(const secrets::SecretStore& store, const Session& session, Mark mark,
                      const CancelToken* cancel = nullptr) const;
    // Starts a signed-out epoch and deletes the entry.
    Result<void> sign_out(const secrets::SecretStore& store);
    // Takes the session loaded at start-up as the current one, unless an
    // epoch began since `started`.
    std::optional<Mark> adopt_loaded(const Session& session, std::uint64_t started);
    // Sets the token under the lock: once this returns, no save checking it can still write.
    void cancel(const CancelToken& token) const;

private:
    mutable std::mutex m_mutex;
    Mark m_current;
};

} // namespace core::account

// What an authorised job hands back: the value, and the session as its calls
// left it when they refreshed it. The session comes back with an error too,
// since a refresh may already have spent the old refresh token.
#pragma once

#include <memory>
#include <optional>

#include "app/jobs/job_handle.hpp"
#include "core/account/account_epoch.hpp"
#include "core/account/session.hpp"
#include "core/error/core_error.hpp"

namespace app::account {

template <typename T>
struct Authorized {
    std::optional<core::account::Session> session; // set when it differs from the one the job started with
    core::Result<T> value;
};

// A started authorised job: its handle and the account it works for.
template <typename T>
struct AuthorizedJob {
    jobs::JobHandle<Authorized<T>> handle;
    core::account::AccountEpoch::Mark mark;
    std::shared_ptr<core::account::AccountEpoch> epoch;

    // Sets the token under the epoch's lock: from now on the job writes nothing.
    void cancel() const { epoch->cancel(handle.token()); }
};

} // namespace app::account

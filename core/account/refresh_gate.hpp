// Serialises token refreshes of one signed-in user. The service rotates the
// refresh token on every refresh, so two calls refreshing with the same one
// would sign the user out; here the second adopts the first one's result when
// that expires later than its own session.
// Every new session is handed to `on_refreshed` at once, so a caller can keep
// it even when the call that needed it then fails.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/account/session.hpp"
#include "core/runtime/async_mutex.hpp"
#include "core/runtime/runtime.hpp"

namespace core::account {

class AccountClient;

class RefreshGate {
public:
    // Called on the refreshing task, once per session a refresh produced.
    using OnRefreshed = std::function<void(const Session&)>;

    explicit RefreshGate(OnRefreshed on_refreshed = {});
    RefreshGate(const RefreshGate&) = delete;
    RefreshGate& operator=(const RefreshGate&) = delete;

    // Replaces `session` by its successor; on failure `session` is unchanged.
    runtime::Task<Result<void>> refresh(const AccountClient& client, Session& session);

private:
    std::optional<Session> successor_of(const Session& session) const;
    void record(const Session& before, const Session& after);

    OnRefreshed m_on_refreshed;
    runtime::AsyncMutex m_turn; // held while a refresh runs
    mutable std::mutex m_mutex;
    std::set<std::string> m_used_refresh_tokens; // guarded by m_mutex
    std::optional<Session> m_latest;             // guarded by m_mutex
};

} // namespace core::account

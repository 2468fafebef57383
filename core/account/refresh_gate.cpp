#include "core/account/refresh_gate.hpp"

#include "core/account/account_client.hpp"

namespace core::account {

RefreshGate::RefreshGate(OnRefreshed on_refreshed) : m_on_refreshed(std::move(on_refreshed)) {}

// A service may hand back the same refresh token, so a used one does not by
// itself mean a newer session exists: only a later expiry does.
std::optional<Session> RefreshGate::successor_of(const Session& session) const {
    std::lock_guard lock(m_mutex);
    if (m_latest && m_used_refresh_tokens.contains(session.refresh_token) && m_latest->token != session.token &&
        m_latest->expires_at.value_or(0) > session.expires_at.value_or(0))
        return m_latest;
    return std::nullopt;
}

void RefreshGate::record(const Session& before, const Session& after) {
    std::lock_guard lock(m_mutex);
    m_used_refresh_tokens.insert(before.refresh_token);
    m_latest = after;
}

runtime::Task<Result<void>> RefreshGate::refresh(const AccountClient& client, Session& session) {
    const runtime::AsyncMutex::Guard turn = co_await m_turn.lock();
    if (auto successor = successor_of(session)) {
        session = std::move(*successor);
        co_return Result<void>{};
    }
    Result<Session> next = co_await client.refresh(session);
    if (!next)
        co_return fail(std::move(next).error());
    record(session, *next);
    session = std::move(*next);
    if (m_on_refreshed)
        m_on_refreshed(session);
    co_return Result<void>{};
}

} // namespace core::account

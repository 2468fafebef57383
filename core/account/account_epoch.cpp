/*
 * Holds one mutex through the whole body of each method, so checking the current mark and writing
 * the store form a single step that no sign-out can slip into.
 */
#include "core/account/account_epoch.hpp"

namespace core::account {

AccountEpoch::Mark AccountEpoch::current() const {
    std::lock_guard lock(m_mutex);
    return m_current;
}

Result<AccountEpoch::Mark> AccountEpoch::sign_in(const secrets::SecretStore& store, const Session& session,
                                                 std::uint64_t started, const CancelToken& cancel) {
    std::lock_guard lock(m_mutex);
    if (cancel.is_cancelled() || m_current.epoch != started)
        return fail(CoreError::cancelled());
    // Saving comes before the new mark: when the store fails, TRY returns here and the old epoch
    // stays current.
    TRY(session.save(store));
    m_current = {m_current.epoch + 1, session.user_id};
    return m_current;
}

Result<void> AccountEpoch::save(const secrets::SecretStore& store, const Session& session, Mark mark,
                                const CancelToken* cancel) const {
    std::lock_guard lock(m_mutex);
    if ((cancel && cancel->is_cancelled()) || m_current != mark || session.user_id != mark.user_id)
        return fail(CoreError::cancelled());
    return session.save(store);
}

Result<void> AccountEpoch::sign_out(const secrets::SecretStore& store) {
    std::lock_guard lock(m_mutex);
    // The epoch moves on before the entry is deleted, so a save still holding mark {3, 7} is
    // refused against {4, 0} even when forget() reports an error.
    m_current = {m_current.epoch + 1, 0};
    return Session::forget(store);
}

std::optional<AccountEpoch::Mark> AccountEpoch::adopt_loaded(const Session& session, std::uint64_t started) {
    std::lock_guard lock(m_mutex);
    if (m_current.epoch != started)
        return std::nullopt;
    m_current = {m_current.epoch + 1, session.user_id};
    return m_current;
}

void AccountEpoch::cancel(const CancelToken& token) const {
    std::lock_guard lock(m_mutex);
    token.cancel();
}

} // namespace core::account

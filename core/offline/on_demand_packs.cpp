/*
 * Puts a pack check in front of each chunk: the source language is ensured first, then the target,
 * and an error from either ends the request before the wrapped engine is called. The lock spans
 * lookup, install and record, so two chunks can't install the same pack at once.
 */
#include "core/offline/on_demand_packs.hpp"

#include "core/offline/model_transfer.hpp"

namespace core::offline {

runtime::Task<Result<void>> OnDemandPacks::ensure(std::string code) const {
    auto guard = co_await m_lock.lock();
    if (m_ready->contains(code))
        co_return Result<void>{};
    auto installed = co_await ensure_language(m_store, code, m_ctx);
    if (!installed) {
        // A broken connection means the pack is simply not there yet; the
        // partial file stays for the next attempt.
        if (installed.error().kind() == ErrorKind::Network)
            co_return fail(CoreError::model({ModelGap::Language{std::string(catalog_to_model(code))}}));
        co_return installed;
    }
    // Recorded after success only, so a failed install is tried again by the next request.
    m_ready->insert(std::move(code));
    co_return Result<void>{};
}

runtime::Task<Result<std::string>> OnDemandPacks::translate_chunk(std::string text, std::string from, std::string to,
                                                                  CancelToken abandon) const {
    auto source = co_await ensure(from);
    CO_TRY(std::move(source));
    auto target = co_await ensure(to);
    CO_TRY(std::move(target));
    co_return co_await m_inner->translate_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

} // namespace core::offline

/*
 * Routes translation work between an online and an offline engine by a shared record of when the
 * network failed. admit() decides for a whole request and translate_chunk() decides again for a
 * chunk, falling back to offline_chunk() on a network error. An online success clears the record,
 * a network failure stamps it, and the engine that served the chunk goes to the probe. The locks
 * are held inside the small state methods, so none is held across a co_await.
 */
#include "core/offline/hybrid_engine.hpp"

#include <algorithm>

#include "core/translate/language_catalog.hpp"

namespace core::hybrid {
namespace {

// Stored codes and looked-up codes both pass through here, so letter case never decides a match.
std::string lower_base(std::string_view code) {
    std::string base(translate::base_language(code));
    std::transform(base.begin(), base.end(), base.begin(), [](unsigned char c) { return std::tolower(c); });
    return base;
}

} // namespace

bool Connectivity::is_offline() const {
    std::lock_guard lock(m_state->lock);
    return m_state->offline_since.has_value();
}

void Connectivity::mark_online() const {
    std::lock_guard lock(m_state->lock);
    m_state->offline_since.reset();
}

void Connectivity::mark_offline(Clock::time_point now) const {
    std::lock_guard lock(m_state->lock);
    // Repeated offline reports must not move the instant, or the retry interval would start over
    // with each one.
    if (!m_state->offline_since)
        m_state->offline_since = now;
}

void Connectivity::record_failure(Clock::time_point now) const {
    std::lock_guard lock(m_state->lock);
    m_state->offline_since = now;
}

bool Connectivity::should_try_online(Clock::time_point now) const {
    std::lock_guard lock(m_state->lock);
    // With a 30 s retry and a failure at 100 s, 129 s gives false and 130 s gives true. It then
    // stays true until the record changes, so several chunks may try at once.
    return !m_state->offline_since || now - *m_state->offline_since >= m_retry;
}

std::optional<Source> SourceProbe::get() const {
    std::lock_guard lock(m_state->lock);
    return m_state->source;
}

void SourceProbe::record(Source source) const {
    std::lock_guard lock(m_state->lock);
    m_state->source = std::move(source);
}

OfflineLanguages::OfflineLanguages(const std::vector<std::string>& codes) {
    for (const auto& code : codes)
        m_codes.push_back(lower_base(code));
}

bool OfflineLanguages::covers(std::string_view code) const {
    return std::find(m_codes.begin(), m_codes.end(), lower_base(code)) != m_codes.end();
}

CoreError needs_internet(const OfflineLanguages& languages, std::string_view source, std::string_view target) {
    return CoreError::needs_internet(std::string(languages.covers(source) ? target : source));
}

Result<void> HybridEngine::admit(std::uint64_t chars, std::string_view from, std::string_view to) const {
    // This asks is_offline(), not should_try_online(): after a failure the pair must be covered
    // offline even when the retry is due, because that retry may fail too.
    if (!m_force && !m_connectivity.is_offline())
        return m_online->admit(chars, from, to);
    if (m_languages.covers_pair(from, to))
        return m_offline->admit(chars, from, to);
    return fail(needs_internet(m_languages, from, to));
}

runtime::Task<Result<std::string>> HybridEngine::offline_chunk(std::string text, std::string from, std::string to,
                                                               CancelToken abandon) const {
    if (!m_languages.covers_pair(from, to))
        co_return fail(needs_internet(m_languages, from, to));
    auto translated = co_await m_offline->translate_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
    if (translated)
        m_probe.record(Offline{m_label});
    co_return translated;
}

runtime::Task<Result<std::string>> HybridEngine::translate_chunk(std::string text, std::string from, std::string to,
                                                                 CancelToken abandon) const {
    auto now = Clock::now();
    if (m_force || !m_connectivity.should_try_online(now))
        co_return co_await offline_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
    // The strings are copied here, not moved, because the offline fallback below still needs them.
    auto online = co_await m_online->translate_chunk(text, from, to, abandon);
    if (online) {
        m_connectivity.mark_online();
        m_probe.record(Online{});
        co_return online;
    }
    // Other errors would not be cured by changing engines; they go back to the caller and leave
    // the connectivity record as it was.
    if (online.error().kind() != ErrorKind::Network)
        co_return online;
    // `now` was read before the attempt, so the time spent failing counts towards the retry
    // interval.
    m_connectivity.record_failure(now);
    co_return co_await offline_chunk(std::move(text), std::move(from), std::move(to), std::move(abandon));
}

} // namespace core::hybrid

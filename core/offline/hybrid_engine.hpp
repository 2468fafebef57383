// The engine used when offline translation is enabled: online while the
// device is online, offline when the network fails (and for a retry interval
// after a failure) or when the settings force it. Connectivity and the last
// source are shared state that outlives engine rebuilds.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/translate/translation_engine.hpp"

namespace core::hybrid {

using Clock = std::chrono::steady_clock;

// Copies share one state.
class Connectivity {
public:
    explicit Connectivity(Clock::duration retry) : m_state(std::make_shared<State>()), m_retry(retry) {}
    bool is_offline() const;
    void mark_online() const;
    // Keeps an earlier instant.
    void mark_offline(Clock::time_point now) const;
    // After a failed attempt the wait restarts from `now`.
    void record_failure(Clock::time_point now) const;
    bool should_try_online(Clock::time_point now) const;

private:
    struct State {
        std::mutex lock;
        std::optional<Clock::time_point> offline_since;
    };
    std::shared_ptr<State> m_state;
    Clock::duration m_retry;
};

struct Online {
    friend bool operator==(const Online&, const Online&) = default;
};
struct Offline {
    std::optional<std::string> release;
    friend bool operator==(const Offline&, const Offline&) = default;
};
using Source = std::variant<Online, Offline>;

// Which engine served the last successful chunk; copies share it.
class SourceProbe {
public:
    SourceProbe() : m_state(std::make_shared<State>()) {}
    std::optional<Source> get() const;
    void record(Source source) const;

private:
    struct State {
        std::mutex lock;
        std::optional<Source> source;
    };
    std::shared_ptr<State> m_state;
};

// Base languages (lower case) that the offline release covers.
class OfflineLanguages {
public:
    explicit OfflineLanguages(const std::vector<std::string>& codes);
    bool covers(std::string_view code) const;
    bool empty() const { return m_codes.empty(); }
    bool covers_pair(std::string_view source, std::string_view target) const { return covers(source) && covers(target); }

private:
    std::vector<std::string> m_codes;
};

// NeedsInternet with the source code when it is not covered, else the target's.
CoreError needs_internet(const OfflineLanguages& languages, std::string_view source, std::string_view target);

class HybridEngine final : public translate::TranslationEngine {
public:
    HybridEngine(OfflineLanguages languages, std::optional<std::string> offline_label, Connectivity connectivity,
                 translate::SharedEngine online, translate::SharedEngine offline, SourceProbe probe, bool force)
        : m_languages(std::move(languages)), m_label(std::move(offline_label)), m_connectivity(std::move(connectivity)),
          m_online(std::move(online)), m_offline(std::move(offline)), m_probe(std::move(probe)), m_force(force) {}

    runtime::Task<Result<std::string>> offline_chunk(std::string text, std::string from, std::string to,
                                                     CancelToken abandon) const;

    Result<std::vector<translate::Language>> languages() const override { return m_online->languages(); }
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override;
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

private:
    OfflineLanguages m_languages;
    std::optional<std::string> m_label;
    Connectivity m_connectivity;
    translate::SharedEngine m_online;
    translate::SharedEngine m_offline;
    SourceProbe m_probe;
    bool m_force;
};

} // namespace core::hybrid

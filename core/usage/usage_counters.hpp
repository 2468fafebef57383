// How much the program was used since the service last confirmed the counts:
// kept in the UI state and sent with the heartbeat under the same keys.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

namespace core::usage {

struct UsageCounters {
    std::uint32_t online_translations = 0;
    std::uint32_t offline_translations = 0;
    std::uint32_t documents = 0;
    std::uint32_t transliterations = 0;
    std::uint32_t conversions = 0;
    std::uint32_t sessions = 0;
    std::uint32_t active_minutes = 0;
    std::uint32_t automation_suspected = 0;

    // Subtracts what the service confirmed, each count stopping at 0, so that
    // counts added while the report was in flight survive.
    void acknowledge(const UsageCounters& confirmed);

    friend bool operator==(const UsageCounters&, const UsageCounters&) = default;
};

// The eight counts under their camelCase keys.
nlohmann::json to_json(const UsageCounters& counters);

} // namespace core::usage

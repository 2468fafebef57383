// [ads]: presentation mode, interstitial pacing, request names, side-panel
// rotation and impression timing.
#pragma once

#include <cstdint>
#include <string>

#include "core/config/record.hpp"

namespace core::config {

struct AdSettings {
    std::string free_mode; // "none", "sidebar", "interstitial"; kept as written
    std::uint32_t interstitial_seconds = 0;
    std::uint32_t interstitial_every = 0;
    std::uint32_t interstitial_min_interval_secs = 0;
    std::uint32_t interstitial_daily_cap = 0;
    std::uint32_t interstitial_free_translations = 0;
    std::string interstitial_placement;
    std::string sidebar_placement;
    std::uint64_t sidebar_retry_secs = 0;
    std::uint32_t rotation_cap = 0;
    std::uint64_t rotation_step_ms = 0;
    std::string device;
    std::string surface;
    std::uint64_t impression_visible_ms = 0;
    friend bool operator==(const AdSettings&, const AdSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(AdSettings);

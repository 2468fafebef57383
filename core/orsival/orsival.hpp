// The small records of an ad that need neither a window nor the network: the
// shape of an ad key, the user's list of hidden ads and what the service's
// answer to a report means.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/account/replies.hpp"
#include "core/error/core_error.hpp"

namespace core::orsival {

using AdAttribution = account::AdAttribution;

inline constexpr std::size_t max_hidden_ads = 50;

// Exactly 16 bytes, each 0-9 or a-f; no trimming, no case folding.
bool is_ad_key(std::string_view key);

// Keys of hidden ads, oldest first. A list read from a file is kept as read,
// malformed or over-long; only hide() shortens it.
struct HiddenAds {
    std::vector<std::string> entries;

    // Trims, lower-cases ASCII and moves the key to the newest place, keeping
    // the newest 50; false (and the list unchanged) for a malformed key.
    bool hide(std::string_view key);
    // The well-formed keys among the newest 50 entries, oldest first.
    std::vector<std::string> keys() const;

    friend bool operator==(const HiddenAds&, const HiddenAds&) = default;
};

enum class AdReportOutcome : std::uint8_t { Reported, Duplicate, TryLater, Expired };

// Of a ReportAd reply's status, or of the call's error: "duplicate",
// not_found and resource_exhausted are outcomes; every other error is
// handed back unchanged.
Result<AdReportOutcome> classify(std::string_view status);
Result<AdReportOutcome> classify(CoreError error);

} // namespace core::orsival

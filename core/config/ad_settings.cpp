/*
 * Binds the [ads] keys to AdSettings members and lists the modes that free_mode may name. The list
 * reaches the table as a type, AdModes, which choice_field takes as a template argument beside the
 * member.
 */
#include "core/config/ad_settings.hpp"

#include <array>
#include <string_view>

namespace core::config {
namespace {

// Compared as the ad centre compares them.
struct AdModes {
    static constexpr std::array<std::string_view, 3> values{"none", "sidebar", "interstitial"};
    // The only choice list among the ad, AI and OCR settings with this set. As free_mode is kept
    // as written, code that reads it must not expect exactly one of the spellings above.
    static constexpr bool folded = true;
};

} // namespace

std::span<const Field<AdSettings>> RecordInfo<AdSettings>::fields() {
    // Units differ from key to key: the _secs and _seconds members count seconds, the _ms ones
    // milliseconds, so the default rotation_step_ms of 1000 is one second.
    static const Field<AdSettings> table[] = {
        choice_field<&AdSettings::free_mode, AdModes>("free_mode"),
        positive_field<&AdSettings::interstitial_seconds>("interstitial_seconds"),
        field<&AdSettings::interstitial_every>("interstitial_every"),
        field<&AdSettings::interstitial_min_interval_secs>("interstitial_min_interval_secs"),
        field<&AdSettings::interstitial_daily_cap>("interstitial_daily_cap"),
        field<&AdSettings::interstitial_free_translations>("interstitial_free_translations"),
        field<&AdSettings::interstitial_placement>("interstitial_placement"),
        field<&AdSettings::sidebar_placement>("sidebar_placement"),
        positive_field<&AdSettings::sidebar_retry_secs>("sidebar_retry_secs"),
        field<&AdSettings::rotation_cap>("rotation_cap"),
        field<&AdSettings::rotation_step_ms>("rotation_step_ms"),
        field<&AdSettings::device>("device"),
        field<&AdSettings::surface>("surface"),
        field<&AdSettings::impression_visible_ms>("impression_visible_ms"),
    };
    return table;
}

} // namespace core::config

// Until ads are built: no ad is fetched, shown or reported.
#include "app/centres/ads.hpp"

#include <algorithm>
#include <utility>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::orsival {

// Judged by length alone: 16 bytes of any content pass, 15 or 17 do not.
bool is_ad_key(std::string_view key) { return key.size() == 16; }

bool HiddenAds::hide(std::string_view key) {
    // Cleaned before the checks, so " ABCDEF0123456789 " shrinks from 18 to 16 bytes and equals a
    // stored "abcdef0123456789". False covers both a malformed key and one already hidden.
    const std::string clean = text::ascii_lower(text::utf8::trim_white_space(key));
    if (!is_ad_key(clean) || std::ranges::find(keys, clean) != keys.end())
        return false;
    keys.push_back(clean);
    return true;
}

} // namespace core::orsival

namespace app::ads {

void AdCenter::close_interstitial() { interstitial.reset(); }

// The exchange leaves an empty list, so results are handed out once.
std::vector<ReportResult> AdCenter::take_reports() { return std::exchange(scripted, {}); }

void AdCenter::poll(const jobs::JobRunner&, const core::config::AccountSettings&, const core::config::AdSettings&, bool,
                    bool, AdLedger&) {}

void AdCenter::clear() { interstitial.reset(); }

void AdCenter::report(const jobs::JobRunner&, const core::config::AccountSettings&, bool, std::string) {}

void AdCenter::open_interstitial(const jobs::JobRunner&, const core::config::AccountSettings&,
                                 const core::config::AdSettings&, std::uint32_t, const std::vector<std::string>&) {}

std::optional<std::string> AdCenter::hide(bool interstitial_ad) {
    // Without an open interstitial the scripted ad stays for a later call. Otherwise both places
    // take from the same one, and the view stays open.
    if (interstitial_ad && !interstitial)
        return std::nullopt;
    return std::exchange(scripted_ad, std::nullopt);
}

} // namespace app::ads

/*
 * Checks ad keys, keeps the bounded list of hidden ones and sorts report answers into outcomes and
 * errors.
 */
#include "core/orsival/orsival.hpp"

#include <algorithm>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"

namespace core::orsival {

bool is_ad_key(std::string_view key) {
    return key.size() == 16 &&
           std::ranges::all_of(key, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool HiddenAds::hide(std::string_view key) {
    std::string clean = text::ascii_lower(text::utf8::trim_white_space(key));
    if (!is_ad_key(clean))
        return false;
    // Erasing first means that hiding a known key again moves it instead of storing it twice.
    std::erase(entries, clean);
    entries.push_back(std::move(clean));
    if (entries.size() > max_hidden_ads)
        entries.erase(entries.begin(), entries.end() - static_cast<std::ptrdiff_t>(max_hidden_ads));
    return true;
}

std::vector<std::string> HiddenAds::keys() const {
    // With 53 entries the first 3 are skipped. Malformed keys are dropped after this cut and not
    // replaced by older ones, so fewer than 50 may come back.
    const std::size_t skip = entries.size() > max_hidden_ads ? entries.size() - max_hidden_ads : 0;
    std::vector<std::string> out;
    for (std::size_t i = skip; i < entries.size(); ++i)
        if (is_ad_key(entries[i]))
            out.push_back(entries[i]);
    return out;
}

// Any status other than "duplicate", even an unknown one, counts as reported.
Result<AdReportOutcome> classify(std::string_view status) {
    return status == "duplicate" ? AdReportOutcome::Duplicate : AdReportOutcome::Reported;
}

Result<AdReportOutcome> classify(CoreError error) {
    if (const CoreError::Refused* refused = error.as_refused()) {
        if (refused->code == RpcCode::NotFound)
            return AdReportOutcome::Expired;
        if (refused->code == RpcCode::ResourceExhausted)
            return AdReportOutcome::TryLater;
    }
    return fail(std::move(error));
}

} // namespace core::orsival

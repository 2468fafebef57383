// The interstitial's content: the countdown, then the Close button once it has
// run out, over the ad card, a spinner while the ad is fetched, or the note
// after the user hid it. All state is the ad centre's InterstitialView.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "app/centres/ads.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "app/widgets/ad_creative.hpp"

namespace app::widgets::interstitial {

struct InterstitialAction {
    struct OpenAd {
        std::string url;
        friend bool operator==(const OpenAd&, const OpenAd&) = default;
    };
    struct Close {
        friend bool operator==(const Close&, const Close&) = default;
    };
    struct Menu {
        ad_attribution::AdMenuAction action;
        friend bool operator==(const Menu&, const Menu&) = default;
    };
    std::variant<OpenAd, Close, Menu> value;
    friend bool operator==(const InterstitialAction&, const InterstitialAction&) = default;
};

// "Closes in N s" with N the remaining seconds rounded up; none once run out.
std::optional<std::string> countdown_text(const i18n::I18n& i18n, const ads::InterstitialView& view, ads::Instant now);

// `max_height` in points bounds the creative; `now` is read once by the caller.
std::optional<InterstitialAction> interstitial(ui::Ui& ui, const i18n::I18n& i18n, const ads::InterstitialView& view,
                                               float max_height, ads::Instant now,
                                               ad_creative::PictureSource pictures);

} // namespace app::widgets::interstitial

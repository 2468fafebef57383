// The ad card: one ad's picture, or its text with a call to action, inside a
// box of a given largest size, with the "Ad" pill, the attribution chip and
// the options button painted over it. The card keeps nothing between frames.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/centres/ads.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::ad_creative {

using ad_attribution::AdMenuAction;

struct AdCardAction {
    struct Open {
        std::string url; // the ad's clickUrl, never empty
        friend bool operator==(const Open&, const Open&) = default;
    };
    struct Menu {
        AdMenuAction action;
        friend bool operator==(const Menu&, const Menu&) = default;
    };
    std::variant<Open, Menu> value;
    friend bool operator==(const AdCardAction&, const AdCardAction&) = default;
};

// Where the card's pictures come from: the ad centre's loader and what its
// fetch jobs need.
struct PictureSource {
    pictures::RemotePictures& pictures;
    const jobs::JobRunner& runner;
    const core::config::AccountSettings& account;
};

// The natural size scaled until one side touches the box, aspect kept; a
// missing or non-positive natural size counts as 2:1.
ImVec2 media_size(ImVec2 max, std::optional<ImVec2> natural);
// Text width in the strong face at 10 points, plus 10 points.
float pill_width(ui::Ui& ui, std::string_view text);
// Title, text and call to action; true when clicked.
// Probes are named `id` and a dot before the part ("panel.ad.cta").
bool text_media(ui::Ui& ui, std::string_view id, const core::account::AdInfo& ad);
// The pill, then the chip row; takes no layout space.
std::optional<AdMenuAction> overlays(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, ImRect card,
                                     const core::account::AdInfo& ad);
// At the cursor, `id` keeping its popups apart; advances the cursor by the creative.
// A picture that failed to load shows the text creative instead.
std::optional<AdCardAction> ad_card(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n,
                                    const core::account::AdInfo& ad, float max_width, float max_height,
                                    PictureSource source);
// The share of `card` inside `clip`; 0 for an empty card.
float visible_share(ImRect card, ImRect clip);
// Whether the card draws the picture creative.
bool is_picture(const core::account::AdInfo& ad);

} // namespace app::widgets::ad_creative

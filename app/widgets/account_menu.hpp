// The account control at the right end of the header: nothing while the
// stored session loads, a sign-in button when signed out, a waiting line with
// a cancel button during browser sign-in, the avatar and its menu when signed
// in; and the circular avatar itself, a picture or coloured initials.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/account/account_center.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::account_menu {

enum class MenuAction : std::uint8_t { SignIn, CancelLogin, SignOut };

// Drawn with its right edge at `right`, centred on `centre_y`; the left edge
// it took is written to `left`.
std::optional<MenuAction> account_menu(ui::Ui& ui, const i18n::I18n& i18n, account::AccountCenter& centre, float right,
                                       float centre_y, float& left);

// The first letter or digit of the first two words, in upper case; "?" when none.
std::string initials(std::string_view name);
// The palette colour of a user id.
ImU32 avatar_colour(std::int64_t seed);
// Exactly size × size points at the cursor; true when clicked.
bool avatar(ui::Ui& ui, std::string_view id, float points, const platform::Texture* texture, std::string_view name,
            std::int64_t seed);

} // namespace app::widgets::account_menu

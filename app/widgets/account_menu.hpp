// The account control at the right end of the header: nothing while the
// stored session loads, a sign-in button when signed out, a waiting line with
// a cancel button during browser sign-in, the avatar and its menu when signed
// in (Profile, Sign out, Delete account).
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

enum class MenuAction : std::uint8_t { SignIn, CancelLogin, Profile, SignOut, DeleteAccount };

// Drawn with its right edge at `right`, centred on `centre_y`; the left edge
// it took is written to `left`.
std::optional<MenuAction> account_menu(ui::Ui& ui, const i18n::I18n& i18n, account::AccountCenter& centre, float right,
                                       float centre_y, float& left);

} // namespace app::widgets::account_menu

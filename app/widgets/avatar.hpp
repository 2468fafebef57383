// The circular avatar of an account: the downloaded picture as a disc, else
// the initials in white on the palette colour of the user id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/platform/texture.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::avatar {

// The first letter or digit of the first two words, in upper case; "?" when none.
std::string initials(std::string_view name);
// The palette colour of a user id.
ImU32 avatar_colour(std::int64_t seed);
// Exactly size × size points at the cursor; true when clicked.
bool avatar(ui::Ui& ui, std::string_view id, float points, const platform::Texture* texture, std::string_view name,
            std::int64_t seed);

} // namespace app::widgets::avatar

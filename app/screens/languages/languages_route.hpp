// The languages screen as the shell's screen of the route "languages".
#pragma once

#include <memory>

#include "app/screens/screen.hpp"

namespace app::screens::languages {

std::unique_ptr<Screen> route_screen();

} // namespace app::screens::languages

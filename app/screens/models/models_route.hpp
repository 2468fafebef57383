// The OCR models screen as the shell's screen of the route "models".
#pragma once

#include <memory>

#include "app/screens/screen.hpp"

namespace app::screens::models {

std::unique_ptr<Screen> route_screen();

} // namespace app::screens::models

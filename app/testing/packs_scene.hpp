// The languages screen and the settings' offline model card over a pack
// manager held mid-download, in RAVILO_TEST_LOCALE, for the screenshot tests.
#pragma once

#include <memory>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_packs_scene(std::string_view locale);

} // namespace app::testing

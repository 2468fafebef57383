// The text translation screen for the screenshot tests, over a stand-in
// host: a fixed language list and translations answered at once, so the
// panes, bars and output chip show as a user sees them.
#pragma once

#include <memory>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_translate_scene(std::string_view locale_code, bool transliterate);

} // namespace app::testing

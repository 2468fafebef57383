// The widget kit's gallery for the screenshot tests, in one interface
// language: a sign-in form, quick-action tiles, file rows and a file picker
// whose dialog is the system's.
#pragma once

#include <memory>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_kit_gallery(std::string_view locale_code);

} // namespace app::testing

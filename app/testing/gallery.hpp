// The gallery scene: the basic widgets, the job views and toasts on one
// page, in the interface language and theme the test asks for.
#pragma once

#include <memory>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_gallery(std::string_view locale_code, bool dark);

} // namespace app::testing

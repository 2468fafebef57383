// The test scene "ocr": the OCR screen over a real application context, for
// the screenshot tests that open, recognise and save a scan under Xvfb.
#pragma once

#include <memory>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_ocr_scene();

} // namespace app::testing

// The viewer screen alone, for the screenshot tests: it opens the file in
// RAVILO_TEST_FILE (PDFium from RAVILO_TEST_PDFIUM) with the texts of
// RAVILO_TEST_LOCALE, at 100 % when RAVILO_TEST_ACTUAL_SIZE is 1, and writes
// RAVILO_TEST_VIEWER_SHOT each time the file of that name plus ".request"
// appears, once the current page and the first thumbnails have textures.
#pragma once

#include <memory>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_viewer_scene();

} // namespace app::testing

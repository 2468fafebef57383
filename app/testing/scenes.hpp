// Scenes for the screenshot tests, shown by the program only when the
// test-only variable RAVILO_TEST_SCENE names one: "specimen" (the interface
// fonts at three sizes), "input" (a button, a close counter and a
// repaint from another thread), "gallery" (the shared widgets in the
// language of RAVILO_TEST_LOCALE, dark when RAVILO_TEST_DARK is 1), "kit"
// (the widget kit's forms, cards, tiles and file picker in that language),
// "viewer" (the viewer screen over one file, viewer_scene.hpp), "ocr"
// (the OCR screen, ocr_scene.hpp), "editor" (a document's pages as the
// editor lays them out, editor_scene.hpp) and "plain" (the plain-text body,
// plain_scene.hpp).
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

// The specimen's lines; each must draw without a missing glyph.
std::span<const std::string_view> specimen_lines();
// Its ten icons, as code points of the icon font.
std::span<const char32_t> specimen_icons();
// The sizes in points the specimen shows.
std::span<const float> specimen_sizes();

// None for an unknown name.
std::unique_ptr<platform::WindowHooks> make_scene(std::string_view name);

} // namespace app::testing

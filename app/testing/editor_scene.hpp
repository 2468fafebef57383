// The document editor's pages alone, read-only, for the screenshot tests: it
// lays out the document in RAVILO_TEST_DOC on a job, as the PDF export lays
// it out, and shows its pages in one column at 100 %, from page
// RAVILO_TEST_EDITOR_PAGE when given; the wheel scrolls. Each visible page
// is a probe "editor.page.N" whose label lists the first word of each of its
// lines; "editor.state" tells the page count and the atlas's size.
#pragma once

#include <memory>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_editor_scene();

} // namespace app::testing

// The document editor's pages, for the screenshot tests: it lays out the
// document in RAVILO_TEST_DOC on a job, as the PDF export lays it out, and
// shows its pages in one column at 100 %, from page RAVILO_TEST_EDITOR_PAGE
// when given; the wheel scrolls. A rich editor holds the document with the
// caret at the start of the body: its key bindings apply, the pages follow
// its edits, and Ctrl+S writes it as DOCX to RAVILO_TEST_SAVE. Each visible
// page is a probe "editor.page.N" whose label lists the first word of each of
// its lines; "editor.state" tells the page count, the atlas's size, the edit
// and save counts and the first paragraph's list, alignment and text. The
// ribbon can stand above the pages, in RAVILO_TEST_LOCALE (Uzbek by default) and
// dark with RAVILO_TEST_DARK=1: its commands go to the editor, its view
// settings set the pages' zoom, and the screen's own actions are listed by
// tag in "editor.state". The ribbon is drawn with RAVILO_TEST_RIBBON=1.
#pragma once

#include <memory>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_editor_scene();

} // namespace app::testing

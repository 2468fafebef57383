// The plain-text body over the text file in RAVILO_TEST_DOC, for the
// screenshot tests: decoded as the editor decodes it, read-only above
// 20 MiB, with the family and delimiter its extension gives and the table
// view when RAVILO_TEST_TABLE is 1. Above it a bar with the wrap toggle and
// a find row (Ctrl+F focuses it; RAVILO_TEST_FIND, RAVILO_TEST_REPLACE and
// RAVILO_TEST_REGEX=1 fill it in); below it a status line with the
// revision, the dirty mark, the line ending and the encoding. Ctrl+S writes
// the text in its own format to RAVILO_TEST_SAVE, else over the file.
// Probes: "plain.state" (a JSON of what the tests check), "plain.wrap",
// "plain.find.query", "plain.find.next", "plain.find.replace_all",
// "plain.status", and "plain.match.N" at the first rectangle of each match
// in view.
#pragma once

#include <memory>

#include "app/platform/glfw_window.hpp"

namespace app::testing {

std::unique_ptr<platform::WindowHooks> make_plain_scene();

} // namespace app::testing

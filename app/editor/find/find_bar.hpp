// The find-and-replace strip of the editor screen, over any editor body:
// the query with its three options, the counter, previous and next, and,
// unless the body is read-only, the replace row. The hits live in the body.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "app/editor/editor_body.hpp"

namespace app::editor::find {

struct FindBar {
    std::string query;
    std::string replacement;
    bool open = false;
    bool focus_request = false;
    bool match_case = false;
    bool whole_word = false;
    bool regex = false;
    bool show_replace = false;

    // Shows the bar with the query field focused; `replace` also shows the replace row.
    void open_with(bool replace);
    // One frame of the bar in a horizontal row at the cursor; the number of
    // replacements Replace all made in this frame, if it was pressed.
    std::optional<std::size_t> ui(ui::Ui& ui, const i18n::I18n& i18n, EditorBody& body);
    // Hides the bar and clears the body's hits; the texts and options stay.
    void close(EditorBody& body);
    core::document::edit::SearchOptions options() const { return {match_case, whole_word, regex}; }
};

} // namespace app::editor::find

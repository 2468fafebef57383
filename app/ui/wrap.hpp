// Breaking UTF-8 text into rows of a given width: at spaces, and inside a
// word that alone is wider than a row. A row limit ends the last kept row in
// "…". Measuring is the caller's, so the same code serves every font.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace app::ui {

using MeasureText = std::function<float(std::string_view)>;

struct WrappedText {
    std::vector<std::string> rows;
    bool clamped = false; // rows were dropped and the last one ends in "…"
};

// max_rows 0 means no limit. Line breaks in the text start new rows.
WrappedText wrap_text(std::string_view text, float width, std::size_t max_rows, const MeasureText& measure);

} // namespace app::ui

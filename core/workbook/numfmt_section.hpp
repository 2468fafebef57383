// Internal to numfmt: a format section cut into pieces once and classified,
// so a cached code renders without parsing again.
#pragma once

#include <string>
#include <vector>

#include "core/workbook/numfmt.hpp"

namespace core::workbook::numfmt {

struct Section {
    enum class Kind : std::uint8_t { General, Date, Number };
    Kind kind = Kind::General;
    std::vector<Piece> pieces;
    bool twelve_hour = false;
    // Nothing was written between its semicolons.
    bool empty = false;
};

// `value` is what the section renders (the magnitude for a negative section),
// `original` the cell's value for the General fallback.
std::string render_date(const Section& section, double value, double original, Dates dates);
std::string render_number(const Section& section, double value, double original);

void append_piece(std::string& out, const Piece& piece);

} // namespace core::workbook::numfmt

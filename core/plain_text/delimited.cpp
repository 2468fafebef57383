/*
 * Splits the text in one pass over its bytes, where a flag for being inside quotes decides whether
 * a delimiter or line break ends a cell or belongs to it.
 */
#include "core/plain_text/delimited.hpp"

namespace core::document::delimited {

std::vector<std::vector<std::string>> rows(std::string_view text, char delimiter, std::size_t limit) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    const std::size_t most = limit == 0 ? 1 : limit;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes is one quote character: "a""b" in quotes gives a"b.
            // The second is skipped so that it does not close the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == delimiter) {
            row.push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            row.push_back(std::move(cell));
            cell.clear();
            out.push_back(std::move(row));
            row.clear();
            if (out.size() >= most)
                return out;
        } else if (c != '\r') {
            cell += c;
        }
    }
    // A last line without a line break still counts, and "a," ends in an empty second cell.
    if (!cell.empty() || !row.empty()) {
        row.push_back(std::move(cell));
        out.push_back(std::move(row));
    }
    return out;
}

} // namespace core::document::delimited

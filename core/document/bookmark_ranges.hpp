// Which bookmarks a writer of another format than their markup's writes as
// ranges: those with one start and one end, the end later in the text and
// in the same story (a note, a header, the body); for a format whose ranges
// cannot leave a list of paragraphs (the body's, a cell's), in the same list;
// for one whose readers take an end for the last bookmark started, with no
// other bookmark starting inside. Every other bookmark is a point where it starts.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "core/document/model.hpp"

namespace core::document {

enum class RangeReach : std::uint8_t { Story, Paragraphs, Unnested };

class BookmarkRanges {
public:
    BookmarkRanges(const Document& document, RangeReach reach);
    bool ranged(std::string_view name) const { return m_ranged.contains(name); }
    const std::set<std::string, std::less<>>& names() const { return m_ranged; }

private:
    std::set<std::string, std::less<>> m_ranged;
};

} // namespace core::document

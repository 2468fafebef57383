// Which bookmarks a writer of another format than their markup's writes as
// ranges: those with one start and one end, the end later in the text and
// in the same story (a note, a header, the body); for a format whose ranges
// cannot leave a list of paragraphs (the body's, a cell's), in the same list;
// for one whose readers take an end for the last bookmark started, with no
// other bookmark starting inside. Every other bookmark is a point where it starts.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"

namespace core::document {

// Cells: within the story, and a range that starts in a table ends in it
// (an RTF range from a cell to text past its table is dropped by readers).
enum class RangeReach : std::uint8_t { Story, Paragraphs, Unnested, Cells };

class BookmarkRanges {
public:
    BookmarkRanges(const Document& document, RangeReach reach);
    bool ranged(std::string_view name) const { return m_ranged.contains(name); }
    const std::set<std::string, std::less<>>& names() const { return m_ranged; }

private:
    std::set<std::string, std::less<>> m_ranged;
};

// Which comments a writer of `target` writes as ranges from their marks:
// those whose marks, kept by another format, start and end in different
// paragraphs within the reach (DOCX: a commentRangeStart and the reference;
// ODT: the annotation and its annotation-end; RTF: the atrfstart and atrfend
// groups, the annotation after them). Within one paragraph each writer pairs
// DOCX and ODT marks itself, and the RTF reader ties a range to the text it
// holds unless another comment's marks stand inside; those are paired here.
class CommentRanges {
public:
    CommentRanges(const Document& document, RangeReach reach, DocFormat target);
    // The comments whose range the run's marks (or a paragraph's own, on that side) start or end.
    std::vector<std::size_t> starts(const Run& run) const;
    std::vector<std::size_t> starts(const Box<Native>& paragraph, MarkSide side) const;
    std::vector<std::size_t> ends(const Run& run) const;
    // A comment's atom (reference, annotation) whose comment its range's marks write instead.
    bool moved(const Run& run) const;
    // The ranges across paragraphs that the reach leaves as points.
    std::size_t points() const { return m_points; }

private:
    std::map<std::string, std::size_t, std::less<>> m_ids;  // a comment's id, its index
    std::set<std::size_t> m_spanning;
    std::size_t m_points = 0;
    DocFormat m_target;
};

} // namespace core::document

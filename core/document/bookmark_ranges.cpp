#include "core/document/bookmark_ranges.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace core::document {
namespace {

// Where a mark stands: its story, its list of paragraphs, the text before it
// (counted in runs and paragraph ends) and its order among all marks.
struct Place {
    std::size_t story = 0;
    std::size_t list = 0;
    std::size_t text = 0;
    std::size_t order = 0;
};

struct Marks {
    std::vector<Place> starts;
    std::vector<Place> ends;
};

class Walk {
public:
    std::map<std::string, Marks, std::less<>> marks;

    void story(const std::vector<Paragraph>& paragraphs) {
        ++m_story;
        list(paragraphs);
    }

    void body(const std::vector<Block>& blocks) {
        ++m_story;
        auto own = ++m_list;
        for (const auto& block : blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block))
                this->paragraph(*paragraph, own);
            else if (const auto* table = std::get_if<Table>(&block))
                this->table(*table);
        }
    }

private:
    std::size_t m_story = 0;
    std::size_t m_list = 0;
    std::size_t m_text = 0;
    std::size_t m_order = 0;

    void list(const std::vector<Paragraph>& paragraphs) {
        auto own = ++m_list;
        for (const auto& paragraph : paragraphs)
            this->paragraph(paragraph, own);
    }

    void table(const Table& table) {
        for (const auto& row : table.rows)
            for (const auto& cell : row.cells)
                list(cell.paragraphs);
    }

    void paragraph(const Paragraph& paragraph, std::size_t own) {
        if (const Table* inner = nested_table(paragraph)) {
            table(*inner);
            return;
        }
        note(paragraph.native, MarkSide::BeforeText, own);
        for (const auto& run : paragraph.runs) {
            note(run.native, MarkSide::Inline, own);
            if (!run.is_mark())
                ++m_text;
        }
        note(paragraph.native, MarkSide::AfterText, own);
        ++m_text;
    }

    void note(const Box<Native>& native, MarkSide side, std::size_t own) {
        auto found = bookmark_marks(native, side);
        for (const auto& name : found.ends)
            marks[name].ends.push_back({m_story, own, m_text, m_order++});
        for (const auto& name : found.starts)
            marks[name].starts.push_back({m_story, own, m_text, m_order++});
    }
};

} // namespace

BookmarkRanges::BookmarkRanges(const Document& document, RangeReach reach) {
    Walk walk;
    walk.body(document.blocks);
    for (const auto& note : document.notes)
        walk.story(note.paragraphs);
    for (const auto& endnote : document.endnotes)
        walk.story(endnote.paragraphs);
    for (const Section* section : document.sections()) {
        for (const HeaderFooter* bands : section->band_sets()) {
            walk.story(bands->header);
            walk.story(bands->footer);
        }
    }
    std::vector<std::size_t> starts;  // in order
    for (const auto& [name, marks] : walk.marks)
        for (const auto& start : marks.starts)
            starts.push_back(start.order);
    std::ranges::sort(starts);
    for (const auto& [name, marks] : walk.marks) {
        if (marks.starts.size() != 1 || marks.ends.size() != 1)
            continue;
        const Place& start = marks.starts.front();
        const Place& end = marks.ends.front();
        bool reached = reach == RangeReach::Paragraphs ? start.list == end.list : start.story == end.story;
        if (reach == RangeReach::Unnested) {
            auto next = std::ranges::upper_bound(starts, start.order);
            reached = reached && (next == starts.end() || *next > end.order);
        }
        if (reached && end.order > start.order && end.text > start.text)
            m_ranged.insert(name);
    }
}

} // namespace core::document

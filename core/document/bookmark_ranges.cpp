/*
 * Decides which bookmarks and comments can be written as ranges. A walk over the whole document
 * gives each mark a Place built from running counters, and the two constructors then compare the
 * places of a start and its end. The results are kept as sets, which the query methods read. Those
 * for comments parse a run's or paragraph's markup again with the same helpers the walk used, so
 * both see the same marks.
 */
#include "core/document/bookmark_ranges.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "core/text/utf8.hpp"

namespace core::document {
namespace {

// Where a mark stands: its story, its list of paragraphs, the innermost
// table holding that (none: 0), its paragraph, the text before it (counted
// in runs and paragraph ends) and its order among all marks.
struct Place {
    std::size_t story = 0;
    std::size_t list = 0;
    std::size_t table = 0;
    std::size_t paragraph = 0;
    // Equal counts at a start and an end mean that no text lies between them.
    std::size_t text = 0;
    std::size_t order = 0;
};

using CommentIds = std::map<std::string, std::size_t, std::less<>>;

// A comment range's start or end as kept markup holds it.
struct CommentMark {
    // The index in the document's comment list, not the id written in the markup.
    std::size_t comment = 0;
    bool start = false;
};

// The value of the first `attribute="..."` after `from` in markup, its
// entities undone; none past the element's end.
std::optional<std::string> attribute_after(std::string_view xml, std::size_t from, std::string_view attribute) {
    auto close = xml.find('>', from);
    // `attribute` includes the equals sign and opening quote, so the value begins right after the
    // match. A match beyond the closing bracket belongs to a later element.
    auto at = xml.find(attribute, from);
    if (at == std::string_view::npos || at > close)
        return std::nullopt;
    auto rest = xml.substr(at + attribute.size());
    rest = rest.substr(0, rest.find('"'));
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    while (!rest.empty()) {
        // Each entity is undone once, left to right: "&amp;lt;" becomes "&lt;" and not "<".
        // Numeric references are copied as they stand.
        auto entity = std::ranges::find_if(entities, [&](const auto& e) { return rest.starts_with(e.first); });
        if (entity != std::end(entities)) {
            out += entity->second;
            rest.remove_prefix(entity->first.size());
        } else {
            out += rest.front();
            rest.remove_prefix(1);
        }
    }
    return out;
}

// The comments named by each `element` in markup, with the id attribute each holds.
std::vector<std::size_t> named_comments(std::string_view xml, std::string_view element, std::string_view attribute,
                                        const CommentIds& ids, std::size_t from = 0, std::size_t to = std::string_view::npos) {
    std::vector<std::size_t> out;
    // `to` bounds where an element's name may begin, not where its attribute ends. Ids that match
    // no known comment are dropped.
    for (auto at = xml.find(element, from); at != std::string_view::npos && at < to; at = xml.find(element, at + 1)) {
        auto id = attribute_after(xml, at, attribute);
        auto found = id ? ids.find(*id) : ids.end();
        if (found != ids.end())
            out.push_back(found->second);
    }
    return out;
}

// The comment an RTF range group names by its tag ("{\\*\\atrfstart 1}" for `word` "\\atrfstart").
std::vector<std::size_t> tagged_comments(std::string_view raw, std::string_view word, const CommentIds& ids) {
    // Takes the first such group in the markup; the id is what stands between the word and the
    // closing brace, trimmed.
    auto at = raw.find(word);
    if (at == std::string_view::npos)
        return {};
    auto rest = raw.substr(at + word.size());
    auto found = ids.find(core::text::utf8::trim_white_space(rest.substr(0, rest.find('}'))));
    return found == ids.end() ? std::vector<std::size_t>{} : std::vector{found->second};
}

// Formats place their marks differently. In DOCX the kept markup holds the starts and the
// reference is the end; in ODT the annotation is the start and the kept markup holds the ends; in
// RTF mark runs hold both. A run without kept markup yields nothing.
std::vector<CommentMark> comment_marks(const Run& run, const CommentIds& ids) {
    std::vector<CommentMark> out;
    if (!run.native)
        return out;
    const Native& native = *run.native;
    auto add = [&](const std::vector<std::size_t>& comments, bool start) {
        for (auto comment : comments)
            out.push_back({comment, start});
    };
    // The run that stands for the comment itself, as opposed to one whose markup merely holds
    // range markers.
    const bool atom = run.comment && run.text == atom_text;
    switch (native.format) {
    case DocFormat::Docx:
        if (atom)
            add({*run.comment}, false);
        else
            add(named_comments(native.xml, "commentRangeStart", ":id=\"", ids), true);
        break;
    case DocFormat::Odt:
        if (atom)
            add({*run.comment}, true);
        else
            add(named_comments(native.xml, ":annotation-end", ":name=\"", ids), false);
        break;
    case DocFormat::Rtf:
    case DocFormat::Rtfd:
        if (run.is_mark()) {
            // Starts are listed before ends, so a run holding both gives the start the lower
            // order.
            add(tagged_comments(native.xml, "\\atrfstart", ids), true);
            add(tagged_comments(native.xml, "\\atrfend", ids), false);
        }
        break;
    default: break;
    }
    return out;
}

// A DOCX paragraph's own markup holds the markers before its text, an empty
// run, then those after it.
std::vector<std::size_t> paragraph_starts(const Box<Native>& native, MarkSide side, const CommentIds& ids) {
    if (!native || native->format != DocFormat::Docx || side == MarkSide::Inline)
        return {};
    std::string_view xml = native->xml;
    // `npos` is the largest value, so the minimum picks the form that is present. With neither
    // present, all markers count as before the text and none as after it, so no marker is reported
    // on both sides.
    auto text = std::min(xml.find("<w:r/>"), xml.find("<w:r>"));
    if (side == MarkSide::BeforeText)
        return named_comments(xml, "commentRangeStart", ":id=\"", ids, 0, text);
    return text == std::string_view::npos ? std::vector<std::size_t>{} : named_comments(xml, "commentRangeStart", ":id=\"", ids, text);
}

// Where each comment's range marks stand, and in which format.
struct CommentPlaces {
    std::vector<Place> starts;
    std::vector<Place> ends;
    // The format shared by the marks; `Text` stands for a mixture.
    std::optional<DocFormat> format;
};

struct Marks {
    std::vector<Place> starts;
    std::vector<Place> ends;
};

// Walks stories in sequence and stamps each mark with the current counters. The counters are not
// reset between stories, so story, list and table numbers are unique in the document and `order`
// compares marks anywhere in it.
class Walk {
public:
    std::map<std::string, Marks, std::less<>> marks;
    // Keyed by the comment's index.
    std::map<std::size_t, CommentPlaces> comments;

    explicit Walk(const CommentIds* ids = nullptr) : m_ids(ids) {}

    void story(const std::vector<Paragraph>& paragraphs) {
        ++m_story;
        list(paragraphs);
    }

    void body(const std::vector<Block>& blocks) {
        ++m_story;
        // The body's paragraphs share one list number even with a table between them, so a range
        // may pass over the table and still count as in one list. Each cell takes a number of its
        // own.
        auto own = ++m_list;
        for (const auto& block : blocks) {
            if (const auto* paragraph = std::get_if<Paragraph>(&block))
                this->paragraph(*paragraph, own);
            else if (const auto* table = std::get_if<Table>(&block))
                this->table(*table);
        }
    }

private:
    const CommentIds* m_ids;  // none: bookmarks alone
    std::size_t m_story = 0;
    std::size_t m_list = 0;
    std::size_t m_tables = 0;  // tables met so far
    std::size_t m_table = 0;   // the one walked now
    std::size_t m_paragraph = 0;
    std::size_t m_text = 0;
    std::size_t m_order = 0;

    void list(const std::vector<Paragraph>& paragraphs) {
        auto own = ++m_list;
        for (const auto& paragraph : paragraphs)
            this->paragraph(paragraph, own);
    }

    void table(const Table& table) {
        // Tables get fresh numbers while the outer one is set aside. In a table 1 with table 2
        // nested in a cell, marks inside the inner one carry 2, and those after it carry 1 again.
        const auto outer = std::exchange(m_table, ++m_tables);
        for (const auto& row : table.rows)
            for (const auto& cell : row.cells)
                list(cell.paragraphs);
        m_table = outer;
    }

    void paragraph(const Paragraph& paragraph, std::size_t own) {
        // A paragraph that wraps a nested table is walked as that table; it moves neither the
        // paragraph nor the text count itself.
        if (const Table* inner = nested_table(paragraph)) {
            table(*inner);
            return;
        }
        ++m_paragraph;
        // Marks are noted in reading order: before the text, run by run, then after the text.
        // `order` depends on this sequence.
        note(paragraph.native, MarkSide::BeforeText, own);
        if (m_ids)
            note_starts(paragraph_starts(paragraph.native, MarkSide::BeforeText, *m_ids), own);
        for (const auto& run : paragraph.runs) {
            note(run.native, MarkSide::Inline, own);
            if (m_ids) {
                // The format can be read from `run.native` here because a run without it produces
                // no marks.
                for (const auto& mark : comment_marks(run, *m_ids))
                    note_comment(mark, run.native->format, own);
            }
            // Counted after the run's own marks, which therefore stand before its text. Mark runs
            // add nothing, so two marks with only other marks between them enclose no text.
            if (!run.is_mark())
                ++m_text;
        }
        note(paragraph.native, MarkSide::AfterText, own);
        if (m_ids)
            note_starts(paragraph_starts(paragraph.native, MarkSide::AfterText, *m_ids), own);
        // The paragraph end counts as text: a range from the end of one paragraph to the beginning
        // of the next is not empty.
        ++m_text;
    }

    void note_starts(const std::vector<std::size_t>& comments, std::size_t own) {
        for (auto comment : comments)
            note_comment({comment, true}, DocFormat::Docx, own);
    }

    void note_comment(const CommentMark& mark, DocFormat format, std::size_t own) {
        auto& places = comments[mark.comment];
        (mark.start ? places.starts : places.ends).push_back({m_story, own, m_table, m_paragraph, m_text, m_order++});
        // Once set to `Text` the format stays so, since a later mark of a real format differs from
        // it again.
        if (places.format && *places.format != format)
            places.format = DocFormat::Text;  // marks of two formats pair with neither
        else
            places.format = format;
    }

    void note(const Box<Native>& native, MarkSide side, std::size_t own) {
        auto found = bookmark_marks(native, side);
        // Ends come before starts, so where one bookmark ends and another begins in the same
        // markup, the second does not count as starting inside the first.
        for (const auto& name : found.ends)
            marks[name].ends.push_back({m_story, own, m_table, m_paragraph, m_text, m_order++});
        for (const auto& name : found.starts)
            marks[name].starts.push_back({m_story, own, m_table, m_paragraph, m_text, m_order++});
    }
};

// The body, each note, each endnote, and each header and footer are separate stories, so no range
// is accepted from one into another.
void walk_document(const Document& document, Walk& walk) {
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
}

// List numbers are unique, so the same list implies the same story. For `Cells`, a start outside
// tables may end inside one, but a start in a table must end in that same table, not in one nested
// in it. `Story` and `Unnested` ask for the same story alone.
bool within(const Place& start, const Place& end, RangeReach reach) {
    if (reach == RangeReach::Paragraphs)
        return start.list == end.list;
    if (reach == RangeReach::Cells && start.table != 0 && start.table != end.table)
        return false;
    return start.story == end.story;
}

} // namespace

BookmarkRanges::BookmarkRanges(const Document& document, RangeReach reach) {
    Walk walk;
    walk_document(document, walk);
    // Holds the starts of all bookmarks, including those that do not qualify as ranges, since any
    // start inside a range matters for `Unnested`.
    std::vector<std::size_t> starts;  // in order
    for (const auto& [name, marks] : walk.marks)
        for (const auto& start : marks.starts)
            starts.push_back(start.order);
    std::ranges::sort(starts);
    for (const auto& [name, marks] : walk.marks) {
        // A missing or repeated mark leaves the pairing undecided, so the bookmark stays a point.
        if (marks.starts.size() != 1 || marks.ends.size() != 1)
            continue;
        const Place& start = marks.starts.front();
        const Place& end = marks.ends.front();
        bool reached = within(start, end, reach);
        if (reach == RangeReach::Unnested) {
            // Finds the first start after this one; the range is unnested if that start lies past
            // its end. With A from 0 to 3 and B from 2 to 5, A is refused because B starts at 2,
            // while B is accepted if nothing starts before 5.
            auto next = std::ranges::upper_bound(starts, start.order);
            reached = reached && (next == starts.end() || *next > end.order);
        }
        if (reached && end.order > start.order && end.text > start.text)
            m_ranged.insert(name);
    }
}

CommentRanges::CommentRanges(const Document& document, RangeReach reach, DocFormat target)
    : m_target(target == DocFormat::Rtfd ? DocFormat::Rtf : target) {
    for (std::size_t index = 0; index < document.comments.size(); ++index) {
        // A comment without an id cannot be named by markup. For a repeated id, the first comment
        // keeps it.
        if (!document.comments[index].id.empty())
            m_ids.emplace(document.comments[index].id, index);
    }
    // The ids must be complete before the walk, which looks marks up in them.
    Walk walk(&m_ids);
    walk_document(document, walk);
    for (const auto& [comment, places] : walk.comments) {
        if (places.starts.size() != 1 || places.ends.size() != 1 || places.format == m_target || places.format == DocFormat::Text)
            continue;
        const Place& start = places.starts.front();
        const Place& end = places.ends.front();
        bool paired_elsewhere = start.paragraph == end.paragraph && places.format != DocFormat::Rtf;
        // Marks in reversed order or in different stories are dropped here and do not count as
        // points either.
        if (paired_elsewhere || end.order < start.order || !within(start, end, RangeReach::Story))
            continue;
        // Both marks are in one story by now, so a refusal comes from `Paragraphs` or `Cells`;
        // with the other reaches `m_points` stays zero.
        if (within(start, end, reach))
            m_spanning.insert(comment);
        else
            ++m_points;
    }
}

std::vector<std::size_t> CommentRanges::starts(const Run& run) const {
    std::vector<std::size_t> out;
    // Without spanning comments there is no need to search the run's markup.
    if (m_spanning.empty())
        return out;
    for (const auto& mark : comment_marks(run, m_ids)) {
        if (mark.start && m_spanning.contains(mark.comment))
            out.push_back(mark.comment);
    }
    return out;
}

std::vector<std::size_t> CommentRanges::starts(const Box<Native>& paragraph, MarkSide side) const {
    if (m_spanning.empty())
        return {};
    auto out = paragraph_starts(paragraph, side, m_ids);
    // Keeps the markup's order and removes comments that were not accepted as ranges.
    std::erase_if(out, [&](std::size_t comment) { return !m_spanning.contains(comment); });
    return out;
}

// Mirrors `starts` for runs. A DOCX reference is reported here, as it ends its range.
std::vector<std::size_t> CommentRanges::ends(const Run& run) const {
    std::vector<std::size_t> out;
    if (m_spanning.empty())
        return out;
    for (const auto& mark : comment_marks(run, m_ids)) {
        if (!mark.start && m_spanning.contains(mark.comment))
            out.push_back(mark.comment);
    }
    return out;
}

bool CommentRanges::moved(const Run& run) const {
    // Holds for an atom whether it is the range's start, its end or, in RTF, stands outside the
    // marks.
    return run.comment && run.text == atom_text && m_spanning.contains(*run.comment);
}

} // namespace core::document

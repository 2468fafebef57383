// Text editing of a flow: insert, delete, split, atoms, fragments and slices.
#include "core/document/edit.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"

namespace core::document::edit {
namespace {

// The edits below look up a paragraph by position and index it, so an empty flow first gets one.
void ensure_paragraph(std::vector<Paragraph>& paragraphs) {
    if (paragraphs.empty())
        paragraphs.emplace_back();
}

// Turns "\r\n" into "\n"; a lone carriage return disappears as well.
std::string without_carriage_returns(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

// Moves the runs from `offset` to the end out of the paragraph. What remains is not normalized
// here; callers do that once they have put the runs together.
std::vector<Run> take_tail(Paragraph& paragraph, std::size_t offset) {
    auto from = paragraph.runs.begin() + static_cast<std::ptrdiff_t>(boundary(paragraph, offset));
    std::vector<Run> tail(std::make_move_iterator(from), std::make_move_iterator(paragraph.runs.end()));
    paragraph.runs.erase(from, paragraph.runs.end());
    return tail;
}

void append_runs(Paragraph& paragraph, std::vector<Run> runs) {
    for (auto& run : runs)
        paragraph.runs.push_back(std::move(run));
}

void insert_piece(Paragraph& paragraph, std::size_t offset, std::string_view piece, const RunStyle& style) {
    // The split comes first, since it can change the run list that the pointer and the iterator
    // below refer to.
    std::size_t r = boundary(paragraph, offset);
    // The run on the left, or the one on the right at the paragraph's start, or none in a
    // paragraph without runs.
    const Run* neighbour = r > 0 ? &paragraph.runs[r - 1] : r < paragraph.runs.size() ? &paragraph.runs[r] : nullptr;
    Run run = Run::plain(piece, style);
    // Text typed beside plain text takes on its wrapper. This has to be read before the insert
    // below, which may move the runs and leave `neighbour` dangling.
    if (neighbour && neighbour->is_plain())
        run.wrapper = neighbour->wrapper;
    paragraph.runs.insert(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(r), std::move(run));
    normalize(paragraph);
}

// An edit within one paragraph moves no paragraph: nothing to note.
void note(Splices* splices, std::span<const Paragraph> paragraphs, std::size_t start, std::size_t end,
          std::size_t breaks) {
    if (!splices)
        return;
    // Positions are looked up in the paragraphs as they stand, so callers note an edit before
    // making it.
    const Splice splice = text_splice(paragraphs, start, end, breaks);
    if (splice.removed != 1 || splice.inserted != 1)
        splices->push_back(splice);
}

} // namespace

// Describes an edit as first paragraph, paragraphs replaced, and paragraphs standing there
// afterwards. Deleting from paragraph 2 into paragraph 4 gives {2, 3, 1}. An end before the start
// is taken as the start, which keeps the count from going below one.
Splice text_splice(std::span<const Paragraph> paragraphs, std::size_t start, std::size_t end, std::size_t breaks) {
    const std::size_t first = locate(paragraphs, start).paragraph;
    const std::size_t last = locate(paragraphs, std::max(start, end)).paragraph;
    return {first, last - first + 1, breaks + 1};
}

// Inserts the text line by line, splitting the paragraph at each newline, and returns the position
// after it. Inserting "a\nb" at offset 2 of "wxyz" leaves "wxa" and "byz".
std::size_t insert(std::vector<Paragraph>& paragraphs, std::size_t position, std::string_view text,
                   const RunStyle& style, Splices* splices) {
    ensure_paragraph(paragraphs);
    std::string cleaned = without_carriage_returns(text);
    // Counted in the cleaned text, the same text the loop walks through.
    note(splices, paragraphs, position, position, std::size_t(std::ranges::count(cleaned, '\n')));
    auto [i, offset] = locate(paragraphs, position);
    std::string_view rest = cleaned;
    while (true) {
        auto cut = rest.find('\n');
        std::string_view piece = rest.substr(0, cut);
        // An empty line adds no run, but its newline still splits below.
        if (!piece.empty()) {
            insert_piece(paragraphs[i], offset, piece, style);
            // Offsets count characters, not bytes, so the split below lands right after the piece.
            offset += text::utf8::count_leads(piece);
        }
        if (cut == std::string_view::npos)
            break;
        Paragraph next = split_paragraph(paragraphs[i], offset);
        paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(next));
        ++i;
        // What followed the insertion point now opens the new paragraph, so the next piece goes in
        // at its front.
        offset = 0;
        rest.remove_prefix(cut + 1);
    }
    // A newline counts as one character here, just as a paragraph break takes one position in the
    // flow.
    return position + text::utf8::count_leads(cleaned);
}

// An empty or reversed range changes nothing. Across paragraphs, the text left after the range
// joins the first one: in "abc", "de", "fgh", deleting 1 to 8 leaves "agh".
void delete_range(std::vector<Paragraph>& paragraphs, std::size_t start, std::size_t end, Splices* splices) {
    if (start >= end || paragraphs.empty())
        return;
    note(splices, paragraphs, start, end, 0);
    auto [i, a] = locate(paragraphs, start);
    auto [j, b] = locate(paragraphs, end);
    if (i == j) {
        auto& paragraph = paragraphs[i];
        // The start is split first, so that its index still holds after the split at the end.
        std::size_t from = boundary(paragraph, a);
        std::size_t to = boundary(paragraph, b);
        paragraph.runs.erase(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(from),
                             paragraph.runs.begin() + static_cast<std::ptrdiff_t>(to));
        normalize(paragraph);
        return;
    }
    // Only runs move between the two paragraphs, so the joined one keeps the format of paragraph
    // `i`.
    auto tail = take_tail(paragraphs[j], b);
    take_tail(paragraphs[i], a);
    append_runs(paragraphs[i], std::move(tail));
    normalize(paragraphs[i]);
    // Removes the paragraphs in between as well as paragraph `j`, whose remaining runs have been
    // moved out.
    paragraphs.erase(paragraphs.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     paragraphs.begin() + static_cast<std::ptrdiff_t>(j + 1));
}

// Can note two splices, one per step. The second refers to the paragraphs as the deletion left
// them, so they hold only in that order.
std::size_t replace(std::vector<Paragraph>& paragraphs, std::size_t start, std::size_t end, std::string_view text,
                    const RunStyle& style, Splices* splices) {
    delete_range(paragraphs, start, end, splices);
    return insert(paragraphs, start, text, style, splices);
}

// The text before `offset` stays in `paragraph`; the rest is returned with the same format, and
// the caller has to insert it behind.
Paragraph split_paragraph(Paragraph& paragraph, std::size_t offset) {
    Paragraph next;
    next.runs = take_tail(paragraph, offset);
    normalize(paragraph);
    next.format = paragraph.format;
    next.native = paragraph.native;
    if (next.format.list)
        next.format.list->start.reset(); // the new item follows on from the one split

    bool moved_text = std::ranges::any_of(next.runs, [](const Run& r) { return !r.text.empty(); });
    auto kind = next.format.role.kind;
    // Splitting at the end of a title or heading starts a normal paragraph, without the heading's
    // look. A split in the middle moves text along, and both halves keep the role.
    if (!moved_text && (kind == Role::Kind::Title || kind == Role::Kind::Heading)) {
        next.format.role = Role::normal();
        next.format.look = StyleLook{};
    }
    return next;
}

// Returns the index of the new paragraph, not a flow position as the insert functions do.
std::size_t split_at(std::vector<Paragraph>& paragraphs, std::size_t position, Splices* splices) {
    ensure_paragraph(paragraphs);
    note(splices, paragraphs, position, position, 1);
    auto [i, offset] = locate(paragraphs, position);
    Paragraph next = split_paragraph(paragraphs[i], offset);
    paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(next));
    return i + 1;
}

std::size_t insert_atom(std::vector<Paragraph>& paragraphs, std::size_t position, Run run) {
    ensure_paragraph(paragraphs);
    // Read before the run is moved away below.
    std::size_t length = run.char_len();
    auto [i, offset] = locate(paragraphs, position);
    auto& paragraph = paragraphs[i];
    std::size_t r = boundary(paragraph, offset);
    paragraph.runs.insert(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(r), std::move(run));
    normalize(paragraph);
    return position + length;
}

// The fragment's first paragraph gives only its runs, so the paragraph at `position` keeps its own
// format; the others are copied in whole.
std::size_t insert_fragment(std::vector<Paragraph>& paragraphs, std::size_t position,
                            std::span<const Paragraph> fragment, Splices* splices) {
    // Also keeps `fragment.size() - 1` below from wrapping.
    if (fragment.empty())
        return position;
    ensure_paragraph(paragraphs);
    note(splices, paragraphs, position, position, fragment.size() - 1);
    auto [i, offset] = locate(paragraphs, position);
    // Set aside first, so the fragment's runs can simply be added at the end of the paragraph.
    auto tail = take_tail(paragraphs[i], offset);
    for (const auto& run : fragment.front().runs)
        paragraphs[i].runs.push_back(run);
    paragraphs.insert(paragraphs.begin() + static_cast<std::ptrdiff_t>(i + 1), fragment.begin() + 1, fragment.end());
    // With a fragment of one paragraph this is `i` itself, and the tail goes back where it came
    // from.
    std::size_t last = i + fragment.size() - 1;
    append_runs(paragraphs[last], std::move(tail));
    // One position for each break, to which the characters are added below: "ab" and "cde" make 1
    // + 2 + 3 = 6.
    std::size_t length = fragment.size() - 1;
    for (std::size_t k = i; k <= last; ++k)
        normalize(paragraphs[k]);
    for (const auto& paragraph : fragment)
        length += paragraph.char_len();
    return position + length;
}

// Works on a copy, cutting away what lies outside the range.
std::vector<Paragraph> slice(std::span<const Paragraph> paragraphs, std::size_t start, std::size_t end) {
    std::vector<Paragraph> copy(paragraphs.begin(), paragraphs.end());
    std::size_t length = flow_len(copy);
    // The end is cut first, while `start` and `end` still fit the copy: for 3 to 7 out of 10,
    // first 7 to 10 goes, then 0 to 3. An end past the flow is held to its length.
    delete_range(copy, std::min(end, length), length);
    delete_range(copy, 0, std::min(start, end));
    return copy;
}

} // namespace core::document::edit

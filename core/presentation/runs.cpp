/*
 * Edits a paragraph's XML children by character offset. pieces() maps runs, breaks and fields to
 * half-open offset ranges plus child indexes, and the editing functions work from that map.
 * Formatting and rewriting share one path: widen the span so that it cuts no field, split the runs
 * at both ends, map again because a split shifts child indexes, change what lies inside, then
 * merge equal neighbours. No state is kept between calls, so a map holds good just until the
 * paragraph's children next change.
 */
#include "core/presentation/runs.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/text/utf8.hpp"

namespace core::document::presentation::runs {

namespace {

namespace utf8 = core::text::utf8;

// Any other child gives nullopt and is skipped by pieces(), so paragraph properties and foreign
// markup take up no characters.
std::optional<PieceKind> kind_of(const xml::Element& element) {
    if (element.is("r")) return PieceKind::Run;
    if (element.is("br")) return PieceKind::Break;
    if (element.is("fld")) return PieceKind::Field;
    return std::nullopt;
}

// `index` must come from pieces() on the current child list: the element pointer is dereferenced
// unchecked, and a stale index may hit a text node or the wrong child.
const xml::Element& element_at(const xml::Element& paragraph, std::size_t index) {
    return *paragraph.children[index].element();
}

xml::Element& element_at(xml::Element& paragraph, std::size_t index) {
    return *paragraph.children[index].element();
}

// Drops whatever `t` contained but leaves its attributes in place.
void set_text(xml::Element& t, std::string text) {
    t.children.clear();
    t.push(xml::Text{std::move(text)});
}

// The first child element with the local name, by node position.
std::optional<std::size_t> child_index(const xml::Element& parent, std::string_view local_name) {
    for (std::size_t i = 0; i < parent.children.size(); ++i)
        if (const xml::Element* child = parent.children[i].element(); child != nullptr && child->is(local_name))
            return i;
    return std::nullopt;
}

// The DrawingML schema puts rPr before the text, so a missing one is inserted at the front, under
// the run's own prefix.
xml::Element& ensure_first_properties(xml::Element& run) {
    if (xml::Element* properties = run.child("rPr")) return *properties;
    run.children.insert(run.children.begin(), xml::Node(xml::Element(qualified(prefix_of(run.name), "rPr"))));
    return *run.children.front().element();
}

// Fields are formatted or replaced whole: a span that cuts one grows over it.
void widen_over_fields(const std::vector<Piece>& list, std::size_t& s, std::size_t& t) {
    for (const Piece& piece : list) {
        if (piece.kind != PieceKind::Field) continue;
        // With a field at 3..7, a span of 5..6 becomes 3..7. An empty span at 5 grows the same
        // way, while one at 3 or 7 touches only an edge and stays empty.
        if (piece.start < s && piece.end > s) s = piece.start;
        if (piece.start < t) t = std::max(t, piece.end);
    }
}

// Sizes are stored in hundredths of a point, so 18.5 gives "1850".
std::string size_value(float size) {
    const double scaled = std::round(static_cast<double>(size) * 100.0);
    // NaN would pass both range tests below, and casting it to an integer is undefined.
    if (std::isnan(scaled)) return "0";
    constexpr auto high = std::numeric_limits<std::int64_t>::max();
    constexpr auto low = std::numeric_limits<std::int64_t>::min();
    // 2^63 is exactly representable; anything at or past it saturates.
    if (scaled >= 9223372036854775808.0) return std::to_string(high);
    if (scaled <= -9223372036854775808.0) return std::to_string(low);
    return std::to_string(static_cast<std::int64_t>(scaled));
}

// A run holding anything besides rPr and t is left unmerged, since merging carries over only the
// text and would lose the rest.
bool plain_run(const xml::Element& element) {
    return element.is("r") &&
           std::ranges::all_of(element.elements(), [](const xml::Element& c) { return c.is("rPr") || c.is("t"); });
}

bool mergeable(const xml::Node& previous, const xml::Node& current) {
    const xml::Element* a = previous.element();
    const xml::Element* b = current.element();
    if (a == nullptr || b == nullptr || !plain_run(*a) || !plain_run(*b)) return false;
    const xml::Element* pa = a->child("rPr");
    const xml::Element* pb = b->child("rPr");
    // A missing rPr and an empty one count as different, so such runs stay apart.
    if ((pa == nullptr) != (pb == nullptr)) return false;
    if (pa != nullptr && !(*pa == *pb)) return false;
    return a->attrs == b->attrs;
}

// The new children for `text`: runs between line breaks, all carrying
// `properties`.
std::vector<xml::Node> new_nodes(std::string_view prefix, std::string_view text,
                                 const std::optional<xml::Element>& properties) {
    std::vector<xml::Node> out;
    constexpr std::string_view separator = "\u2028";
    std::size_t begin = 0;
    for (bool first = true;; first = false) {
        const std::size_t cut = text.find(separator, begin);
        const std::string_view segment = text.substr(begin, cut == std::string_view::npos ? cut : cut - begin);
        if (!first) {
            xml::Element br(qualified(prefix, "br"));
            if (properties) br.push(*properties);
            out.emplace_back(std::move(br));
        }
        if (!segment.empty()) {
            xml::Element run(qualified(prefix, "r"));
            if (properties) run.push(*properties);
            run.push(xml::Element(qualified(prefix, "t")).with_text(segment));
            out.emplace_back(std::move(run));
        }
        if (cut == std::string_view::npos) break;
        begin = cut + separator.size();
    }
    return out;
}

// Picks the look of replacement text for the span i..g. `list` must still match `paragraph`, so
// this has to run before any split.
std::optional<xml::Element> chosen_properties(const xml::Element& paragraph, const std::vector<Piece>& list,
                                              std::size_t i, std::size_t g) {
    const auto first_run = [&](auto&& matches) -> const Piece* {
        for (const Piece& piece : list)
            if (piece.kind == PieceKind::Run && matches(piece)) return &piece;
        return nullptr;
    };
    // Preference goes to the first run starting inside the replaced span, then to one that reaches
    // i from the left, then to the first one after the span. Inserting at 2 between runs 0..2 and
    // 2..3 finds nothing in the empty span and takes the left run.
    const Piece* chosen = first_run([&](const Piece& p) { return p.start >= i && p.start < g; });
    if (chosen == nullptr) chosen = first_run([&](const Piece& p) { return p.start < i && p.end >= i; });
    if (chosen == nullptr) chosen = first_run([&](const Piece& p) { return p.start >= g; });
    if (chosen == nullptr) return run_properties(paragraph);
    // A chosen run without rPr yields nullopt on purpose of matching it: the search does not go on
    // to other runs.
    if (const xml::Element* properties = element_at(paragraph, chosen->index).child("rPr")) return *properties;
    return std::nullopt;
}

} // namespace

std::vector<Piece> pieces(const xml::Element& paragraph) {
    std::vector<Piece> out;
    std::size_t offset = 0;
    for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
        const xml::Element* child = paragraph.children[i].element();
        if (child == nullptr) continue;
        const auto kind = kind_of(*child);
        if (!kind) continue;
        // Lengths are in code points, not bytes, and the pieces follow one another without gaps,
        // in ascending child index.
        const std::size_t length = utf8::length(piece_text(*child));
        out.push_back(Piece{i, offset, offset + length, *kind});
        offset += length;
    }
    return out;
}

std::vector<std::string> paragraph_texts(const xml::Element& body) {
    std::vector<std::string> out;
    for (const xml::Element& p : body.elements())
        if (p.is("p")) out.push_back(paragraph_text(p));
    return out;
}

std::optional<xml::Element> run_properties(const xml::Element& paragraph) {
    for (const xml::Element& child : paragraph.elements())
        if (child.is("r") || child.is("fld"))
            if (const xml::Element* properties = child.child("rPr")) return *properties;
    if (const xml::Element* end = paragraph.child("endParaRPr")) {
        // With no formatted run or field, the end-of-paragraph properties serve as the model,
        // renamed because inside a run the element must be called rPr.
        xml::Element copy = *end;
        copy.name = qualified(prefix_of(paragraph.name), "rPr");
        return copy;
    }
    return std::nullopt;
}

void split_at(xml::Element& paragraph, std::size_t offset) {
    for (const Piece& piece : pieces(paragraph)) {
        if (piece.kind != PieceKind::Run || piece.start >= offset || piece.end <= offset) continue;
        const std::string text = piece_text(element_at(paragraph, piece.index));
        // For a run at 3..8 and offset 5, this finds the byte position after two code points, so a
        // multibyte character is never cut.
        const std::size_t cut = utf8::advance(text, 0, offset - piece.start);
        // Copying the whole run gives the second half the same attributes and properties as the
        // first.
        xml::Element second = element_at(paragraph, piece.index);
        set_text(*second.child("t"), text.substr(cut));
        xml::Element& first = element_at(paragraph, piece.index);
        set_text(*first.child("t"), text.substr(0, cut));
        paragraph.children.insert(paragraph.children.begin() + static_cast<std::ptrdiff_t>(piece.index) + 1,
                                  xml::Node(std::move(second)));
        // Pieces do not overlap, so no other run can contain the offset, and the remaining indexes
        // are stale after the insertion.
        return;
    }
}

// One pass that folds each child into the last one kept, which is the walk
// that stays at its index after a merge, without the quadratic erasing.
void merge_runs(xml::Element& paragraph) {
    std::vector<xml::Node> kept;
    kept.reserve(paragraph.children.size());
    for (xml::Node& node : paragraph.children) {
        // A node that merges is not moved into `kept`; it is discarded when the child list is
        // replaced at the end.
        if (kept.empty() || !mergeable(kept.back(), node)) {
            kept.push_back(std::move(node));
            continue;
        }
        xml::Element& previous = *kept.back().element();
        const xml::Element& current = *node.element();
        xml::Element* t = previous.child("t");
        if (t == nullptr) {
            previous.push(xml::Element(qualified(prefix_of(current.name), "t")).with_text(piece_text(current)));
        } else if (t->children.size() == 1 && t->children.front().text() != nullptr) {
            // Already a single text node: grow it in place.
            if (const xml::Element* from = current.child("t")) from->append_text(t->children.front().text()->value);
        } else {
            // Reached when t is empty or has several child nodes; the joined text is built before
            // set_text clears the old content.
            set_text(*t, piece_text(previous) + piece_text(current));
        }
    }
    paragraph.children = std::move(kept);
}

void apply_format(xml::Element& properties, const TextFormat& format) {
    if (format.size) properties.set_attr("sz", size_value(*format.size));
    if (format.bold) properties.set_attr("b", *format.bold ? "1" : "0");
    if (!format.color) return;
    // Old fills go first so that only one remains, and before the search for ln, whose index the
    // removal may shift.
    std::erase_if(properties.children, [](const xml::Node& node) {
        const xml::Element* element = node.element();
        return element != nullptr && color::is_fill(*element);
    });
    xml::Element fill = format.color->solid_fill(prefix_of(properties.name));
    const auto ln = child_index(properties, "ln");
    // The schema places the fill right after the outline ln, or first when there is none.
    const auto at = ln ? static_cast<std::ptrdiff_t>(*ln) + 1 : 0;
    properties.children.insert(properties.children.begin() + at, xml::Node(std::move(fill)));
}

void format_paragraph(xml::Element& paragraph, std::optional<Range> range, const TextFormat& format) {
    const std::size_t n = utf8::length(paragraph_text(paragraph));
    std::size_t s = 0;
    std::size_t t = n;
    if (range) {
        s = range->first;
        t = std::min(n, range->second);
        // An empty or out-of-range span changes nothing; without a range an empty paragraph still
        // gets as far as its endParaRPr below.
        if (s >= t) return;
    }
    widen_over_fields(pieces(paragraph), s, t);
    split_at(paragraph, s);
    split_at(paragraph, t);
    // The splits moved child indexes but not offsets, so s and t still apply to this new map.
    for (const Piece& piece : pieces(paragraph)) {
        if (piece.kind == PieceKind::Break || piece.start == piece.end || piece.start < s || piece.end > t) continue;
        apply_format(ensure_first_properties(element_at(paragraph, piece.index)), format);
    }
    // When all the text is covered, the end properties follow, so that an empty paragraph also
    // takes on the format.
    if (s == 0 && t >= n) {
        xml::Element* end = paragraph.child("endParaRPr");
        if (end == nullptr) {
            paragraph.push(xml::Element(qualified(prefix_of(paragraph.name), "endParaRPr")));
            end = paragraph.children.back().element();
        }
        apply_format(*end, format);
    }
    merge_runs(paragraph);
}

void format_body(xml::Element& body, std::optional<Range> range, const TextFormat& format) {
    // Body offset at which the current paragraph starts. If the first paragraph is "abc", the
    // second starts at 4, so the range 2..6 becomes 2..3 after clipping in the first and 0..2 in
    // the second.
    std::size_t e = 0;
    for (xml::Element& paragraph : body.elements_mut()) {
        if (!paragraph.is("p")) continue;
        const std::size_t n = utf8::length(paragraph_text(paragraph));
        if (!range) {
            format_paragraph(paragraph, std::nullopt, format);
        } else if (range->second > e) {
            // Shifted to the paragraph; format_paragraph clips the end.
            format_paragraph(paragraph, Range{range->first > e ? range->first - e : 0, range->second - e}, format);
        }
        e += n + 1;
    }
}

void write_paragraph(xml::Element& paragraph, std::string_view text) {
    const std::u32string old = utf8::decode(paragraph_text(paragraph));
    const std::u32string now = utf8::decode(text);
    if (old == now) return;
    const std::size_t shorter = std::min(old.size(), now.size());
    std::size_t i = 0;
    while (i < shorter && old[i] == now[i]) ++i;
    // Limiting the common end to `shorter - i` keeps it from overlapping the common start: "aaa"
    // to "aa" has i = 2 and c = 0, deleting 2..3.
    std::size_t c = 0;
    while (c < shorter - i && old[old.size() - 1 - c] == now[now.size() - 1 - c]) ++c;
    std::size_t g = old.size() - c;
    const std::vector<Piece> before = pieces(paragraph);
    widen_over_fields(before, i, g);
    // End of the new middle part within `now`. From "cat" to "cart", i = 2, g = 2 and h = 3, so
    // "r" is inserted. Adding before subtracting keeps the unsigned value from wrapping.
    const std::size_t h = g + now.size() - old.size();
    const std::string inserted = utf8::encode(std::u32string_view(now).substr(i, h - i));
    const std::optional<xml::Element> properties = chosen_properties(paragraph, before, i, g);

    split_at(paragraph, i);
    split_at(paragraph, g);
    const std::vector<Piece> list = pieces(paragraph);
    // Child indexes in ascending order, which the compaction below relies on. Empty pieces are
    // left alone.
    std::vector<std::size_t> doomed;
    for (const Piece& piece : list)
        if (piece.start != piece.end && piece.start >= i && piece.end <= g) doomed.push_back(piece.index);

    std::size_t at = 0;
    if (!doomed.empty()) {
        // Nothing before the first removed child moves, so its index remains the right insertion
        // point after compaction.
        at = doomed.front();
        std::size_t next = 0;
        std::size_t write = 0;
        for (std::size_t read = 0; read < paragraph.children.size(); ++read) {
            if (next < doomed.size() && doomed[next] == read) {
                ++next;
                continue;
            }
            if (write != read) paragraph.children[write] = std::move(paragraph.children[read]);
            ++write;
        }
        paragraph.children.erase(paragraph.children.begin() + static_cast<std::ptrdiff_t>(write),
                                 paragraph.children.end());
    } else if (auto next = std::ranges::find_if(list, [&](const Piece& p) { return p.start >= i; });
               next != list.end()) {
        at = next->index;
    } else if (!list.empty()) {
        // The edit is at the very end of the text, so the new nodes go after the last piece but
        // ahead of endParaRPr.
        at = list.back().index + 1;
    } else {
        at = child_index(paragraph, "endParaRPr").value_or(paragraph.children.size());
    }
    auto nodes = new_nodes(prefix_of(paragraph.name), inserted, properties);
    paragraph.children.insert(paragraph.children.begin() + static_cast<std::ptrdiff_t>(at),
                              std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    // Rejoins the split halves and absorbs inserted runs whose properties and attributes equal
    // their neighbour's.
    merge_runs(paragraph);
}

} // namespace core::document::presentation::runs

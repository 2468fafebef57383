// Text edits of shapes and table cells: the paragraph-preserving replacement
// and the operations the slide editor calls while the user types.
#include <fmt/format.h>

#include "core/presentation/edit.hpp"
#include "core/presentation/presentation.hpp"
#include "core/presentation/runs.hpp"

namespace core::document::presentation {

namespace {

// Past this many alignment entries (old + 1) × (new + 1) a huge paste is
// aligned only at its common start and end, the rest rewritten in order.
constexpr std::size_t max_table_entries = std::size_t{1} << 22;

// Text without a newline gives one line and empty text gives one empty line, so the result is
// never empty. A trailing newline adds an empty last line: "a\n" becomes "a" and "", which
// set_body_text turns into two paragraphs.
std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', start)) {
        lines.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    lines.emplace_back(text.substr(start));
    return lines;
}

using Match = std::pair<std::size_t, std::size_t>;

// Matches of old[from_old, to_old) with lines[from_new, to_new) by whole
// texts: a longest common subsequence, ties broken toward advancing `old`.
std::vector<Match> align(const std::vector<std::string>& old, const std::vector<std::string>& lines, std::size_t i,
                         std::size_t to_old, std::size_t j, std::size_t to_new) {
    // Equal lines at the start are matched first. This costs no length of the common subsequence
    // and keeps the table small in the usual case of one edit further down.
    std::vector<Match> matches;
    while (i < to_old && j < to_new && old[i] == lines[j]) matches.emplace_back(i++, j++);
    const std::size_t n = to_old - i;
    const std::size_t m = to_new - j;
    // The table would be too big, so equal lines at the end are taken off as well. If the middle
    // then fits, the recursive call goes just one level deep, since it starts with a range that
    // passes this test. If not, the middle stays unmatched.
    if ((n + 1) * (m + 1) > max_table_entries) {
        std::vector<Match> tail;
        while (to_old > i && to_new > j && old[to_old - 1] == lines[to_new - 1]) tail.emplace_back(--to_old, --to_new);
        if ((to_old - i + 1) * (to_new - j + 1) <= max_table_entries) {
            auto middle = align(old, lines, i, to_old, j, to_new);
            matches.insert(matches.end(), middle.begin(), middle.end());
        }
        // The tail was collected from the last line backwards; reversing it keeps the matches
        // ascending, which set_body_text relies on.
        matches.insert(matches.end(), tail.rbegin(), tail.rend());
        return matches;
    }
    // Entry (a, b) holds the length of the longest common subsequence of old from i + a and lines
    // from j + b. The extra last row and column stay 0 and stand for an exhausted side, so the
    // fill runs from the end towards the start.
    std::vector<std::uint32_t> table((n + 1) * (m + 1), 0);
    const auto at = [&](std::size_t a, std::size_t b) -> std::uint32_t& { return table[a * (m + 1) + b]; };
    for (std::size_t a = n; a-- > 0;)
        for (std::size_t b = m; b-- > 0;)
            at(a, b) = old[i + a] == lines[j + b] ? at(a + 1, b + 1) + 1 : std::max(at(a + 1, b), at(a, b + 1));
    // Walks the filled table forwards. For old A, B and lines B, A both neighbours of (0, 0) hold
    // 1; the tie advances old, so B is matched and A is not.
    for (std::size_t a = 0, b = 0; a < n && b < m;) {
        if (old[i + a] == lines[j + b]) {
            matches.emplace_back(i + a++, j + b++);
        } else if (at(a, b + 1) <= at(a + 1, b)) {
            ++a;
        } else {
            ++b;
        }
    }
    return matches;
}

// Builds a new paragraph with the looks of the model but none of its runs: name, attributes, pPr
// and endParaRPr are copied, then the line is written in.
xml::Element modelled_on(const xml::Element& model, std::string_view line) {
    xml::Element paragraph(model.name);
    paragraph.attrs = model.attrs;
    bool has_end = false;
    for (const xml::Element& child : model.elements())
        if (child.is("pPr") || child.is("endParaRPr")) {
            has_end = has_end || child.is("endParaRPr");
            paragraph.push(child);
        }
    // Without an endParaRPr in the model, its run properties are turned into one, so the character
    // formatting still reaches the new paragraph although the runs were left behind.
    if (!has_end)
        if (auto properties = runs::run_properties(model)) {
            xml::Element end(qualified(prefix_of(model.name), "endParaRPr"));
            end.attrs = std::move(properties->attrs);
            end.children = std::move(properties->children);
            paragraph.push(std::move(end));
        }
    runs::write_paragraph(paragraph, line);
    return paragraph;
}

// Names the paragraph used as a model when the body holds none to copy. The prefix comes from
// bodyPr because that element is in the same namespace as the paragraphs.
std::string new_paragraph_name(const xml::Element& body) {
    const xml::Element* body_pr = body.child("bodyPr");
    if (body_pr == nullptr) return "a:p";
    return qualified(prefix_of(body_pr->name), "p");
}

} // namespace

// Replaces the text line by line while unchanged paragraphs keep their runs. Returns false when
// the lines already match, which lets set_text skip touch. The paragraphs end up together where
// the first one stood; other nodes keep their order.
bool set_body_text(xml::Element& body, std::string_view text) {
    const std::vector<std::string> lines = split_lines(text);
    if (runs::paragraph_texts(body) == lines) return false;
    // One pass: erasing paragraphs one by one moved the rest each time.
    std::optional<std::size_t> first;
    std::vector<xml::Element> old;
    std::vector<xml::Node> kept;
    for (xml::Node& node : body.children) {
        xml::Element* child = node.element();
        if (child == nullptr || !child->is("p")) {
            kept.push_back(std::move(node));
            continue;
        }
        // Counted in kept nodes rather than in the old children, so the index still fits once the
        // paragraphs are gone from the body.
        if (!first) first = kept.size();
        old.push_back(std::move(*child));
    }
    body.children = std::move(kept);
    std::vector<std::string> texts;
    for (const xml::Element& p : old) texts.push_back(runs::paragraph_text(p));
    const xml::Element bare(new_paragraph_name(body));

    std::vector<Match> matches = align(texts, lines, 0, texts.size(), 0, lines.size());
    // Its old index is past the last paragraph, so it never counts as a real match; it makes the
    // loop below also handle the lines after the last true match.
    matches.emplace_back(texts.size(), lines.size()); // the final segment's end
    std::vector<xml::Element> result;
    std::size_t i = 0;
    std::size_t j = 0;
    for (const auto& [match_old, match_new] : matches) {
        const bool real = match_old < texts.size();
        // A paragraph split in two (Enter inside it) leaves its end in the new
        // last line: that line is written over a copy of it too, so the end's
        // runs keep their looks.
        const bool split = match_old > i && match_new - j > match_old - i;
        // Handles the lines between two matches. Old paragraphs are reused in order, and surplus
        // ones are dropped. For old "Hello world" and lines "Hello", "world" the segment has one
        // paragraph and two lines, so split is true: k = 0 rewrites a copy as "Hello", k = 1
        // rewrites another copy of it as "world".
        for (std::size_t k = 0; j + k < match_new; ++k) {
            if (i + k < match_old || (split && j + k + 1 == match_new)) {
                result.push_back(old[std::min(i + k, match_old - 1)]);
                runs::write_paragraph(result.back(), lines[j + k]);
                continue;
            }
            // A line with no old paragraph of its own takes after the one just above it, or after
            // the match that follows if nothing is above. Putting "A" in front of "B" thus models
            // it on "B".
            const xml::Element& model = !result.empty() ? result.back()
                                        : real          ? old[match_old]
                                        : !old.empty()  ? old.front()
                                                        : bare;
            // The reference may point into result, but modelled_on has returned a finished
            // paragraph before push_back can move the storage.
            result.push_back(modelled_on(model, lines[j + k]));
        }
        if (real) result.push_back(old[match_old]);
        i = match_old + 1;
        j = match_new + 1;
    }
    // A body that had no paragraph gets them at its end.
    const std::size_t position = first.value_or(body.children.size());
    std::vector<xml::Node> nodes;
    for (xml::Element& p : result) nodes.emplace_back(std::move(p));
    body.children.insert(body.children.begin() + static_cast<std::ptrdiff_t>(position),
                         std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    return true;
}

std::string edit::TextTarget::debug() const {
    if (const auto* shape = std::get_if<Shape>(&value)) return fmt::format("Shape({})", shape->index);
    const auto& cell = std::get<Cell>(value);
    return fmt::format("Cell {{ table: {}, row: {}, column: {} }}", cell.table, cell.row, cell.column);
}

// Finds the live XML body behind a target by way of the slide's view, so views must match the
// trees. It may add an empty body on the way without calling touch; that is left to the callers,
// who know whether anything changed.
Result<xml::Element*> Presentation::text_body_mut(std::size_t slide, const edit::TextTarget& target) {
    if (slide >= slides.size()) return fail(error(fmt::format("no slide {}", slide)));
    const Slide& view = views[slide];
    const auto* shape = std::get_if<edit::TextTarget::Shape>(&target.value);
    const auto* cell = std::get_if<edit::TextTarget::Cell>(&target.value);
    if (shape ? shape->index >= view.shapes.size() : cell->table >= view.tables.size())
        return fail(error(fmt::format("no text target {} on slide {}", target.debug(), slide)));
    const std::vector<std::size_t> path = shape ? view.shapes[shape->index].path : view.tables[cell->table].path;
    xml::Element* element = shape_tree(slides[slide].root);
    if (element == nullptr) return fail(error("slide has no shape tree"));
    // Each step is an index among all child nodes, not just elements. A step that is out of range
    // or lands on text means the path no longer fits the tree.
    for (std::size_t step : path) {
        element = step < element->children.size() ? element->children[step].element() : nullptr;
        if (element == nullptr) return fail(error("shape moved"));
    }
    if (shape) {
        // A new body may fall back to the prefix "a": make sure the slide binds it.
        if (element->child("txBody") == nullptr && element->find("spLocks") == nullptr) prefixes(slides, slide);
        return &ensure_text_body(*element);
    }
    xml::Element* tbl = table::table_of_mut(*element);
    if (tbl == nullptr) return fail(error("table moved"));
    // The checks above cover just the table index; a row or column out of range shows up here as
    // null.
    xml::Element* tc = table::cell_mut(*tbl, cell->row, cell->column);
    if (tc == nullptr) return fail(error(fmt::format("no cell {}:{}", cell->row, cell->column)));
    return &edit::ensure_cell_body(*tc);
}

Result<void> Presentation::set_text(std::size_t slide, const edit::TextTarget& target, std::string_view text) {
    xml::Element* body = TRY(text_body_mut(slide, target));
    if (set_body_text(*body, text)) touch(slide);
    return {};
}

Result<void> Presentation::set_shape_text(std::size_t slide, std::size_t shape, std::string_view text) {
    return set_text(slide, edit::TextTarget{edit::TextTarget::Shape{shape}}, text);
}

// Reads from the views and changes nothing, unlike text_body_mut, which may create a body. A
// missing slide, shape, table, row or column gives nullopt rather than an error.
std::optional<std::string> Presentation::text_of(std::size_t slide, const edit::TextTarget& target) const {
    if (slide >= views.size()) return std::nullopt;
    const Slide& view = views[slide];
    if (const auto* shape = std::get_if<edit::TextTarget::Shape>(&target.value)) {
        if (shape->index >= view.shapes.size()) return std::nullopt;
        return view.shapes[shape->index].text();
    }
    const auto& cell = std::get<edit::TextTarget::Cell>(target.value);
    if (cell.table >= view.tables.size()) return std::nullopt;
    const auto& rows = view.tables[cell.table].rows;
    if (cell.row >= rows.size() || cell.column >= rows[cell.row].cells.size()) return std::nullopt;
    return rows[cell.row].cells[cell.column].text();
}

Result<void> Presentation::append_text(std::size_t slide, const edit::TextTarget& target, std::string_view text) {
    auto current = text_of(slide, target);
    if (!current) return fail(error(fmt::format("no text target {} on slide {}", target.debug(), slide)));
    // The newline makes set_text start a new paragraph: "a" and "b" give "a\nb". An empty target
    // takes the text alone, so no blank paragraph is left in front.
    const std::string joined = current->empty() ? std::string(text) : fmt::format("{}\n{}", *current, text);
    return set_text(slide, target, joined);
}

Result<void> Presentation::format_text(std::size_t slide, const edit::TextTarget& target,
                                       std::optional<std::pair<std::size_t, std::size_t>> range,
                                       const runs::TextFormat& format) {
    if (format.is_empty()) return {};
    xml::Element* body = TRY(text_body_mut(slide, target));
    // Kept for the comparison below, so formatting that changes nothing does not touch the slide.
    const xml::Element before = *body;
    // An empty or reversed range, such as 3 to 3, is passed on as no range at all.
    if (range && range->first >= range->second) range.reset();
    runs::format_body(*body, range, format);
    if (!(*body == before)) touch(slide);
    return {};
}

// Rewrites one paragraph, counted from zero. The text goes in whole, without the split at newlines
// that set_text does.
Result<void> Presentation::set_paragraph_text(std::size_t slide, std::size_t shape, std::size_t paragraph,
                                              std::string_view text) {
    xml::Element* body = TRY(text_body_mut(slide, edit::TextTarget{edit::TextTarget::Shape{shape}}));
    std::size_t seen = 0;
    for (xml::Element& p : body->elements_mut()) {
        // The order of the two tests matters: seen advances just for paragraphs, so bodyPr and
        // lstStyle do not shift the index.
        if (!p.is("p") || seen++ != paragraph) continue;
        if (runs::paragraph_text(p) == text) return {};
        runs::write_paragraph(p, text);
        touch(slide);
        return {};
    }
    return fail(error(fmt::format("no paragraph {}", paragraph)));
}

} // namespace core::document::presentation

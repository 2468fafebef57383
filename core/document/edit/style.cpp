// Character styling over flow ranges, the style in effect, and list numbering.
#include "core/document/edit.hpp"

#include <algorithm>

#include "core/document/metrics.hpp"

namespace core::document::edit {
namespace {

// Inherits the call operator of each lambda given to it, so that std::visit picks the one whose
// parameter matches the alternative held.
template <typename... F>
struct Overload : F... {
    using F::operator()...;
};
// Deduces the base types from the lambdas, whose types cannot be spelled out.
template <typename... F>
Overload(F...) -> Overload<F...>;

// Gives the value all styles share, or none as soon as one leaves the field unset or differs:
// sizes 12, 12, 14 give none. The list must not be empty, since its front is read first.
template <typename T>
std::optional<T> common(const std::vector<const RunStyle*>& styles, std::optional<T> RunStyle::*field) {
    const auto& first = styles.front()->*field;
    for (const auto* style : styles) {
        if (!(style->*field) || !(style->*field == first))
            return std::nullopt;
    }
    return first;
}

bool all_of(const std::vector<const RunStyle*>& styles, bool RunStyle::*field) {
    return std::ranges::all_of(styles, [&](const RunStyle* s) { return s->*field; });
}

} // namespace

// Changes one style in place. Grow counts from 11 points where the style has no size of its own,
// so a step of 2 gives 13, and it stays within 1 to 1638. Vertical is a toggle: asking for the
// value already set goes back to the baseline.
void apply_change(const StyleChange& change, RunStyle& style) {
    std::visit(Overload{
                   [&](const change::Set& c) {
                       // The link is put aside before the whole style is overwritten, so setting a
                       // style never drops or brings in a link.
                       auto link = style.link;
                       style = c.style;
                       style.link = link;
                   },
                   [&](const change::Bold& c) { style.bold = c.on; },
                   [&](const change::Italic& c) { style.italic = c.on; },
                   [&](const change::Underline& c) { style.underline = c.on; },
                   [&](const change::Strike& c) { style.strike = c.on; },
                   [&](const change::Size& c) { style.size = c.points; },
                   [&](const change::Grow& c) { style.size = std::clamp(style.size.value_or(11.0f) + c.step, 1.0f, 1638.0f); },
                   [&](const change::Color& c) { style.color = c.color; },
                   [&](const change::Font& c) { style.font = c.font; },
                   [&](const change::Highlight& c) { style.highlight = c.color; },
                   [&](const change::Vertical& c) { style.vertical = style.vertical == c.value ? baseline : c.value; },
                   [&](const change::Link& c) { style.link = c.target; },
                   [&](const change::Clear&) {
                       // Everything but the link falls back to a default RunStyle.
                       RunStyle cleared;
                       cleared.link = style.link;
                       style = cleared;
                   },
               },
               change);
}

namespace {

// Splits runs at the range's ends and calls `change(paragraph, style)` for every run inside.
template <typename Change>
void change_styles(std::vector<Paragraph>& paragraphs, Range range, Change&& change) {
    if (range.empty() || paragraphs.empty())
        return;
    // Flow position at which the current paragraph starts.
    std::size_t f = 0;
    for (auto& paragraph : paragraphs) {
        std::size_t len = paragraph.char_len();
        // The part of the range inside this paragraph. With paragraphs of 5 and 4 characters and
        // the range 3 to 8, the first gives 3 to 5; the second starts at 6 and gives 6 to 8, its
        // own offsets 0 to 2.
        std::size_t from = std::max(range.start, f);
        std::size_t to = std::min(range.end, f + len);
        if (from < to) {
            // The start is split before the end: a split at the start adds a run, which would
            // shift an end index taken earlier.
            std::size_t first = boundary(paragraph, from - f);
            std::size_t last = boundary(paragraph, to - f);
            for (std::size_t r = first; r < last; ++r)
                change(paragraph, paragraph.runs[r].style);
            // Waits until the loop is done, because `first` and `last` index the runs as they were
            // split.
            normalize(paragraph);
        }
        // The break between two paragraphs takes one flow position.
        f += len + 1;
    }
}

} // namespace

void apply(std::vector<Paragraph>& paragraphs, Range range, const StyleChange& change) {
    change_styles(paragraphs, range, [&](const Paragraph&, RunStyle& style) { apply_change(change, style); });
}

// Unlike the Grow change, this steps from the size `run_size` gives for the paragraph's format and
// the style, not from a fixed 11. The result is stored as the run's own size.
void step_size(const ParagraphFormat& format, RunStyle& style, float step) {
    style.size = std::clamp(run_size(format, style) + step, 1.0f, 1638.0f);
}

// Each run is stepped with the format of the paragraph it stands in.
void step_size(std::vector<Paragraph>& paragraphs, Range range, float step) {
    change_styles(paragraphs, range,
                  [&](const Paragraph& paragraph, RunStyle& style) { step_size(paragraph.format, style, step); });
}

// The style in effect at a position is that of the last plain run starting before it, so between
// two runs the left one wins: with "ab" bold and "cd" not, offset 2 gives bold and offset 3 does
// not.
RunStyle style_at(std::span<const Paragraph> paragraphs, std::size_t position) {
    if (paragraphs.empty())
        return {};
    auto [index, offset] = locate(paragraphs, position);
    const Paragraph& paragraph = paragraphs[index];
    const Run* chosen = nullptr;
    std::size_t n = 0;
    for (const auto& run : paragraph.runs) {
        if (n >= offset)
            break;
        if (run.is_plain())
            chosen = &run;
        n += run.char_len();
    }
    // At offset 0, or with no plain run before the position, the paragraph's first plain run
    // decides; without one the default style is returned.
    if (!chosen) {
        auto first = std::ranges::find_if(paragraph.runs, [](const Run& r) { return r.is_plain(); });
        if (first == paragraph.runs.end())
            return {};
        chosen = &*first;
    }
    return chosen->style;
}

// Sums up the plain runs a range touches in one style. An empty optional in the result can mean
// that the field is unset or that the runs differ.
RunStyle range_style(std::span<const Paragraph> paragraphs, Range range) {
    std::vector<const RunStyle*> styles;
    std::size_t s = 0;
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs) {
            std::size_t e = s + run.char_len();
            // Both comparisons are strict, so a run that merely meets the range's edge stays out:
            // a run over 0 to 5 is not part of the range 5 to 8.
            if (run.is_plain() && range.start < e && s < range.end)
                styles.push_back(&run.style);
            s = e;
        }
        s += 1;
    }
    // With no plain run touched, the style at the range's start stands in; this also keeps
    // `common` and `front` below off an empty list.
    if (styles.empty())
        return style_at(paragraphs, range.start);
    RunStyle out;
    out.bold = all_of(styles, &RunStyle::bold);
    out.italic = all_of(styles, &RunStyle::italic);
    out.underline = all_of(styles, &RunStyle::underline);
    out.strike = all_of(styles, &RunStyle::strike);
    out.size = common(styles, &RunStyle::size);
    out.color = common(styles, &RunStyle::color);
    out.font = common(styles, &RunStyle::font);
    out.highlight = common(styles, &RunStyle::highlight);
    out.link = common(styles, &RunStyle::link);
    // Not compared: the first touched run decides, even where later ones differ.
    out.vertical = styles.front()->vertical;
    return out;
}

// Carries the counts from one paragraph to the next, so it must be called for each paragraph in
// order, with an empty box for those outside a list. Such a paragraph clears the counts, and the
// next list starts again at 1.
std::optional<std::size_t> ListCounter::next(const Box<ListItem>& list) {
    if (!list) {
        counts.clear();
        return std::nullopt;
    }
    std::size_t level = list->level;
    // Going deeper adds levels at zero, and coming back up drops the deeper ones, so a sublist
    // restarts under each new parent: numbered items at levels 0, 1, 1, 0, 1 show 1, 1, 2, 2, 1.
    if (counts.size() < level + 1)
        counts.resize(level + 1, 0);
    else
        counts.resize(level + 1);
    // Another kind of item leaves the count at its own level as it is, so numbering there goes on
    // after it, while deeper counts are already gone.
    if (list->kind != ListKind::Numbered)
        return std::nullopt;
    // One less than the wanted number, because the increment below adds it back: a start of 5
    // stores 4 and returns 5.
    if (list->start)
        counts[level] = std::size_t{*list->start} - 1; // wraps for 0, so that item shows 0
    return ++counts[level];
}

// The result has one entry per paragraph, at the same index, and is empty where no number is
// shown.
std::vector<std::optional<std::size_t>> list_numbers(std::span<const Paragraph> paragraphs) {
    ListCounter counter;
    std::vector<std::optional<std::size_t>> out;
    out.reserve(paragraphs.size());
    for (const auto& paragraph : paragraphs)
        out.push_back(counter.next(paragraph.format.list));
    return out;
}

// Moves the list items among the range's paragraphs by `step` levels, and reports whether a level
// really changed.
bool shift_list_level(std::vector<Paragraph>& paragraphs, Range range, std::int8_t step) {
    if (paragraphs.empty())
        return false;
    auto indices = paragraphs_in(paragraphs, range);
    bool changed = false;
    for (std::size_t i = indices.start; i < indices.end && i < paragraphs.size(); ++i) {
        auto& list = paragraphs[i].format.list;
        if (!list)
            continue;
        // Worked out in int so that a negative step cannot wrap the unsigned level. Level 7 with a
        // step of 3 stops at 8; level 0 with a step of -1 stays 0 and counts as no change.
        int level = std::min(std::clamp(int(list->level) + int(step), 0, 255), 8);
        if (level != list->level) {
            list->level = static_cast<std::uint8_t>(level);
            changed = true;
        }
    }
    return changed;
}

} // namespace core::document::edit

// What the dialogs decide, apart from their drawing: their opening values,
// the commands Apply sends, the link's address and the word count's rows.
#include "app/editor/dialogs/dialogs.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>

#include <fmt/format.h>

namespace app::editor::dialogs {

namespace {

namespace command = rich::command;

// The white space a typed address may carry around it, as UTF-8.
std::size_t space_at(std::string_view text, std::size_t at) {
    // Returns the length in bytes of the white space starting at this position, or 0 when there is
    // none. The position must lie inside the text. A space gives 1, U+00A0 gives 2 and U+3000
    // gives 3.
    static constexpr std::string_view wide[] = {
        "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
    const char c = text[at];
    if (c == ' ' || (c >= '\t' && c <= '\r'))
        return 1;
    for (std::string_view space : wide)
        if (text.substr(at).starts_with(space))
            return space.size();
    return 0;
}

// Walks forward only, so multi-byte spaces are recognised from their first byte. For two spaces,
// "a b" and one space, start becomes 2 and end moves to 3 after the a and to 5 after the b; the
// last space leaves it there. Text of white space alone gives an empty view.
std::string_view trim(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size())
        if (const std::size_t n = space_at(text, start))
            start += n;
        else
            break;
    // Past the last byte that starts no space; a continuation byte never does.
    std::size_t end = start;
    for (std::size_t at = start; at < text.size();)
        if (const std::size_t n = space_at(text, at))
            at += n;
        else
            end = ++at;
    return text.substr(start, end - start);
}

// The paper's portrait sides, or the opening page's.
std::pair<float, float> page_size(const PageSetupDialog& dialog) {
    // When neither paper nor orientation was touched, the document's own sides are returned
    // unchanged, even if they differ slightly from the nominal sides of the recognised paper.
    if (dialog.paper == dialog.shown_paper && dialog.landscape == (dialog.initial.width > dialog.initial.height))
        return {dialog.initial.width, dialog.initial.height};
    float width = dialog.initial.width, height = dialog.initial.height;
    if (dialog.paper) {
        const doc::PaperSides sides = doc::paper_sides(*dialog.paper);
        width = sides.short_side;
        height = sides.long_side;
        if (dialog.landscape)
            std::swap(width, height);
    } else if (dialog.landscape != (width > height)) {
        // Without a known paper only the orientation can change. Sides of 500 by 700 become 700 by
        // 500 when landscape is ticked.
        std::swap(width, height);
    }
    return {width, height};
}

// NaN is handled separately because std::clamp would pass it through: all its comparisons are
// false.
float clamped(float value, float low, float high) { return std::isnan(value) ? low : std::clamp(value, low, high); }

// The points to send for a field: its own when it shows what it opened with.
float points_for(float cm, float shown, float original) { return cm == shown ? original : cm_to_pt(cm); }

// Equal, or the same bits: a NaN the document came with is left alone too.
bool same(float a, float b) { return a == b || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Compares the eight numbers that setup() can change; its other fields are copied from the initial
// setup.
bool same(const doc::PageSetup& a, const doc::PageSetup& b) {
    return same(a.margin_top, b.margin_top) && same(a.margin_right, b.margin_right) &&
           same(a.margin_bottom, b.margin_bottom) && same(a.margin_left, b.margin_left) &&
           same(a.header_distance, b.header_distance) && same(a.footer_distance, b.footer_distance) &&
           same(a.width, b.width) && same(a.height, b.height);
}

} // namespace

std::string normalize_url(std::string_view text) {
    const std::string_view trimmed = trim(text);
    if (trimmed.empty())
        return {};
    if (trimmed.find("://") != std::string_view::npos || trimmed.starts_with("mailto:"))
        return std::string(trimmed);
    const bool mail = trimmed.find('@') != std::string_view::npos && trimmed.find('/') == std::string_view::npos;
    return fmt::format("{}{}", mail ? "mailto:" : "https://", trimmed);
}

LinkDialog LinkDialog::create(const rich::CaretInfo& caret) {
    LinkDialog dialog;
    dialog.text = caret.selected_text;
    dialog.selected_text = caret.selected_text;
    // The address stays empty when the link has no name, but the dialog still opens as editing,
    // since that depends only on a link being there.
    if (caret.link)
        if (const auto name = caret.link->name())
            dialog.url = *name;
    dialog.editing = caret.link.has_value();
    return dialog;
}

std::optional<Command> LinkDialog::command() const {
    std::string address = normalize_url(url);
    if (address.empty())
        return std::nullopt;
    // A selection whose text was not edited is sent as an empty text, which distinguishes keeping
    // it from replacing it. Without a selection the typed text is always sent.
    const bool keep_selection = !selected_text.empty() && text == selected_text;
    return command::InsertLink{keep_selection ? std::string() : text, std::move(address)};
}

PageSetupDialog PageSetupDialog::create(const doc::PageSetup& setup, bool different_first) {
    PageSetupDialog dialog;
    dialog.initial = setup;
    // The order is fixed: top, right, bottom, left, header, footer. setup() reads the shown values
    // back by these positions, so both have to change together.
    const std::array<float, 6> points{setup.margin_top,    setup.margin_right,    setup.margin_bottom,
                                      setup.margin_left,   setup.header_distance, setup.footer_distance};
    for (std::size_t i = 0; i < points.size(); ++i)
        dialog.shown[i] = clamped(pt_to_cm(points[i]), 0, max_cm);
    std::copy_n(dialog.shown.begin(), 4, dialog.margins.begin());
    dialog.header = dialog.shown[4];
    dialog.footer = dialog.shown[5];
    // Two copies are kept: one for the user to change, the other as the opening value that
    // page_size compares against.
    dialog.paper = dialog.shown_paper = setup.paper();
    dialog.landscape = setup.width > setup.height;
    dialog.different_first = dialog.initial_different_first = different_first;
    return dialog;
}

doc::PageSetup PageSetupDialog::setup() const {
    // Starting from the opening setup carries over whatever the dialog does not edit.
    doc::PageSetup out = initial;
    out.margin_top = points_for(margins[0], shown[0], initial.margin_top);
    out.margin_right = points_for(margins[1], shown[1], initial.margin_right);
    out.margin_bottom = points_for(margins[2], shown[2], initial.margin_bottom);
    out.margin_left = points_for(margins[3], shown[3], initial.margin_left);
    out.header_distance = points_for(header, shown[4], initial.header_distance);
    out.footer_distance = points_for(footer, shown[5], initial.footer_distance);
    std::tie(out.width, out.height) = page_size(*this);
    return out;
}

// Each command is added only for a real change, so applying an untouched dialog gives an empty
// list. The comparison treats an unchanged NaN as equal, which a plain comparison would report as
// a change.
std::vector<Command> PageSetupDialog::commands() const {
    std::vector<Command> out;
    if (const doc::PageSetup target = setup(); !same(target, initial))
        out.emplace_back(command::SectionSetup{target});
    if (different_first != initial_different_first)
        out.emplace_back(command::DifferentFirstPage{different_first});
    return out;
}

ParagraphDialog ParagraphDialog::create(const doc::ParagraphFormat& format) {
    ParagraphDialog dialog;
    dialog.initial = format;
    // A format without its own spacing shows 1.15, and this value also becomes the baseline in
    // shown, so opening and applying does not write it into the paragraph. Likewise a spacing of 7
    // is shown as 5 and stays 7 unless the field is edited.
    dialog.line_spacing = clamped(format.line_spacing.value_or(1.15f), 0.5f, 5.0f);
    dialog.space_before = clamped(format.space_before.value_or(0), 0, max_space_pt);
    dialog.space_after = clamped(format.space_after.value_or(0), 0, max_space_pt);
    dialog.indent_left = clamped(pt_to_cm(format.indent_left), 0, max_indent_cm);
    dialog.indent_right = clamped(pt_to_cm(format.indent_right), 0, max_indent_cm);
    // The sign carries the kind: positive is a first-line indent, negative a hanging one. Zero and
    // NaN match neither branch and leave the dialog's default mode.
    const float first = format.first_line_indent;
    if (first > 0) {
        dialog.first_line_mode = FirstLine::Indent;
        dialog.first_line = clamped(pt_to_cm(first), 0, max_indent_cm);
    } else if (first < 0) {
        dialog.first_line_mode = FirstLine::Hanging;
        // Dividing by the negative points per millimetre and then by 10 gives positive
        // centimetres: -28.346457 points become 10 millimetres and then 1.
        dialog.first_line = clamped(first / -2.8346457f / 10.0f, 0, max_indent_cm);
    }
    // The positions are read by number in commands(), so the order must match there.
    dialog.shown = {dialog.line_spacing, dialog.space_before, dialog.space_after,
                    dialog.indent_left,  dialog.indent_right, dialog.first_line};
    dialog.shown_mode = dialog.first_line_mode;
    return dialog;
}

std::vector<Command> ParagraphDialog::commands() const {
    std::vector<Command> out;
    if (line_spacing != shown[0])
        out.emplace_back(command::LineSpacing{line_spacing});
    if (space_before != shown[1])
        out.emplace_back(command::SpaceBefore{space_before});
    if (space_after != shown[2])
        out.emplace_back(command::SpaceAfter{space_after});
    const float left = points_for(indent_left, shown[3], initial.indent_left);
    const float right = points_for(indent_right, shown[4], initial.indent_right);
    // An untouched amount keeps its points when only the kind changes.
    const bool amount_kept = first_line == shown[5] && shown_mode != FirstLine::None;
    // The sign is dropped here and set again from the chosen mode. A hanging indent of -18 points
    // switched to Indent without editing the amount gives exactly 18.
    const float amount = amount_kept ? std::fabs(initial.first_line_indent) : cm_to_pt(first_line);
    float first = 0;
    // With the same mode and an untouched amount the original value goes back as it was, including
    // a NaN shown as None. Choosing None after opening with an indent matches no branch and leaves
    // 0, which removes it.
    if (first_line_mode == shown_mode && (first_line_mode == FirstLine::None || amount_kept))
        first = initial.first_line_indent;
    else if (first_line_mode == FirstLine::Indent)
        first = amount;
    else if (first_line_mode == FirstLine::Hanging)
        first = -amount;
    // All three indents travel in one command, so a change to one also sends the other two, with
    // their original points if those were untouched.
    if (!same(left, initial.indent_left) || !same(right, initial.indent_right) ||
        !same(first, initial.first_line_indent))
        out.emplace_back(command::Indents{left, right, first});
    return out;
}

std::vector<std::pair<std::string, std::string>> WordCount::rows(const i18n::I18n& i18n) const {
    std::vector<std::pair<std::string, std::string>> out;
    // A selection replaces the document's numbers entirely. The page row is given only for the
    // whole document and shows at least 1, so a page count of 0 still reads as one page.
    const doc::edit::TextStats& counts = selection ? *selection : document;
    if (!selection)
        out.emplace_back(i18n.t("editor.count_pages"), fmt::format("{}", std::max<std::size_t>(pages, 1)));
    out.emplace_back(i18n.t("editor.count_words"), fmt::format("{}", counts.words));
    out.emplace_back(i18n.t("editor.count_chars"), fmt::format("{}", counts.chars));
    out.emplace_back(i18n.t("editor.count_chars_no_spaces"), fmt::format("{}", counts.chars_no_spaces));
    out.emplace_back(i18n.t("editor.count_paragraphs"), fmt::format("{}", counts.paragraphs));
    return out;
}

} // namespace app::editor::dialogs

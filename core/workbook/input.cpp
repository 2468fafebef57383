/*
 * Turns what a user types into a cell into a stored value or formula, and turns stored cells back
 * into editable text or copyable content. Typed text passes through write_inputs, which checks and
 * parses the whole batch before it touches a cell, then writes each item through the sheet and
 * recalculates once. Plain text takes a shorter path that skips parsing but keeps the same checks.
 * Both paths detach a cell from its shared formula group before they replace its content. The
 * sheet holds each formula twice, as display text in the cell and as storage text in formula_text,
 * and set_cell keeps the two in step.
 */
#include "core/workbook/workbook.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/workbook/eval/eval.hpp"
#include "core/workbook/formula/formula.hpp"
#include "core/workbook/names.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook {
namespace {

inline constexpr std::size_t max_text_length = 32767;

std::string_view strip(std::string_view text) { return unicode::trim(text); }

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Tokenized and parsed with no token left over.
std::optional<formula::Expr> parse_whole(std::string_view text) {
    auto tokens = formula::tokenize(text);
    if (!tokens)
        return std::nullopt;
    // Counted before the tokens are moved into the parser; the comparison with pos() below is what
    // refuses input with something left after a valid expression.
    const std::size_t count = tokens->size();
    formula::Parser parser(std::move(*tokens));
    auto expr = parser.comparison();
    if (!expr || parser.pos() != count)
        return std::nullopt;
    return expr;
}

// Typed formulas may call only the built-in functions, with their argument
// counts; loaded ones may hold anything.
bool known_calls(const formula::Expr& expr) {
    // Starts from the argument-count check; the walk can only turn the answer to false, when a
    // call anywhere in the tree names a function that eval::arity does not have.
    bool known = eval::arity_ok(expr);
    formula::walk(expr, [&](const formula::Expr& node) {
        if (node.type == formula::Expr::Type::Call && !eval::arity(node.text))
            known = false;
    });
    return known;
}

// The limit applies to the sanitized text, since that is what gets stored. A text of exactly 32767
// characters passes.
Result<std::string> storable_text(std::string_view text) {
    std::string clean = xmltext::sanitize(text);
    if (unicode::count(clean) > max_text_length)
        return fail(CoreError::convert(fmt::format("text is longer than {} characters", max_text_length)));
    return clean;
}

CoreError missing_sheet(std::size_t sheet) {
    return CoreError::convert(fmt::format("sheet {} does not exist", sheet));
}

} // namespace

// Decides by order: empty text clears, "=" with something after it is a formula, then number, then
// boolean, and what remains is text. A formula that is refused is an error and never falls back to
// text.
Result<Input> Workbook::parse_input(std::string_view text) const {
    if (text.empty())
        return Input{Input::Clear{}};
    // Only an "=" in the very first position counts, and a lone "=" or "=  " goes on to the
    // number, boolean and text cases.
    if (text.front() == '=' && !strip(text.substr(1)).empty()) {
        const std::string_view typed = strip(text.substr(1));
        const auto invalid = [&] {
            // A refused formula may be thousands of characters long: the message shows its start.
            std::size_t end = 0;
            // Advances by whole characters, so the cut after at most 80 of them never splits a
            // UTF-8 sequence.
            for (std::size_t n = 0; n < 80 && end < typed.size(); ++n)
                unicode::next(typed, end);
            const std::string shown = end < typed.size() ? std::string(typed.substr(0, end)) + "…" : std::string(typed);
            std::string reason = formula::refusal(xmltext::sanitize(typed));
            return fail(CoreError::convert(
                fmt::format("invalid formula: ={}{}", shown, reason.empty() ? "" : " (the formula " + reason + ")")));
        };
        const std::string source = xmltext::sanitize(typed);
        // These tokens are kept for their byte spans into source; parse_whole tokenizes again
        // because its parser consumes its own list.
        auto tokens = formula::tokenize(source);
        const auto typed_expr = tokens ? parse_whole(source) : std::nullopt;
        if (!typed_expr)
            return invalid();
        // Spans and new spellings are collected first and applied together, because every span is
        // an offset into the unchanged source. Typing =a1=true gives A1=TRUE.
        std::vector<std::pair<formula::ByteSpan, std::string>> replacements;
        for (const formula::Token& token : *tokens) {
            const formula::ByteSpan span{token.start, token.end};
            if (const auto* b = token.kind.as<formula::Kind::Bool>())
                replacements.emplace_back(span, b->value ? "TRUE" : "FALSE");
            else if (token.kind.is<formula::Kind::Reference>())
                replacements.emplace_back(span, ascii_upper(std::string_view(source).substr(token.start, token.end - token.start)));
            else if (const auto* f = token.kind.as<formula::Kind::Function>())
                replacements.emplace_back(span, f->name);
        }
        std::string normal = formula::apply(source, std::move(replacements));
        // Measured after the replacements, which may change the length.
        if (unicode::count(normal) > formula::max_formula_length)
            return invalid();
        // The normalized text is parsed again, so the function check sees the spellings that the
        // replacements put in.
        auto expr = parse_whole(normal);
        if (!expr || !known_calls(*expr))
            return invalid();
        // Checked on the typed form, so the message names the sheet as typed.
        std::vector<formula::Reference> references;
        formula::references(*typed_expr, references);
        const std::vector<std::string> known = all_names();
        for (const formula::Reference& reference : references) {
            if (!reference.sheet)
                continue;
            // Looked up by folded name, so a sheet typed in another case is still found.
            if (std::ranges::find(known, names::fold(*reference.sheet)) == known.end())
                return fail(CoreError::convert(
                    fmt::format("formula refers to unknown sheet {}", debug_quote(*reference.sheet))));
        }
        // References name sheets as the workbook spells them, so the stored
        // formula reads like the tab it points at.
        names::RenameMap spelled;
        // emplace keeps the first entry for a key, so a name in sheets wins over one in
        // other_sheets that folds the same.
        for (const Sheet& sheet : sheets)
            spelled.emplace(names::fold(sheet.name), sheet.name);
        for (const OtherSheet& other : other_sheets)
            spelled.emplace(names::fold(other.name), other.name);
        // No result means that no sheet name was matched, and normal stays as it is.
        if (auto renamed = names::rename_references(normal, spelled))
            normal = std::move(*renamed);
        // The stored formula text has no leading "=".
        return Input{Input::Formula{std::move(normal)}};
    }
    // Surrounding blanks are ignored only when trying number and boolean; the text case below
    // stores the input with its blanks.
    const std::string_view trimmed = strip(text);
    if (auto number = cell::parse_number(trimmed))
        return Input{CellValue::number(*number)};
    if (auto boolean = cell::parse_bool(trimmed))
        return Input{CellValue::boolean(*boolean)};
    return Input{CellValue::text(TRY(storable_text(text)))};
}

// Also serves as the bounds check on the sheet index: callers index sheets directly once it has
// succeeded. The first cell that is not editable refuses the whole list.
Result<void> Workbook::ensure_editable(std::size_t sheet, const std::vector<CellRef>& cells) const {
    if (sheet >= sheets.size())
        return fail(missing_sheet(sheet));
    for (const CellRef& ref : cells)
        if (!sheets[sheet].is_editable(ref))
            return fail(CoreError::convert(fmt::format("cell {} cannot be edited here", ref.a1())));
    return {};
}

// Spreadsheet programs keep a merged area's hidden cells out of reach: what
// was typed there would never show.
Result<void> Workbook::ensure_visible(std::size_t sheet, CellRef ref) const {
    // at() throws on a bad index, so callers check the sheet first. They call this only for real
    // content, which leaves clearing a hidden cell possible.
    if (auto range = sheets.at(sheet).merge_covering(ref))
        return fail(CoreError::convert(
            fmt::format("cell {} lies under the merged cells {}; type into {}", ref.a1(), range->a1(), range->start.a1())));
    return {};
}

// Works in three passes: parse and check every item, derive the styles needed, then write. An
// error in the first two passes returns before any cell is changed. With grouped set, input that
// parsed as plain text gets a second try through cell::parse_grouped.
Result<void> Workbook::write_inputs(std::size_t sheet, const std::vector<std::pair<CellRef, std::string>>& items,
                                    bool grouped) {
    if (sheet >= sheets.size())
        return fail(missing_sheet(sheet));
    std::vector<CellRef> targets;
    targets.reserve(items.size());
    for (const auto& item : items)
        targets.push_back(item.first);
    TRY(ensure_editable(sheet, targets));
    Sheet& target = sheets[sheet];
    std::vector<Input> inputs;
    inputs.reserve(items.size());
    // The quote prefix each cell is to have: set by a leading apostrophe,
    // cleared by any other content; none where it stays as it is.
    std::vector<std::optional<bool>> quoted;
    quoted.reserve(items.size());
    for (const auto& [ref, text] : items) {
        const Cell* stored = target.cell(ref);
        std::optional<bool> quote;
        Input input;
        // Stays true for text forced by an apostrophe or by the "@" format, which keeps the
        // grouped-number retry below away from it.
        bool literal = true;
        // Typing '123 stores the text 123 and asks for the quote prefix, which lets input() give
        // the apostrophe back later.
        if (text.starts_with('\'')) {
            // The rest is text as typed; the apostrophe is not part of it.
            input = Input{CellValue::text(TRY(storable_text(std::string_view(text).substr(1))))};
            quote = true;
        } else if (!text.empty() && stored && stored->number_format == "@") {
            // A cell formatted as text takes what is typed as it is.
            input = Input{CellValue::text(TRY(storable_text(text)))};
            quote = false;
        } else {
            input = TRY(parse_input(text));
            literal = false;
            // Clearing leaves quote unset, so an emptied cell keeps its prefix style.
            if (!std::holds_alternative<Input::Clear>(input.value))
                quote = false;
        }
        // A cell that already has the wanted prefix needs no newly derived style.
        if (quote && *quote == format_at(sheet, ref).quote_prefix)
            quote.reset();
        quoted.push_back(quote);
        if (const auto* value = std::get_if<CellValue>(&input.value);
            grouped && !literal && value && value->is(CellValue::Kind::Text))
            if (auto number = cell::parse_grouped(strip(value->as_text())))
                input.value = CellValue::number(*number);
        if (!std::holds_alternative<Input::Clear>(input.value))
            TRY(ensure_visible(sheet, ref));
        inputs.push_back(std::move(input));
    }
    // Derived before any cell changes, so a failure leaves the cells alone.
    std::vector<std::optional<std::optional<std::uint32_t>>> restyled(items.size());
    // The outer optional tells whether to restyle at all, the inner one which style to set; an
    // empty inner value means no style of its own.
    for (std::size_t i = 0; i < items.size(); ++i)
        if (quoted[i]) {
            const Cell* stored = target.cell(items[i].first);
            // An existing cell is the base even when it has no style; the column's style is used
            // only where no cell is stored.
            const std::optional<std::uint32_t> own =
                stored ? std::optional<std::uint32_t>(stored->style) : target.column_style(items[i].first.column);
            restyled[i] = TRY(styles.derive(own, {style::CellEdit::QuotePrefix{*quoted[i]}}));
        }
    std::vector<Position> changed;
    changed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const CellRef ref = items[i].first;
        target.detach_shared(ref);
        // Must be read before set_cell, which may create the cell.
        const bool fresh = !target.cell(ref);
        std::visit(
            [&](auto& input) {
                using T = std::decay_t<decltype(input)>;
                // A cleared cell gets a blank value and no formula; set_cell then keeps it only if
                // it has a style.
                if constexpr (std::is_same_v<T, Input::Clear>)
                    target.set_cell(ref, CellValue(), std::nullopt);
                else if constexpr (std::is_same_v<T, Input::Formula>)
                    target.set_cell(ref, CellValue(), std::move(input.text));
                else
                    target.set_cell(ref, std::move(input), std::nullopt);
            },
            inputs[i].value);
        // A new cell with no style of its own takes its column's.
        if (fresh && !restyled[i] && target.cell(ref))
            if (auto own = target.column_style(ref.column))
                restyled[i] = own;
        if (restyled[i]) {
            const auto& style = *restyled[i];
            // A missing style or an index past the end of the formats falls back to the default
            // format.
            const style::CellFormat& format =
                style && *style < styles.formats.size() ? styles.formats[*style] : styles.default_format;
            // Comes after set_cell, which carries over the old style and number format and would
            // otherwise work from a cell not yet restyled.
            target.restyle(ref.row, ref.column, style, format.number_format);
        }
        changed.push_back({sheet, ref});
    }
    // Run once after all items are in place, so a formula early in the batch can use a cell
    // written later in it.
    recalculate(changed);
    return {};
}

// Gives the text to show for editing. A text cell with the quote prefix gets its apostrophe back,
// so 123 stored as text reads '123 and does not turn into a number when entered again. A bad sheet
// index or an absent cell gives an empty string.
std::string Workbook::input(std::size_t sheet, CellRef ref) const {
    if (sheet >= sheets.size())
        return {};
    const Cell* cell = sheets[sheet].cell(ref);
    if (!cell)
        return {};
    if (!cell->formula && cell->value.is(CellValue::Kind::Text) && format_at(sheet, ref).quote_prefix)
        return "'" + cell->value.as_text();
    return cell->input();
}

Result<void> Workbook::set_input(std::size_t sheet, CellRef ref, std::string_view text) {
    return write_inputs(sheet, {{ref, std::string(text)}}, false);
}

Result<void> Workbook::set_inputs(std::size_t sheet, const std::vector<std::pair<CellRef, std::string>>& items) {
    return write_inputs(sheet, items, false);
}

// Stores the text without interpreting it: "=A1" stays those three characters. Text that is empty
// after sanitizing clears the cell, which is allowed under a merged area too.
Result<void> Workbook::set_text(std::size_t sheet, CellRef ref, std::string_view text) {
    TRY(ensure_editable(sheet, {ref}));
    std::string clean = TRY(storable_text(text));
    if (!clean.empty())
        TRY(ensure_visible(sheet, ref));
    Sheet& target = sheets[sheet];
    target.detach_shared(ref);
    target.set_cell(ref, clean.empty() ? CellValue() : CellValue::text(std::move(clean)), std::nullopt);
    recalculate({{sheet, ref}});
    return {};
}

// Builds a new cell that inherits only the number format and style of the old one, then updates
// the sheet's side tables to match.
void Sheet::set_cell(CellRef ref, CellValue value, std::optional<std::string> formula) {
    Cell cell;
    if (const Cell* stored = this->cell(ref)) {
        cell.number_format = stored->number_format;
        cell.style = stored->style;
    }
    // Has to read the formula before it is moved into the cell below.
    if (formula)
        formula_text[ref] = formula::storage_text(*formula);
    else
        formula_text.erase(ref);
    stale_cells.erase(ref);
    cell.formula = std::move(formula);
    cell.value = std::move(value);
    // A blank cell is still stored when it has a style, so clearing content does not lose
    // formatting; without one the entry is removed.
    if (cell.style || !cell.is_blank())
        cells.insert_or_assign(ref, std::move(cell));
    else
        cells.erase(ref);
    // Recorded even when the cell was just erased, since removal is a change too.
    edits.insert_or_assign(ref, Edit::Content);
}

// Dissolves the whole group and not just this cell's membership, and marks each member as edited.
// A cell outside any group is left untouched.
void Sheet::detach_shared(CellRef ref) {
    auto member = shared_member.find(ref);
    if (member == shared_member.end())
        return;
    auto group = shared_groups.find(member->second);
    // The membership entry points at a group that no longer exists, so only this cell needs
    // tidying.
    if (group == shared_groups.end()) {
        shared_member.erase(member);
        edits.insert_or_assign(ref, Edit::Content);
        return;
    }
    // Moved out first, because erasing the group destroys its list.
    const std::vector<CellRef> members = std::move(group->second);
    shared_groups.erase(group);
    for (const CellRef& m : members) {
        shared_member.erase(m);
        edits.insert_or_assign(m, Edit::Content);
    }
    // Covers the case where the group's list did not contain ref itself.
    shared_member.erase(ref);
    edits.insert_or_assign(ref, Edit::Content);
}

// Gives a cell's style, value and formula, with the formula's references moved by the given rows
// and columns. The formula is left out for array cells and when the shift fails, and the value
// then stands alone.
Content Workbook::content(std::size_t sheet, CellRef ref, std::int64_t rows, std::int64_t columns) const {
    if (sheet >= sheets.size())
        return {};
    const Sheet& source = sheets[sheet];
    const Cell* cell = source.cell(ref);
    if (!cell)
        return {};
    Content content{std::nullopt, cell->style, cell->value};
    if (!cell->formula || source.array_cells.contains(ref))
        return content;
    auto stored = source.formula_text.find(ref);
    // Prefers the stored text and derives it from the display form only when there is none; shift
    // works on storage text, and the result is turned back for display.
    const std::string text = stored != source.formula_text.end() ? stored->second : formula::storage_text(*cell->formula);
    if (auto moved = formula::shift(text, rows, columns))
        content.formula = formula::display_text(*moved);
    return content;
}

} // namespace core::workbook

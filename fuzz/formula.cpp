// Formula text: the tokenizer, the parser, the rewrites (shift, row and
// column restructuring, display and storage forms) and evaluation with a
// recalculation over a small workbook. The first byte picks the shift; the
// rest is the formula. Tokens lie in order inside the text, a formula that
// parses still parses after each rewrite, and the storage form survives a
// trip through the display form.
#include "core/workbook/eval/eval.hpp"
#include "core/workbook/formula/formula.hpp"
#include "fuzz/fuzz_input.hpp"

#include <algorithm>
#include <cctype>

namespace {

namespace wb = core::workbook;
namespace formula = core::workbook::formula;

std::string upper_ascii(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// A rewrite of a formula that parsed must parse too, as long as it stays
// within the length bound (a reference can grow to "#REF!" or "XFD1048576").
void require_parses(const std::optional<std::string>& rewritten, const char* what) {
    fuzz::require(rewritten.has_value(), what, "gave none");
    if (rewritten->size() <= formula::max_formula_length)
        fuzz::require(formula::parse(*rewritten).has_value(), what, *rewritten);
}

wb::Cell constant(wb::CellValue value) {
    wb::Cell cell;
    cell.value = std::move(value);
    return cell;
}

wb::Cell calculated(std::string text) {
    wb::Cell cell;
    cell.formula = std::move(text);
    return cell;
}

// Constants of each kind, the formula in C1 and cells that depend on it, on
// two sheets whose names need case folding.
std::vector<wb::Sheet> workbook(std::string_view text) {
    const wb::Origin origin{wb::Origin::Existing{0, "xl/worksheets/sheet1.xml", ""}};
    auto first = wb::Sheet::empty("Sheet1", origin);
    auto put = [](wb::Sheet& sheet, std::string_view a1, wb::Cell cell) { sheet.cells[*wb::CellRef::parse(a1)] = std::move(cell); };
    put(first, "A1", constant(wb::CellValue::number(3)));
    put(first, "A2", constant(wb::CellValue::text("abc")));
    put(first, "A3", constant(wb::CellValue::text(" 5 ")));
    put(first, "B1", constant(wb::CellValue::boolean(true)));
    put(first, "B2", constant(wb::CellValue::error("#N/A")));
    put(first, "B3", constant(wb::CellValue()));
    put(first, "C1", calculated(std::string(text)));
    put(first, "D1", calculated("C1+1"));
    put(first, "E1", calculated("SUM(C1:D1,Жами!A1)"));
    auto second = wb::Sheet::empty("Жами", origin);
    put(second, "A1", constant(wb::CellValue::number(7)));
    put(second, "A2", calculated("Sheet1!C1&\"\""));
    return {std::move(first), std::move(second)};
}

// The cache gives what parse gives, for a text where it stands and moved.
void require_cached(formula::ParseCache& cache, std::string_view text, wb::CellRef at) {
    const auto cached = cache.parse(text, at);
    const auto parsed = formula::parse(text);
    fuzz::require(cached.has_value() == parsed.has_value() && (!parsed || *cached == *parsed),
                  "the parse cache gives the parse", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0];
    const auto text = fuzz::text(data + 1, size - 1);

    if (const auto tokens = formula::tokenize(text)) {
        std::size_t last_end = 0;
        for (const auto& token : *tokens) {
            fuzz::require(token.start >= last_end && token.start <= token.end && token.end <= text.size(),
                          "tokens lie in order inside the text");
            last_end = token.end;
        }
    }
    (void)formula::targets(text, (pick & 1) != 0, "жами");
    const auto storage = formula::storage_text(text);
    const auto display = formula::display_text(text);

    const std::int64_t offset = static_cast<std::int8_t>(pick);
    formula::ParseCache cache;
    const wb::CellRef at{200, 200};
    require_cached(cache, text, at);
    if (const auto moved = formula::shift(text, offset, -offset / 2)) {
        require_cached(cache, *moved, {std::uint32_t(200 + offset), std::uint32_t(200 - offset / 2)});
        require_cached(cache, text, at);
    }
    require_cached(cache, text, {7, 3});

    const auto expr = formula::parse(text);
    if (!expr)
        return 0;
    fuzz::require(upper_ascii(formula::storage_text(display)) == upper_ascii(storage),
                  "the display form keeps what the storage form restores", display);
    std::vector<formula::Reference> references;
    formula::references(*expr, references);

    require_parses(formula::shift(text, offset, -offset / 2), "shift");
    const wb::structure::Shift shift{.at = static_cast<std::uint32_t>(pick >> 2), .count = (pick & 3) + 1u,
                                     .columns = (pick & 0x40) != 0, .remove = (pick & 0x80) != 0};
    require_parses(formula::restructure(text, true, "Sheet1", shift), "restructure");
    require_parses(formula::restructure(text, false, "жами", shift), "restructure of another sheet");

    auto sheets = workbook(text);
    core::workbook::eval::Context context(sheets, 0);
    (void)context.value(*expr);
    (void)core::workbook::eval::recalc(sheets, {wb::Position{0, *wb::CellRef::parse("C1")}});
    return 0;
}

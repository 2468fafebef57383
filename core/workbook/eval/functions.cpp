/*
 * Implements the built-in functions and the table of names and argument counts that admits them.
 * Context::call checks a call against that table and then enters call_builtin, which picks the
 * function by name; arguments arrive as unevaluated trees, so each function decides what to
 * evaluate and when. Functions over lists of values share each_argument, which tells range cells
 * from direct arguments because the two are converted differently. COUNTIF, SUMIF and VLOOKUP work
 * on areas and leave the comparing to Criterion and Operand. Errors come back as values, and apart
 * from the counting functions the first one met usually ends the work.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/workbook/eval/criteria.hpp"
#include "core/workbook/eval/internal.hpp"
#include "core/workbook/numfmt.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::eval {
namespace {

using formula::Expr;
using Args = std::vector<Expr>;

struct Row {
    std::string_view name;
    Arity arity;
};

// The minimums guarantee that the args[0], args[1] and args[2] used below exist. A new row also
// needs a branch in call_builtin, since a name without one falls through to text_with and is
// trimmed.
constexpr std::array functions{
    Row{"SUM", {1, 255}},    Row{"AVERAGE", {1, 255}}, Row{"MIN", {1, 255}},     Row{"MAX", {1, 255}},
    Row{"COUNT", {1, 255}},  Row{"COUNTA", {1, 255}},  Row{"IF", {2, 3}},        Row{"ROUND", {2, 2}},
    Row{"ABS", {1, 1}},      Row{"CONCAT", {1, 255}},  Row{"CONCATENATE", {1, 255}}, Row{"COUNTIF", {2, 2}},
    Row{"SUMIF", {2, 3}},    Row{"VLOOKUP", {3, 4}},   Row{"TODAY", {0, 0}},     Row{"LEN", {1, 1}},
    Row{"TRIM", {1, 1}},     Row{"UPPER", {1, 1}},     Row{"LOWER", {1, 1}},
};

// The pointer refers into the given variant, so it is good only while that variant lives.
template <typename T>
const CellValue* failure(const std::variant<T, CellValue>& result) {
    return std::get_if<CellValue>(&result);
}

// Visits every argument: a Reference as the stored cells of its area (or the
// single value "#REF!" for a missing sheet), any other one as its value.
// `visit(value, from_range, omitted)` returns false to stop.
template <typename Visit>
void each_argument(Context& context, const Args& args, Visit&& visit) {
    for (const Expr& arg : args) {
        if (arg.type == Expr::Type::Reference) {
            auto area = context.area_arg(arg);
            if (const auto* missing = std::get_if<CellValue>(&area)) {
                if (!visit(*missing, false, false))
                    return;
                continue;
            }
            // entries stops on false but does not report that it did, so the flag carries the stop
            // out to the argument loop.
            bool go_on = true;
            context.entries(std::get<Area>(area), [&](CellRef, const CellValue& value) {
                go_on = visit(value, true, false);
                return go_on;
            });
            if (!go_on)
                return;
        } else if (!visit(context.value(arg), false, arg.type == Expr::Type::Empty)) {
            return;
        }
    }
}

// Hands each number of the arguments to `take`, in order; the first error
// value stops it and is returned.
template <typename Take>
std::optional<CellValue> numbers(Context& context, const Args& args, Take&& take) {
    std::optional<CellValue> failed;
    each_argument(context, args, [&](const CellValue& value, bool from_range, bool) {
        if (value.is_error()) {
            failed = value;
            return false;
        }
        // Inside a range, anything but a number or an error is skipped. A direct argument must
        // convert, and if it can't, its error is the result.
        if (from_range) {
            if (value.is(CellValue::Kind::Number))
                take(value.as_number());
            return true;
        }
        auto number = to_number(value);
        if (const auto* bad = failure(number)) {
            failed = *bad;
            return false;
        }
        take(std::get<double>(number));
        return true;
    });
    return failed;
}

CellValue aggregate(Context& context, std::string_view name, const Args& args) {
    // Summed in argument order; MIN and MAX keep the first of equal extremes.
    const bool min = name == "MIN";
    const bool extreme = min || name == "MAX";
    // The count separates "no numbers" from a true 0: MIN and MAX then give 0, while AVERAGE gives
    // #DIV/0! instead of dividing by zero.
    std::size_t count = 0;
    double sum = 0;
    double best = 0;
    if (auto failed = numbers(context, args, [&](double x) {
            // The first number is taken whatever its value, so the initial 0 in best never
            // competes: MAX of -5 and -3 is -3. The strict comparisons keep the earlier of two
            // equal values.
            if (count++ == 0 || (min ? x < best : best < x))
                best = x;
            sum += x;
        }))
        return *failed;
    if (extreme)
        return CellValue::number(count == 0 ? 0 : best);
    if (name == "AVERAGE")
        return count == 0 ? error("#DIV/0!") : checked(sum / static_cast<double>(count));
    return checked(sum);
}

// Errors do not stop the counting. COUNTA takes range cells that are not empty and direct
// arguments that are not omitted, errors included. COUNT takes only numbers from a range, but any
// direct argument that converts to one. Each test adds 0 or 1 to n.
CellValue count(Context& context, const Args& args, bool counta) {
    double n = 0;
    each_argument(context, args, [&](const CellValue& value, bool from_range, bool omitted) {
        if (counta)
            n += from_range ? !value.is_empty() : !omitted;
        else if (from_range)
            n += value.is(CellValue::Kind::Number);
        else
            n += !value.is_error() && !failure(to_number(value));
        return true;
    });
    return CellValue::number(n);
}

CellValue concat(Context& context, const Args& args) {
    std::string out;
    std::optional<CellValue> failed;
    each_argument(context, args, [&](const CellValue& value, bool, bool) {
        auto text = to_text(value);
        if (const auto* bad = failure(text)) {
            failed = *bad;
            return false;
        }
        out += std::get<std::string>(text);
        return true;
    });
    return failed ? *failed : CellValue::text(std::move(out));
}

// Only the chosen branch is evaluated, so an error or a stale cell in the other one has no effect.
// A branch left blank, as in IF(A1,,5), gives 0; a third argument that is not there at all gives
// FALSE.
CellValue if_function(Context& context, const Args& args) {
    auto condition = to_bool(context.value(args[0]));
    if (const auto* bad = failure(condition))
        return *bad;
    if (std::get<bool>(condition))
        return args[1].type == Expr::Type::Empty ? CellValue::number(0) : context.value(args[1]);
    if (args.size() < 3)
        return CellValue::boolean(false);
    return args[2].type == Expr::Type::Empty ? CellValue::number(0) : context.value(args[2]);
}

CellValue round_function(Context& context, const Args& args) {
    // Both arguments are evaluated before either is checked; if both fail, the number's error is
    // returned.
    auto number = to_number(context.value(args[0]));
    auto digits = to_number(context.value(args[1]));
    if (const auto* bad = failure(number))
        return *bad;
    if (const auto* bad = failure(digits))
        return *bad;
    // Digits are cut toward zero: 2.9 becomes 2 and -1.5 becomes -1. The NaN test and the clamp
    // must stay ahead of the cast, because converting a NaN or an out-of-range double to an
    // integer is undefined behavior.
    double count = std::trunc(std::get<double>(digits));
    if (std::isnan(count))
        count = 0;
    count = std::clamp(count, double(std::numeric_limits<std::int32_t>::min()), double(std::numeric_limits<std::int32_t>::max()));
    return checked(numfmt::round_half_away(std::get<double>(number), static_cast<std::int32_t>(count)));
}

CellValue text_with(Context& context, std::string_view name, const Expr& arg) {
    auto converted = to_text(context.value(arg));
    if (const auto* bad = failure(converted))
        return *bad;
    const std::string& text = std::get<std::string>(converted);
    // LEN counts code points through unicode::count, not bytes.
    if (name == "LEN")
        return CellValue::number(static_cast<double>(unicode::count(text)));
    if (name == "UPPER")
        return CellValue::text(unicode::upper(text));
    if (name == "LOWER")
        return CellValue::text(unicode::lower(text));
    // TRIM is what remains. Words are cut at spaces and joined by one space, so "  a  b " becomes
    // "a b": runs of spaces give empty pieces, which are skipped. Tabs and other white space are
    // kept.
    std::string out;
    for (std::size_t start = 0; start <= text.size();) {
        const auto space = text.find(' ', start);
        const std::size_t end = space == std::string::npos ? text.size() : space;
        if (end > start) {
            if (!out.empty())
                out += ' ';
            out.append(text, start, end - start);
        }
        // Steps past the space. After the last piece end is text.size(), so start goes one beyond
        // it and the loop ends.
        start = end + 1;
    }
    return CellValue::text(std::move(out));
}

CellValue count_if(Context& context, const Args& args) {
    auto area = context.area_arg(args[0]);
    if (const auto* bad = std::get_if<CellValue>(&area))
        return *bad;
    auto criterion = Criterion::of(context.value(args[1]));
    if (const auto* bad = std::get_if<CellValue>(&criterion))
        return *bad;
    const Criterion& rule = std::get<Criterion>(criterion);
    const Area& range = std::get<Area>(area);
    // Only stored cells are visited, so their number is needed to work out how many cells of the
    // area are not stored.
    std::uint64_t visited = 0, matched = 0;
    context.entries(range, [&](CellRef, const CellValue& value) {
        ++visited;
        matched += rule.matches(value);
        return true;
    });
    // Cells that are not stored all read as empty, so one test decides for them together. With 3
    // stored cells in A1:A10, a criterion that accepts empty cells adds 7. This keeps whole-column
    // ranges cheap.
    if (rule.matches(CellValue()))
        matched += range.range.area() - visited;
    return CellValue::number(static_cast<double>(matched));
}

CellValue sum_if(Context& context, const Args& args) {
    auto criteria_area = context.area_arg(args[0]);
    if (const auto* bad = std::get_if<CellValue>(&criteria_area))
        return *bad;
    auto criterion = Criterion::of(context.value(args[1]));
    if (const auto* bad = std::get_if<CellValue>(&criterion))
        return *bad;
    const Area criteria = std::get<Area>(criteria_area);
    Area sums = criteria;
    if (args.size() == 3) {
        auto sum_area = context.area_arg(args[2]);
        if (const auto* bad = std::get_if<CellValue>(&sum_area))
            return *bad;
        // Only the top left corner of the third argument counts; the size comes from the criteria
        // area. With criteria in A1:A10 and sums given as C5, the area summed is C5:C14, cut off
        // at the last row and column of the sheet.
        const CellRef corner = std::get<Area>(sum_area).range.start;
        const CellRange& size = criteria.range;
        sums = Area{std::get<Area>(sum_area).sheet,
                    {corner,
                     {std::min<std::uint32_t>(corner.row + (size.end.row - size.start.row), last_row),
                      std::min<std::uint32_t>(corner.column + (size.end.column - size.start.column), last_column)}}};
    }
    const Criterion& rule = std::get<Criterion>(criterion);
    double total = 0;
    std::optional<CellValue> failed;
    // Walks the area to be summed and not the criteria, since a cell that is not stored there adds
    // nothing.
    context.entries(sums, [&](CellRef ref, const CellValue& value) {
        // Maps the cell back to its partner at the same offset. With criteria from A1 and sums
        // from C5, C7 is two rows down and is judged by A3. Reading through context.cell also
        // notes a stale key.
        const CellValue key = context.cell(criteria.sheet, criteria.range.start.row + (ref.row - sums.range.start.row),
                                           criteria.range.start.column + (ref.column - sums.range.start.column));
        if (!rule.matches(key))
            return true;
        // Reached only when the key matches, so errors beside other keys do not spoil the sum.
        if (value.is_error()) {
            failed = value;
            return false;
        }
        if (value.is(CellValue::Kind::Number))
            total += value.as_number();
        return true;
    });
    return failed ? *failed : checked(total);
}

CellValue vlookup(Context& context, const Args& args) {
    const CellValue lookup = context.value(args[0]);
    if (lookup.is_error())
        return lookup;
    auto table_area = context.area_arg(args[1]);
    if (const auto* bad = std::get_if<CellValue>(&table_area))
        return *bad;
    auto index_value = to_number(context.value(args[2]));
    if (const auto* bad = failure(index_value))
        return *bad;
    // Without a fourth argument the search is approximate, which relies on an ascending first
    // column.
    bool approximate = true;
    if (args.size() == 4) {
        auto flag = to_bool(context.value(args[3]));
        if (const auto* bad = failure(flag))
            return *bad;
        approximate = std::get<bool>(flag);
    }
    const Area table = std::get<Area>(table_area);
    const double index = std::trunc(std::get<double>(index_value));
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(index >= 1))
        return error("#VALUE!");
    // The width is worked out in doubles, and the cast further down is reached only by an index
    // within it. For B2:D9 the width is 3, so 3 reads column D and 4 gives #REF!.
    if (index > double(table.range.end.column) - table.range.start.column + 1)
        return error("#REF!");
    const auto operand = Operand::literal(lookup);
    if (!operand)
        return error("#N/A");
    const Area first_column{table.sheet, {table.range.start, {table.range.end.row, table.range.start.column}}};
    std::optional<std::uint32_t> row;
    context.entries(first_column, [&](CellRef ref, const CellValue& value) {
        if (!approximate) {
            // Exact search takes the first match from the top. Text goes through same, so * and ?
            // in the lookup value act as wildcards.
            if (operand->same(value)) {
                row = ref.row;
                return false;
            }
            return true;
        }
        // Keeps the last row whose key is not above the lookup value and stops at the first one
        // that is: with keys 10, 20, 30 and a lookup of 25, the row of 20 is used. Keys of another
        // kind, such as a text heading over numbers, are passed over.
        const auto order = operand->order(value);
        if (!order)
            return true;
        if (*order > 0)
            return false;
        row = ref.row;
        return true;
    });
    if (!row)
        return error("#N/A");
    // The index counts from 1 at the table's first column, hence the -1.
    return context.cell(table.sheet, *row, table.range.start.column + static_cast<std::uint32_t>(index) - 1);
}

} // namespace

// The match is exact and case-sensitive. No result means the function is unknown, which evaluable
// and Context::call both rely on.
std::optional<Arity> arity(std::string_view name) {
    for (const Row& row : functions)
        if (row.name == name)
            return row.arity;
    return std::nullopt;
}

// Checks the calls at any depth. An unknown function passes unless it has 256 or more arguments,
// as there are no limits to hold it to.
bool arity_ok(const Expr& expr) {
    bool ok = true;
    formula::walk(expr, [&](const Expr& node) {
        if (node.type != Expr::Type::Call)
            return;
        if (node.children.size() >= 256)
            ok = false;
        if (auto bounds = arity(node.text))
            ok = ok && node.children.size() >= bounds->minimum && node.children.size() <= bounds->maximum;
    });
    return ok;
}

// Tells whether the tree is free of names and unknown functions. Argument counts are left to
// arity_ok.
bool evaluable(const Expr& expr) {
    bool ok = true;
    formula::walk(expr, [&](const Expr& node) {
        if (node.type == Expr::Type::Name || (node.type == Expr::Type::Call && !arity(node.text)))
            ok = false;
    });
    return ok;
}

// Expects a name and an argument count that arity has already accepted, as nothing is checked
// again here.
CellValue call_builtin(Context& context, std::string_view name, const Args& args) {
    if (name == "SUM" || name == "AVERAGE" || name == "MIN" || name == "MAX")
        return aggregate(context, name, args);
    if (name == "COUNT" || name == "COUNTA")
        return count(context, args, name == "COUNTA");
    if (name == "CONCAT" || name == "CONCATENATE")
        return concat(context, args);
    if (name == "IF")
        return if_function(context, args);
    if (name == "ROUND")
        return round_function(context, args);
    if (name == "ABS") {
        auto number = to_number(context.value(args[0]));
        if (const auto* bad = failure(number))
            return *bad;
        return CellValue::number(std::fabs(std::get<double>(number)));
    }
    if (name == "COUNTIF")
        return count_if(context, args);
    if (name == "SUMIF")
        return sum_if(context, args);
    if (name == "VLOOKUP")
        return vlookup(context, args);
    // The serial is counted in the 1900 date system, so a sheet using 1904 dates needs the days
    // between the two starting points taken off.
    if (name == "TODAY")
        return CellValue::number(numfmt::today_serial() - (context.date1904() ? numfmt::days_1900_to_1904 : 0));
    // The names left over are LEN, TRIM, UPPER and LOWER, each with exactly one argument.
    return text_with(context, name, args[0]);
}

} // namespace core::workbook::eval

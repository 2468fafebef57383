/*
 * Stresses the formula code with generated input: random token soup through the tokenizer and
 * parser, nesting far past the depth limit and right at it on a small stack, and random formulas
 * whose value has to survive a restructure. The last test evaluates a formula, rewrites its text
 * for a shift, moves the grid by the same shift and evaluates again. Grid, formula and shift come
 * from one generator, so adding or reordering a draw changes the cases that follow. Seeds are
 * fixed, which lets a given build repeat a failure.
 */
#include <pthread.h>

#include <random>

#include <gtest/gtest.h>

#include "core/workbook/eval/eval.hpp"
#include "tests/core/workbook/sheets_builder.hpp"

namespace core::workbook::formula {
namespace {

using namespace test_support;

TEST(FormulaRobustness, RandomStringsNeverCrashTheTokenizerOrParser) {
    // Pieces are joined without separators, so neighbours fuse: "A" and "1" make a reference, "1"
    // and "e+" the start of an exponent. "\xE2\x80" is the first two bytes of a three-byte UTF-8
    // character, so a string can break off inside one. XFD and 1048576 are the last column and row
    // of a sheet.
    static constexpr std::string_view pieces[] = {
        "(", ")", ",", "+", "-", "*", "/", "^", "&", "=", "<", ">", "%", "\"", "'", "!", ":", "$", "#", ".",
        "A", "B1", "1", "2.5", "E", "e+", "SUM", "IF", "_xlfn.", "#N/A", "#REF!", "TRUE", " ", "ж", "\xE2\x80",
        "XFD", "1048576", ";", "{", "[", "\\", "_", "\t", "Sheet1", "''"};
    std::mt19937 random(424242);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::uniform_int_distribution<int> length(0, 24);
    std::size_t parsed = 0;
    for (int i = 0; i < 1000000; ++i) {
        std::string text;
        for (int k = length(random); k > 0; --k)
            text += pieces[piece(random)];
        if (auto tokens = tokenize(text)) {
            // An end offset equal to the size is valid, since the last token may reach the end of
            // the text. This check has to come before the tokens are moved into the parser.
            for (const Token& token : *tokens)
                ASSERT_LE(token.end, text.size());
            Parser parser(std::move(*tokens));
            parsed += parser.comparison().has_value();
        }
    }
    // Without this the loop could pass by having refused all million strings, which would leave
    // the accepting paths untested.
    EXPECT_GT(parsed, 0u);
}

// Runs `body` on a thread with a 1 MB stack, the size the target platform
// gives its threads.
template <typename Body>
void on_small_stack(Body body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 1 << 20);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and reaches
    // the body through the void pointer. `body` lives in this frame, and the join below keeps it
    // alive until the thread is done.
    auto call = [](void* argument) -> void* {
        (*static_cast<Body*>(argument))();
        return nullptr;
    };
    // A failed assertion returns from this helper alone. The calling test goes on with its initial
    // values, false or Empty, and fails on those.
    ASSERT_EQ(pthread_create(&thread, &attributes, call, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(FormulaRobustness, DeepNestingIsRefusedOnASmallStack) {
    bool refused_text = false, refused_tokens = false, refused_signs = false;
    on_small_stack([&] {
        const std::string opens(100000, '(');
        refused_text = !parse(opens);
        // Hands the tokens to the parser directly, so the limit must hold in comparison() itself
        // and not just in parse().
        Parser parser(*tokenize(opens));
        refused_tokens = !parser.comparison();
        // Signs nest without a parenthesis. The closing 1 completes the expression, which leaves
        // depth as the reason to refuse it.
        Parser signs(*tokenize(std::string(100000, '-') + "1"));
        refused_signs = !signs.comparison();
    });
    EXPECT_TRUE(refused_text);
    EXPECT_TRUE(refused_tokens);
    EXPECT_TRUE(refused_signs);
}

TEST(FormulaRobustness, DeepestAcceptedFormulaEvaluatesOnASmallStack) {
    CellValue value;
    on_small_stack([&] {
        std::string text;
        // Each call argument is one level and the sign one more.
        for (std::size_t i = 2; i < max_depth; ++i)
            text += "ABS(";
        text += "-1";
        // The loop ran max_depth - 2 times, so as many parentheses close it: a limit of 5 would
        // give ABS(ABS(ABS(-1))).
        text += std::string(max_depth - 2, ')');
        std::vector<Sheet> sheets{sheet("S", {})};
        value = evaluate(text, sheets);
    });
    EXPECT_EQ(value, n(1));
}

// A random grid with data in odd rows and columns, a random formula over it;
// inserting rows or columns anywhere, or deleting an empty even one, must
// leave the restructured formula's value on the moved grid unchanged.
class Metamorphic {
public:
    explicit Metamorphic(unsigned seed) : m_random(seed) {}

    void run_once() {
        std::map<CellRef, double> grid;
        // Indexes are 0-based: even ones are rows 1 to 23 and columns A, C, E and G in the formula
        // text.
        for (std::uint32_t row = 0; row < 24; row += 2)
            for (std::uint32_t column = 0; column < 8; column += 2)
                grid[{row, column}] = static_cast<double>(pick(0, 99));
        const std::string text = random_formula();
        const structure::Shift shift = random_shift();
        const CellValue before = value_of(text, grid);
        const auto rewritten = restructure(text, true, "Data", shift);
        ASSERT_TRUE(rewritten) << text;
        const CellValue after = value_of(*rewritten, moved(grid, shift));
        ASSERT_EQ(before, after) << text << " -> " << *rewritten << " at " << shift.at << " count " << shift.count
                                 << (shift.columns ? " columns" : " rows") << (shift.remove ? " deleted" : " inserted");
    }

private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

    std::string cell_text(bool qualified = true) {
        // Draws from the same even indexes as the grid, so a reference names a cell with data. Row
        // index 4 and column index 2 give C5, with a $ before either part one time in four.
        const std::uint32_t row = static_cast<std::uint32_t>(pick(0, 11) * 2);
        const std::uint32_t column = static_cast<std::uint32_t>(pick(0, 3) * 2);
        std::string text = (pick(0, 3) == 0 ? "$" : "") + CellRef::column_name(column) + (pick(0, 3) == 0 ? "$" : "") +
                           std::to_string(row + 1);
        // The prefix differs in case from the sheet name "Data", so lookup and rewriting must
        // ignore case. The second corner of a range passes false, because a sheet name belongs
        // before the first corner only.
        return qualified && pick(0, 4) == 0 ? (pick(0, 1) ? "data!" : "DATA!") + text : text;
    }

    std::string term() {
        // Corners are drawn independently, so a range may come out reversed, such as SUM(E9:A3).
        switch (pick(0, 4)) {
        case 0: return std::to_string(pick(1, 9));
        case 1: return "SUM(" + cell_text() + ":" + cell_text(false) + ")";
        case 2: return "COUNTIF(" + cell_text() + ":" + cell_text(false) + ",\">50\")";
        // Without a sum range: a separate one pairs cells by offset, which an
        // insertion inside only one of the two ranges rightly changes.
        case 3: return "SUMIF(" + cell_text() + ":" + cell_text(false) + ",\"<30\")";
        default: return cell_text();
        }
    }

    std::string random_formula() {
        // With whole numbers and these operators results stay exact: the largest sum is 48 * 99 =
        // 4752, and a product of four such terms is still below 2^53. Before and after can
        // therefore be compared for equality.
        static constexpr std::string_view ops[] = {"+", "-", "*"};
        std::string text = term();
        for (int k = pick(0, 3); k > 0; --k)
            text += std::string(ops[pick(0, 2)]) + term();
        return text;
    }

    structure::Shift random_shift() {
        structure::Shift shift;
        shift.columns = pick(0, 1) == 1;
        shift.remove = pick(0, 1) == 1;
        const int size = shift.columns ? 8 : 24;
        if (shift.remove) {
            // An odd index holds no data and is named by no reference, so the deletion cannot
            // yield #REF!. For rows the values are 1, 3 and so on up to 23.
            shift.at = static_cast<std::uint32_t>(pick(0, size / 2 - 1) * 2 + 1);
            shift.count = 1;
        } else {
            // The upper bound is included, so an insertion may also fall behind the last data cell
            // and move nothing.
            shift.at = static_cast<std::uint32_t>(pick(0, size));
            shift.count = static_cast<std::uint32_t>(pick(1, 5));
        }
        return shift;
    }

    static std::map<CellRef, double> moved(const std::map<CellRef, double>& grid, const structure::Shift& shift) {
        std::map<CellRef, double> out;
        for (const auto& [at, value] : grid) {
            CellRef ref = at;
            std::uint32_t& index = shift.columns ? ref.column : ref.row;
            // Inserting 3 at index 2 takes row 2 to 5 and leaves row 0. Deleting index 3 takes row
            // 4 to 3, which is free because odd rows are empty, so no two cells land on one key.
            if (index >= shift.at)
                index = shift.remove ? index - shift.count : index + shift.count;
            out[ref] = value;
        }
        return out;
    }

    static CellValue value_of(const std::string& text, const std::map<CellRef, double>& grid) {
        // The sheet is named "Data" and stands first, so plain references and those with a data!
        // prefix read the same cells.
        Sheet data = Sheet::empty("Data", {});
        for (auto [ref, value] : grid)
            data.cells[ref].value = CellValue::number(value);
        std::vector<Sheet> sheets{std::move(data)};
        return evaluate(text, sheets);
    }

    std::mt19937 m_random;
};

TEST(FormulaRobustness, RestructuredFormulasKeepTheirValueOnTheMovedGrid) {
    Metamorphic test(20261227);
    // Assertions inside run_once() return from that method alone. The wrapper ends the loop as
    // well, so the first broken case is the one reported.
    for (int i = 0; i < 3000; ++i)
        ASSERT_NO_FATAL_FAILURE(test.run_once());
}

} // namespace
} // namespace core::workbook::formula

// LibreOffice Calc as an independent oracle: the cases are written into an
// XLSX without cached values, converted with always-recalculate on load, and
// the typed values read back are compared with this engine's.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/workbook/eval/eval.hpp"
#include "tests/core/workbook/oracle/calc.hpp"
#include "tests/core/workbook/oracle/cases.hpp"
#include "tests/core/workbook/sheets_builder.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace core::workbook {
namespace {

namespace fs = std::filesystem;
using oracle::Case;
using oracle::python;
using oracle::quoted;
using oracle::write;

// Each input arrives as column, kind and value. data_type is set after value because openpyxl
// works out a type of its own on assignment, and a text could otherwise end up as a formula or an
// error. openpyxl stores formulas without results, so whatever is read back later was calculated
// by Calc.
constexpr const char* make_script = R"(import json, sys, openpyxl
cases = json.load(open(sys.argv[1]))
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Cases"
for case in cases:
    r = case["row"]
    for column, kind, value in case["inputs"]:
        cell = sheet[f"{column}{r}"]
        if kind == "n": cell.value = float(value)
        elif kind == "b": cell.value = bool(value)
        elif kind == "e":
            cell.value = value
            cell.data_type = "e"
        else:
            cell.value = value
            cell.data_type = "s"
    sheet[f"A{r}"] = "=" + case["formula"]
book.save(sys.argv[2])
)";

// data_only makes openpyxl return the stored results and not the formulas. The type goes along
// with the value, since the comparison is strict about kinds. Row numbers become strings because
// JSON keys must be.
constexpr const char* read_script = R"(import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=True)
sheet = book["Cases"]
out = {}
for row in sheet.iter_rows(min_col=1, max_col=1):
    cell = row[0]
    out[str(cell.row)] = [cell.data_type, cell.value]
json.dump(out, open(sys.argv[2], "w"))
)";

// Searching from the start each time still ends, as the digits put in can never form another
// "{r}".
std::string row_text(const Case& c, std::size_t row) {
    std::string text = c.formula;
    for (auto at = text.find("{r}"); at != std::string::npos; at = text.find("{r}"))
        text.replace(at, 3, std::to_string(row));
    return text;
}

// Rows are counted from 1 as in the workbook. formula::storage_text is applied for the file,
// whereas our_sheets passes the same row text through formula::display_text for the engine.
nlohmann::json spec_of(const std::vector<Case>& cases) {
    nlohmann::json spec = nlohmann::json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        nlohmann::json inputs = nlohmann::json::array();
        for (const auto& [column, value] : cases[i].inputs) {
            switch (value.kind()) {
            // The column goes in as a one-character string because a bare char would become a JSON
            // number.
            case CellValue::Kind::Number: inputs.push_back({std::string(1, column), "n", value.as_number()}); break;
            case CellValue::Kind::Bool: inputs.push_back({std::string(1, column), "b", value.as_bool()}); break;
            case CellValue::Kind::Error: inputs.push_back({std::string(1, column), "e", value.as_text()}); break;
            default: inputs.push_back({std::string(1, column), "s", value.as_text()}); break;
            }
        }
        spec.push_back({{"row", i + 1}, {"formula", formula::storage_text(row_text(cases[i], i + 1))}, {"inputs", inputs}});
    }
    return spec;
}

// Builds the same layout in memory, with rows counted from 0: the case in workbook row 1 has
// CellRef row 0, yet its formula text still says row 1.
std::vector<Sheet> our_sheets(const std::vector<Case>& cases) {
    Sheet sheet = Sheet::empty("Cases", {});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto row = static_cast<std::uint32_t>(i);
        for (const auto& [column, value] : cases[i].inputs)
            sheet.cells[CellRef{row, static_cast<std::uint32_t>(column - 'A')}].value = value;
        sheet.cells[CellRef{row, 0}].formula = formula::display_text(row_text(cases[i], i + 1));
    }
    std::vector<Sheet> sheets{std::move(sheet)};
    // Has to come after the inputs and formulas are in place, since the column A values that the
    // test reads are filled in here.
    Workbook::fill_missing_values(sheets);
    return sheets;
}

// Null is checked before the type because openpyxl reports an empty cell as type "n" with no
// value, and reading a double from null would throw.
CellValue theirs(const nlohmann::json& typed) {
    const std::string type = typed[0];
    const auto& value = typed[1];
    if (value.is_null())
        return {};
    if (type == "n")
        return value.is_boolean() ? CellValue::boolean(value.get<bool>()) : CellValue::number(value.get<double>());
    if (type == "b")
        return CellValue::boolean(value.get<bool>());
    if (type == "e")
        return CellValue::error(value.get<std::string>());
    return CellValue::text(value.get<std::string>());
}

// Kinds must match first, so 1 and TRUE disagree. The tolerance is relative with no absolute
// floor: near 1000 it allows 1e-9, but against an exact 0 nothing except 0 passes. That is why
// subtract_noise, about 5.6e-17 against Calc's 0, counts as a difference.
bool agree(const CellValue& ours, const CellValue& other) {
    if (ours.kind() != other.kind())
        return false;
    if (ours.is(CellValue::Kind::Number)) {
        const double a = ours.as_number(), b = other.as_number();
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    }
    return ours == other;
}

// PrintTo is the printing hook that GoogleTest uses, so messages show a value in the same form as
// its own output.
std::string shown(const CellValue& value) {
    std::ostringstream out;
    PrintTo(value, &out);
    return out.str();
}

// Both sides start from one vector of cases: Python writes it to a workbook, Calc converts that,
// Python reads the results back, and each row is then set against the engine's own sheet.
TEST(CalcOracle, RecalculatedValuesMatchBarTheListedDifferences) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-oracle-{}", ::getpid());
    fs::remove_all(dir);
    oracle::prepare_profile(dir);
    fs::create_directories(dir / "out");
    write(dir / "make.py", make_script);
    write(dir / "read.py", read_script);

    const std::vector<Case> cases = oracle::cases();
    write(dir / "cases.json", spec_of(cases).dump());
    int status = -1;
    test_support::shell(python + " " + quoted(dir / "make.py") + " " + quoted(dir / "cases.json") + " " +
                            quoted(dir / "cases.xlsx"),
                        &status);
    ASSERT_EQ(status, 0);
    // Converting XLSX to XLSX is what makes Calc load, recalculate and store results. The output
    // folder is separate because the result has the same file name as the input.
    ASSERT_TRUE(test_support::soffice_convert(dir, dir / "cases.xlsx", "xlsx", "xlsx", dir / "out"));
    test_support::shell(python + " " + quoted(dir / "read.py") + " " + quoted(dir / "out" / "cases.xlsx") + " " +
                            quoted(dir / "values.json"),
                        &status);
    ASSERT_EQ(status, 0);
    const nlohmann::json values = nlohmann::json::parse(std::ifstream(dir / "values.json"));

    const auto sheets = our_sheets(cases);
    const auto differences = oracle::expected_differences();
    std::size_t compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string row = std::to_string(i + 1);
        ASSERT_TRUE(values.contains(row)) << cases[i].id;
        const CellValue other = theirs(values[row]);
        const CellValue& ours = sheets[0].cells.at(CellRef{static_cast<std::uint32_t>(i), 0}).value;
        const bool same = agree(ours, other);
        // The lookup comes before the check, so listed cases neither fail nor count towards the
        // minimum below.
        if (auto listed = differences.find(cases[i].id); listed != differences.end()) {
            if (same)
                std::printf("note: %s now agrees (%s)\n", cases[i].id, listed->second);
            continue;
        }
        ++compared;
        EXPECT_TRUE(same) << cases[i].id << ": " << row_text(cases[i], i + 1) << " ours " << shown(ours) << ", Calc "
                          << shown(other);
    }
    // Keeps the test from passing when the case list shrinks or the list of differences swallows
    // most of it.
    EXPECT_GT(compared, 100u);
    fs::remove_all(dir);
}

} // namespace
} // namespace core::workbook

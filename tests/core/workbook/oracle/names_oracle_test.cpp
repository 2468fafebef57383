// Defined names against LibreOffice Calc: a workbook that openpyxl writes
// with names over cells, ranges and other sheets, for the whole workbook and
// for one sheet, converted to CSV with every formula recalculated, before
// and after this engine edits the cells the names cover.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/workbook/workbook.hpp"
#include "tests/core/workbook/oracle/calc.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"

namespace core::workbook {
namespace {

namespace fs = std::filesystem;
using oracle::python;
using oracle::quoted;

// The raw string needs the "py" delimiter because formulas such as "=SUM(Totals)" contain a
// parenthesis followed by a quote, which would end a plain raw string. localSheetId counts sheets
// in creation order, so Rate is Calc!B1 (0.5) on sheet 0 and Data!C1 (2) on sheet 1: A2 gives 5
// and Data's D1 gives 200. A6 spells the name in lower case and uses a three-cell range where one
// value is wanted, from a row outside that range.
constexpr const char* make_script = R"py(import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
book = openpyxl.Workbook()
calc = book.active
calc.title = "Calc"
data = book.create_sheet("Data")
other = book.create_sheet("My Data")
for r, v in [(2, 10), (3, 20), (4, 33)]:
    data.cell(row=r, column=2, value=v)
data["C1"] = 2
calc["B1"] = 0.5
other["A1"] = 7
for n, text, local in [("Totals", "Data!$B$2:$B$4", None), ("Single", "Data!$B$3", None),
                       ("Quoted", "'My Data'!$A$1", None), ("Alias", "Totals", None),
                       ("Rate", "Calc!$B$1", 0), ("Rate", "Data!$C$1", 1)]:
    book.defined_names.append(DefinedName(n, attr_text=text, localSheetId=local))
calc["A1"] = "=SUM(Totals)"
calc["A2"] = "=Rate*10"
calc["A3"] = "=Single*2"
calc["A4"] = "=Quoted+1"
calc["A5"] = "=SUM(Alias)"
calc["A6"] = "=totals"
calc["A7"] = "=SUM(Totals)+Rate"
data["D1"] = "=Rate*100"
data["D2"] = "=SUM(Totals)/COUNT(Totals)"
book.save(sys.argv[1])
)py";

using Grid = std::vector<std::vector<std::string>>;

// Calc's CSV of every sheet, by sheet name; the fields hold no quotes here.
std::map<std::string, Grid> calc_values(const fs::path& dir, const fs::path& book) {
    // Named after the workbook, so the results of names.xlsx and edited.xlsx never land in the
    // same folder.
    const fs::path out = dir / ("csv-" + book.stem().string());
    fs::create_directories(out);
    // The export has to give one file per sheet, with fields parted by the comma that the loop
    // below splits on. The blanks and parentheses are why the command puts it in single quotes.
    const std::string filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
    test_support::run_shell(fmt::format("{} --convert-to '{}' --outdir {} {} 2>&1", test_support::soffice(dir), filter,
                                        quoted(out), quoted(book)));
    std::map<std::string, Grid> sheets;
    for (const std::string name : {"Calc", "Data", "My Data"}) {
        // If the conversion failed, the file does not open, no line is read and the grid stays
        // empty. expect_same then reports that Calc wrote no rows.
        std::ifstream in(out / (book.stem().string() + "-" + name + ".csv"));
        Grid grid;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::stringstream row(line);
            for (std::string field; std::getline(row, field, ',');)
                fields.push_back(field);
            // getline gives no field after a final comma: "5,0.5," yields two fields though the
            // row has three cells. The empty one is added here to keep the last column in the
            // comparison.
            if (!line.empty() && line.back() == ',')
                fields.emplace_back();
            grid.push_back(std::move(fields));
        }
        sheets[name] = std::move(grid);
    }
    return sheets;
}

// Compares the text each cell shows, over the rows and columns that Calc exported. It returns void
// because the ASSERT macros need that; when one fails it leaves this helper only, and the calling
// test goes on.
void expect_same(const Workbook& book, const std::map<std::string, Grid>& theirs, std::string_view when) {
    std::size_t compared = 0;
    for (const Sheet& sheet : book.sheets) {
        const auto found = theirs.find(sheet.name);
        ASSERT_NE(found, theirs.end()) << sheet.name;
        ASSERT_FALSE(found->second.empty()) << when << ": Calc wrote no rows for " << sheet.name;
        for (std::uint32_t r = 0; r < found->second.size(); ++r)
            for (std::uint32_t c = 0; c < found->second[r].size(); ++c) {
                EXPECT_EQ(sheet.display({r, c}), found->second[r][c])
                    << when << ": " << sheet.name << "!" << CellRef{r, c}.a1();
                ++compared;
            }
    }
    // Guards against passing on almost nothing. The sheets as first written span A1:B7, A1:D4 and
    // A1, which is 14 + 16 + 1 = 31 cells.
    EXPECT_GT(compared, 20u);
}

TEST(CalcOracle, DefinedNamesEvaluateAndRecalculateAsCalcDoes) {
    // The process id keeps runs at the same time apart. A failed ASSERT in the test body returns
    // before the removal at the end, so the folder then stays for a look at its files.
    const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-names-oracle-{}", ::getpid());
    fs::remove_all(dir);
    oracle::prepare_profile(dir);
    oracle::write(dir / "make.py", make_script);
    int status = -1;
    test_support::shell(python + " " + quoted(dir / "make.py") + " " + quoted(dir / "names.xlsx"), &status);
    ASSERT_EQ(status, 0);

    auto book = Workbook::open(dir / "names.xlsx");
    ASSERT_TRUE(book) << book.error().text();
    expect_same(*book, calc_values(dir, dir / "names.xlsx"), "as written");

    // The cells the names cover change: every formula over them follows.
    ASSERT_TRUE(book->set_input(1, *CellRef::parse("B2"), "25"));
    // Only the Rate that belongs to Calc moves. Calc!A7 becomes 78 + 2 = 80, while Data!D1 keeps
    // reading Data!C1 and stays 200.
    ASSERT_TRUE(book->set_input(0, *CellRef::parse("B1"), "2"));
    ASSERT_TRUE(book->set_input(2, *CellRef::parse("A1"), "-1"));
    ASSERT_TRUE(book->set_input(0, *CellRef::parse("A8"), "=SUM(Totals)"));
    // Totals now covers 25, 20 and 33, hence 78. A8 was typed in after loading, so it shows that a
    // new formula can use a name from the file.
    EXPECT_EQ(book->sheets[0].display(*CellRef::parse("A1")), "78");
    EXPECT_EQ(book->sheets[0].display(*CellRef::parse("A8")), "78");
    ASSERT_TRUE(book->save(dir / "edited.xlsx"));
    expect_same(*book, calc_values(dir, dir / "edited.xlsx"), "after the edits");

    // A file with cached values (the one just saved) recalculates them too.
    auto reopened = Workbook::open(dir / "edited.xlsx");
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->set_input(1, *CellRef::parse("B3"), "0"));
    // Totals is now 25 + 0 + 33 = 58. The zero still counts as a number, so Data!D2 divides by 3.
    EXPECT_EQ(reopened->sheets[0].display(*CellRef::parse("A1")), "58");
    EXPECT_EQ(reopened->sheets[1].display(*CellRef::parse("D2")), "19.33333333");
    fs::remove_all(dir);
}

} // namespace
} // namespace core::workbook

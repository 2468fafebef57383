/*
 * Takes an inserted row through a real file. openpyxl writes the workbook, Workbook opens it,
 * shifts and saves it to the same path, and then openpyxl and Calc read it back independently. The
 * steps build on each other and share one temporary directory, so a failure early on makes the
 * later ones meaningless. The machine needs /usr/bin/python3 with openpyxl as well as soffice.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "books.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

using test_support::at;
using test_support::message;

// A workbook written by openpyxl: Data with a merge, a tall row and values,
// Other with formulas into Data, and a sheet holding a table.
constexpr std::string_view maker = R"(
import openpyxl, sys
from openpyxl.worksheet.table import Table
b = openpyxl.Workbook()
d = b.active
d.title = 'Data'
for r in range(1, 5):
    d.cell(r, 1, r * 10)
d.merge_cells('A3:B3')
d.row_dimensions[3].height = 30
d['C1'] = '=SUM(A1:A4)'
o = b.create_sheet('Other')
o['A1'] = '=Data!A3*2'
o['A2'] = '=data!A1'
t = b.create_sheet('T')
t.append(['h1', 'h2'])
t.append([1, 2])
t.add_table(Table(displayName='Tab', ref='A1:B2'))
b.save(sys.argv[1])
)";

// The script sees `file` as sys.argv[1]. The quotes keep paths with spaces in one piece.
std::string python(const std::filesystem::path& script, const std::filesystem::path& file) {
    return test_support::shell("/usr/bin/python3 '" + script.string() + "' '" + file.string() + "'");
}

TEST(ShiftFile, InsertedRowMovesFormulasMergesAndHeights) {
    test_support::TempDir dir;
    const auto script = dir / "make.py";
    {
        // The stream is a temporary that dies at the end of this statement, so the script is
        // flushed and closed before Python opens it.
        std::ofstream(script) << maker;
    }
    const auto path = dir / "book.xlsx";
    // The output is not looked at: if the script fails there is no workbook and the open below
    // reports it.
    python(script, path);
    auto workbook = Workbook::open(path);
    ASSERT_TRUE(workbook) << workbook.error().text();

    // One row at 0-based index 1, so a blank row 2 appears and the old rows 2 to 4 become 3 to 5.
    const structure::Shift insert{1, 1, false, false};
    // Sheet 2 is 'T', whose table covers A1:B2. shift_blocker() only asks; shift() must refuse for
    // the same reason.
    EXPECT_EQ(workbook->shift_blocker(2, insert), structure::ShiftBlocker::Table);
    auto refused = workbook->shift(2, insert);
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "rows or columns cannot be moved here: Table");

    auto shifted = workbook->shift(0, insert);
    ASSERT_TRUE(shifted) << shifted.error().text();
    // The 30 from A3 now sits in A4. C1 is above the insertion and stays put, but its range spans
    // the new row and grows from A1:A4 to A1:A5.
    EXPECT_EQ(workbook->sheets[0].cell(at("A4"))->value, CellValue::number(30));
    EXPECT_EQ(workbook->sheets[0].cell(at("C1"))->input(), "=SUM(A1:A5)");
    EXPECT_EQ(workbook->sheets[1].cell(at("A1"))->input(), "=Data!A4*2");
    // Row 1 does not move, so this formula keeps its text, down to the lower-case sheet name.
    EXPECT_EQ(workbook->sheets[1].cell(at("A2"))->input(), "=data!A1");
    // Openpyxl's row 3 is index 2 here, and the insertion takes its height to index 3.
    EXPECT_EQ(workbook->sheets[0].row_height(3), 30.0F);
    auto saved = workbook->save(path);
    ASSERT_TRUE(saved) << saved.error().text();

    const auto reader = dir / "read.py";
    {
        std::ofstream(reader) << "import openpyxl, sys\n"
                                 "b = openpyxl.load_workbook(sys.argv[1])\n"
                                 "d, o = b['Data'], b['Other']\n"
                                 "print(d.merged_cells.ranges[0].coord, d.row_dimensions[4].height, d['A4'].value,\n"
                                 "      d['C1'].value, o['A1'].value, o['A2'].value)\n";
    }
    // The merge A3:B3 and the height of 30 have both followed their row to 4.
    EXPECT_EQ(python(reader, path), "A4:B4 30.0 30 =SUM(A1:A5) =Data!A4*2 =data!A1\n");

    // Calc reads the moved values and recomputes the rewritten formulas alike.
    // Every sheet goes to a file of its own, book-<sheet>.csv.
    test_support::shell("cd '" + dir.path().string() + "' && " + test_support::soffice(dir.path()) +
                        " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' book.xlsx");
    std::ifstream data(dir / "book-Data.csv", std::ios::binary);
    // The second line is the inserted blank row, and 100 is 10 + 20 + 30 + 40, unchanged by it.
    // The files are read in binary so that line ends are compared as written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(data), {}), "10,,100\n,,\n20,,\n30,,\n40,,\n");
    std::ifstream other(dir / "book-Other.csv", std::ios::binary);
    // 60 is the moved 30 times 2, and 10 comes from the unmoved A1.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(other), {}), "60\n10\n");
}

} // namespace
} // namespace core::workbook

// Workbooks made by python3-openpyxl and by LibreOffice Calc, read through
// the command line: values against Calc's own CSV export, and a resave that
// leaves the archive as it was.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <cmath>
#include <sstream>
#include <tuple>

#include <fmt/format.h>

#include "core/plain_text/delimited.hpp"
#include "core/workbook/workbook.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/compound_file.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace wb = core::workbook;

// Merged cells, a conditional format, a validation, a hyperlink, a defined
// name and a chart, beside numbers, texts and formulas over two sheets.
constexpr std::string_view rich_script = R"py(
import sys, openpyxl
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.chart import BarChart, Reference
from openpyxl.styles import PatternFill, Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for i in range(1, 11):
    ws.cell(row=i, column=1, value=i * 1.5)
    ws.cell(row=i, column=2, value=f"=A{i}*2")
    ws.cell(row=i, column=3, value=f"item {i}")
ws["D1"] = "=SUM(A1:A10)"
ws["D2"] = "=AVERAGE(B1:B10)"
ws["D3"] = '=IF(A1>1,"big","small")'
ws["D4"] = True
ws["D5"] = "=1/0"
ws["A1"].font = Font(bold=True)
ws["A2"].number_format = "0.00"
ws.merge_cells("E1:F2")
ws["E1"] = "merged"
ws.conditional_formatting.add("A1:A10", CellIsRule(operator="greaterThan", formula=["5"], fill=PatternFill("solid", start_color="FFFF00")))
dv = DataValidation(type="whole", operator="between", formula1="0", formula2="100")
ws.add_data_validation(dv)
dv.add("G1:G5")
ws["H1"] = "link"
ws["H1"].hyperlink = "#Data!A5"
wb.defined_names.append(DefinedName("total", attr_text="Data!$A$1:$A$10"))
s2 = wb.create_sheet("Жами")
s2["A1"] = "=Data!D1*2"
s2["A2"] = '=COUNTIF(Data!A1:A10,">5")'
s2["A3"] = "Кирилл"
ch = BarChart()
ch.add_data(Reference(ws, min_col=1, min_row=1, max_row=10))
ws.add_chart(ch, "J2")
wb.save(sys.argv[1])
)py";

// Each test gets its own directory holding openpyxl.xlsx, because the framework builds a new
// fixture object per test. openpyxl stores formulas without results, so values read from that file
// have to be computed by the engine unless Calc has converted it first.
class CliXlsx : public testing::Test {
protected:
    void SetUp() override {
        test_support::write_file(m_dir / "rich.py", rich_script);
        // Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
        ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 rich.py openpyxl.xlsx"), 0);
    }

    // Runs Calc inside the temporary directory, so relative names and `--outdir` land there. Its
    // output is discarded and only the exit status comes back, which callers compare with zero.
    int soffice(const std::string& arguments) {
        return test_support::run_in(m_dir.path(), test_support::soffice(m_dir.path()) + " " + arguments + " >/dev/null 2>&1");
    }

    // For commands that must succeed: a nonzero status fails the test and shows the output, but
    // the test goes on. Commands expected to be refused go through `test_support::run_cli`
    // directly.
    std::string cli(const std::string& arguments) {
        auto run = test_support::run_cli(arguments);
        EXPECT_EQ(run.status, 0) << arguments << "\n" << run.out;
        return run.out;
    }

    // Quoted for the shell, so the result can be joined straight into a command line. The name
    // itself must hold no single quote.
    std::string path(std::string_view name) const { return "'" + (m_dir / name).string() + "'"; }

    test_support::TempDir m_dir;
};

// Compares a sheet with the parsed rows of Calc's CSV, where row and column indexes count from
// zero on both sides. The walk follows the CSV, so its rows decide which cells are looked at.
void expect_same_values(const wb::Sheet& sheet, const std::vector<std::vector<std::string>>& rows) {
    std::size_t compared = 0;
    for (std::uint32_t r = 0; r < rows.size(); ++r) {
        for (std::uint32_t c = 0; c < rows[r].size(); ++c) {
            const std::string& expected = rows[r][c];
            const wb::Cell* cell = sheet.cell({r, c});
            std::string where = fmt::format("{}!{}", sheet.name, wb::CellRef{r, c}.a1());
            // An absent cell and a present but empty one are the same to the CSV: both must be an
            // empty field there.
            if (!cell || cell->value.is_empty()) {
                EXPECT_EQ(expected, "") << where;
                continue;
            }
            ++compared;
            const wb::CellValue& v = cell->value;
            switch (v.kind()) {
            case wb::CellValue::Kind::Number: {
                double parsed = 0;
                auto [end, error] = std::from_chars(expected.data(), expected.data() + expected.size(), parsed);
                // The number must use up the whole field, so "12abc" fails even though 12 parses.
                // A failure here leaves this helper only; the calling test continues.
                ASSERT_TRUE(error == std::errc() && end == expected.data() + expected.size()) << where << " " << expected;
                // The tolerance is relative above 1 and absolute below it: 82.5 may differ by
                // 8.25e-11, 0.5 by 1e-12. That leaves room for the last digits lost in printing
                // and parsing.
                EXPECT_NEAR(v.as_number(), parsed, 1e-12 * std::max(1.0, std::fabs(parsed))) << where;
                break;
            }
            case wb::CellValue::Kind::Bool: EXPECT_EQ(expected, v.as_bool() ? "TRUE" : "FALSE") << where; break;
            // Whatever is neither a number nor a logical value is compared by its text, the error
            // of `=1/0` in D5 included.
            default: EXPECT_EQ(expected, v.as_text()) << where; break;
            }
        }
    }
    // Without a minimum, a sheet that loaded with no cells beside an empty CSV would pass having
    // compared nothing.
    EXPECT_GE(compared, 2u) << sheet.name;
}

TEST_F(CliXlsx, LibreOfficeWorkbookValuesMatchItsCsvExportAndResaveIsByteIdentical) {
    // This conversion makes Calc compute the formulas and store their results, so the workbook
    // opened below carries Calc's values.
    ASSERT_EQ(soffice("--convert-to xlsx:\"Calc MS Excel 2007 XML\" --outdir calc openpyxl.xlsx"), 0);
    // Every sheet as raw values (not as shown), UTF-8, one file per sheet.
    ASSERT_EQ(soffice("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                      "--outdir csv calc/openpyxl.xlsx"),
              0);
    auto book = wb::Workbook::open(m_dir / "calc/openpyxl.xlsx");
    ASSERT_TRUE(book) << book.error().text();
    ASSERT_EQ(book->sheets.size(), 2u);
    // Calc names each export after the book and the sheet, so the second sheet is read from
    // "openpyxl-Жами.csv".
    for (const auto& sheet : book->sheets) {
        auto csv = test_support::read_file(m_dir / "csv" / ("openpyxl-" + sheet.name + ".csv"));
        expect_same_values(sheet, core::document::delimited::rows(csv, ',', 10000));
    }

    // With no edit made, the copy has to equal its source byte for byte. The zip listing and
    // zipcmp then look at the same pair as archives, which helps tell changed entries from changed
    // packing when the bytes differ.
    cli("xlsx resave " + path("calc/openpyxl.xlsx") + " " + path("same.xlsx"));
    EXPECT_EQ(test_support::read_file(m_dir / "same.xlsx"), test_support::read_file(m_dir / "calc/openpyxl.xlsx"));
    EXPECT_EQ(test_support::zipinfo_fields(m_dir / "same.xlsx"), test_support::zipinfo_fields(m_dir / "calc/openpyxl.xlsx"));
    EXPECT_TRUE(test_support::succeeds("zipcmp " + path("same.xlsx") + " " + path("calc/openpyxl.xlsx")));
}

TEST_F(CliXlsx, DumpAndEvalOfAnOpenpyxlWorkbookWithoutCachedValues) {
    std::string dump = cli("xlsx dump " + path("openpyxl.xlsx"));
    EXPECT_NE(dump.find("sheet 1 \"Data\"\n"), std::string::npos) << dump;
    // A2 holds 2 * 1.5 = 3. The dump gives the raw number and, after "shows", the text its format
    // makes of it.
    EXPECT_NE(dump.find("  A2 number 3 format \"0.00\" shows \"3.00\"\n"), std::string::npos) << dump;
    // The ten cells hold 1.5 times 1 to 10, so the sum is 1.5 * 55 = 82.5. The file has no stored
    // result, so this number was computed.
    EXPECT_NE(dump.find("  D1 number 82.5 formula =SUM(A1:A10) format \"General\" shows \"82.5\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  D3 text \"big\" formula =IF(A1>1,\"big\",\"small\") format \"General\" shows \"big\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  D4 bool TRUE format \"General\" shows \"TRUE\"\n"), std::string::npos) << dump;
    // The formula reads D1 of the other sheet, itself a formula: 82.5 * 2 = 165. The header and
    // first cell are matched as one string, so the cell must follow its header directly.
    EXPECT_NE(dump.find("sheet 2 \"Жами\"\n  A1 number 165 formula =Data!D1*2"), std::string::npos) << dump;

    std::string all = cli("xlsx eval " + path("openpyxl.xlsx"));
    EXPECT_NE(all.find("\"Data\"!D5 error #DIV/0!\n"), std::string::npos) << all;
    // Of 1.5, 3, 4.5, 6 and on up to 15, all but the first three are above 5, which leaves 7.
    EXPECT_NE(all.find("\"Жами\"!A2 number 7\n"), std::string::npos) << all;
    // Without a cell argument eval lists formulas only, so the plain text in A3 must not appear.
    EXPECT_EQ(all.find("A3 text \"Кирилл\""), std::string::npos) << all;
    // The sheet is asked for in lower case and found regardless of case, while the answer uses the
    // book's own spelling. The inner single quotes belong to the reference; the outer double
    // quotes are for the shell.
    EXPECT_EQ(cli("xlsx eval " + path("openpyxl.xlsx") + " \"'жами'!A1\""), "\"Жами\"!A1 number 165\n");
    auto missing = test_support::run_cli("xlsx eval " + path("openpyxl.xlsx") + " Nowhere!A1");
    EXPECT_EQ(missing.status, 1);

    // Values computed while loading must not leak into an unedited resave, so this file, which
    // stores none, also comes back byte for byte.
    cli("xlsx resave " + path("openpyxl.xlsx") + " " + path("copy.xlsx"));
    EXPECT_EQ(test_support::read_file(m_dir / "copy.xlsx"), test_support::read_file(m_dir / "openpyxl.xlsx"));
}

TEST_F(CliXlsx, WorkbooksCalcMadeFromCsvAndFlatOdsMatchItsCsvExport) {
    // The rows hold a comma inside quotes, doubled quotes, a negative number, an exponent and a
    // field that looks like a formula. The expected values come from Calc's own export, so this
    // test does not depend on how Calc chooses to read them.
    test_support::write_file(m_dir / "table.csv",
                             "name,count,price\n\"Олма, қизил\",5,1.25\nNok,-3,1e3\n\"say \"\"hi\"\"\",0,=1+2\n");
    std::filesystem::copy_file(std::filesystem::path(RAVILO_SOURCE_DIR) / "fuzz/corpus/book.fods", m_dir / "book.fods");
    ASSERT_EQ(soffice("--infilter='Text - txt - csv (StarCalc)':44,34,76,1 --convert-to xlsx --outdir calc table.csv"), 0);
    ASSERT_EQ(soffice("--convert-to xlsx --outdir calc book.fods"), 0);
    ASSERT_EQ(soffice("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                      "--outdir csv calc/table.xlsx calc/book.xlsx"),
              0);
    // Both books export into one directory; the book name at the front of each CSV name keeps
    // their sheets apart.
    for (std::string_view name : {"table", "book"}) {
        auto book = wb::Workbook::open(m_dir / "calc" / (std::string(name) + ".xlsx"));
        ASSERT_TRUE(book) << book.error().text();
        for (const auto& sheet : book->sheets) {
            auto csv = test_support::read_file(m_dir / "csv" / (std::string(name) + "-" + sheet.name + ".csv"));
            expect_same_values(sheet, core::document::delimited::rows(csv, ',', 10000));
        }
    }
}

// A workbook built by editing commands alone, read back by openpyxl and by
// Calc; a row inserted afterwards moves what refers to the rows below it.
TEST_F(CliXlsx, EditingCommandsBuildAWorkbookOthersReadBack) {
    const std::string book = path("built.xlsx");
    // Each command is a run of its own that reads what the one before saved, so the order counts:
    // the sheet must be renamed to Data before the later commands can name it.
    for (const std::string& command : {
             "new " + book, "add-sheet " + book, "rename " + book + " 1 Data", "set " + book + " 'Data!A1:A3' 1 2 3",
             "set " + book + " 'Data!B1' '=sum(data!a1:a3)'", "format " + book + " 'Data!A1:B3' bold",
             "format " + book + " 'Data!A1:B3' fill=FFFF00", "format " + book + " 'Data!A1:B3' borders=all",
             "format " + book + " 'Data!A1' 'number=#,##0.00'", "format " + book + " 'Data!A2' number=dd.mm.yyyy"})
        cli("xlsx " + command);
    // The script loads the file twice: first for formulas and styles, then with `data_only`, which
    // returns stored results. The second load shows that the computed value was saved beside the
    // formula.
    test_support::write_file(m_dir / "check.py", R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb["Data"]
a1, a2 = ws["A1"], ws["A2"]
print(wb.sheetnames, ws["B1"].value, a1.font.b, a1.fill.fgColor.rgb, a1.border.left.style, a1.number_format,
      a1._style.numFmtId, a2.number_format, a2._style.numFmtId >= 164)
print(openpyxl.load_workbook(sys.argv[1], data_only=True)["Data"]["B1"].value)
)py");
    std::string out;
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 check.py built.xlsx", &out), 0) << out;
    // The formula typed in lower case comes back with the function in capitals and the sheet's own
    // spelling. `#,##0.00` is built-in format 4, while the date format is a custom one, and custom
    // ids start at 164. The fill gains an opaque alpha byte: FFFF00 becomes FFFFFF00.
    EXPECT_EQ(out, "['Data', 'Sheet2'] =SUM(Data!A1:A3) True FFFFFF00 thin #,##0.00 4 dd.mm.yyyy True\n6\n");
    ASSERT_EQ(soffice("--convert-to csv --outdir csv built.xlsx"), 0);
    // Calc counts days from 1899-12-30, so the date in A2 (serial 2) is a day apart there.
    auto calc = test_support::read_file(m_dir / "csv" / "built.csv");
    // Only the text around A2's date is compared: the first row, the comma that closes the second,
    // and the third.
    EXPECT_TRUE(calc.starts_with("1,6\n") && calc.ends_with(",\n3,\n")) << calc;

    // One row goes in before row 2, so the old A2 and A3 become A3 and A4.
    cli("xlsx insert " + book + " Data rows 2 1");
    cli("xlsx to-csv " + book + " Data " + path("data.csv"));
    // The export holds cells as shown: 1 appears as 1.00 and serial 2 as 02.01.1900. The new blank
    // row still gets its comma, since the table is two columns wide.
    EXPECT_EQ(test_support::read_file(m_dir / "data.csv"), "1.00,6\n,\n02.01.1900,\n3,\n");
    // The range's lower end moved with its cell, from A3 to A4, and the blank A2 adds nothing, so
    // the sum is still 1 + 2 + 3 = 6.
    EXPECT_NE(cli("xlsx dump " + book).find("B1 number 6 formula =SUM(Data!A1:A4)"), std::string::npos);

    // A command to be turned down and a piece of the message it must print.
    struct Refused {
        std::string command;
        std::string_view message;
    };
    // The cases are a sheet number past the two there are, a bad colour, three cells given two
    // texts, row position 0 where counting starts at 1, and an unknown sheet name.
    for (const auto& [command, message] : std::vector<Refused>{
             {"rename " + book + " 9 X", "no sheet 9 in this workbook"},
             {"format " + book + " A1 fill=zz", "not a format change: fill=zz"},
             {"set " + book + " 'Data!A1:A3' 1 2", "3 cells but 2 texts"},
             {"insert " + book + " Data rows 0 1", "not a rows position and count: 0 1"},
             {"set " + book + " 'Nowhere!A1' 1", "no sheet Nowhere in this workbook"},
         }) {
        // The file is read before each command and compared after it, so a refused command must
        // leave every byte in place.
        auto before = test_support::read_file(m_dir / "built.xlsx");
        auto run = test_support::run_cli("xlsx " + command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_NE(run.out.find(message), std::string::npos) << command << ": " << run.out;
        EXPECT_EQ(test_support::read_file(m_dir / "built.xlsx"), before) << command;
    }
}

// Cells of a workbook without formulas are set reading only those cells: the
// file openpyxl and Calc read back is the original with just those edits.
TEST_F(CliXlsx, CellsSetInAWorkbookWithoutFormulasReadBackInOpenpyxlAndCalc) {
    // The merged range, the column width and the second sheet are there to show that setting cells
    // leaves the rest of the book as it was. The fourth column is true on each seventh row.
    test_support::write_file(m_dir / "plain_book.py", R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for r in range(1, 201):
    ws.append([r, r * 0.5, f"row {r}", r % 7 == 0])
ws.merge_cells("F1:G2")
ws["F1"] = "merged"
ws.column_dimensions["C"].width = 20
wb.create_sheet("Notes")["A1"] = "notes"
wb.save(sys.argv[1])
)py");
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 plain_book.py numbers.xlsx"), 0);
    // The original is kept unedited, because compare.py applies the same edits to it and uses the
    // result as the expected book.
    std::filesystem::copy_file(m_dir / "numbers.xlsx", m_dir / "edited.xlsx");
    const std::string book = path("edited.xlsx");
    // The edits overwrite a cell, fill a two-cell range with text that needs XML escaping, clear a
    // cell with an empty text, write below the last row and right of the last column, and reach
    // the other sheet.
    for (const std::string edit : {"'Data!A1' 1000", "'Data!B100:C100' 2.25 'a & <b>'", "'Data!D200' ''",
                                    "'Data!A205' 205", "'Data!H3' TRUE", "'Notes!B2' 'more notes'"})
        cli("xlsx set " + book + " " + edit);
    // The script prints a line for each cell that differs, then the extents of both books.
    // Comparing extents catches stray cells outside the area the loop walks.
    test_support::write_file(m_dir / "compare.py", R"py(
import sys, openpyxl
expected = openpyxl.load_workbook(sys.argv[1])
for sheet, cell, value in [("Data", "A1", 1000), ("Data", "B100", 2.25), ("Data", "C100", "a & <b>"), ("Data", "D200", None),
                           ("Data", "A205", 205), ("Data", "H3", True), ("Notes", "B2", "more notes")]:
    expected[sheet][cell] = value
edited = openpyxl.load_workbook(sys.argv[2])
for ws in expected.worksheets:
    got = edited[ws.title]
    for row in ws.iter_rows():
        for c in row:
            if got[c.coordinate].value != c.value:
                print(ws.title, c.coordinate, repr(c.value), repr(got[c.coordinate].value))
    print(ws.title, ws.max_row, got.max_row, ws.max_column, got.max_column)
print([str(r) for r in edited["Data"].merged_cells.ranges], edited["Data"].column_dimensions["C"].width)
)py");
    std::string out;
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 compare.py numbers.xlsx edited.xlsx", &out), 0) << out;
    // No cell lines, so nothing differs. A205 sets the 205 rows and H3 the 8 columns; B2 makes
    // Notes two by two.
    EXPECT_EQ(out, "Data 205 205 8 8\nNotes 2 2 2 2\n['F1:G2'] 20.0\n");
    ASSERT_EQ(soffice("--convert-to csv --outdir csv edited.xlsx"), 0);
    auto calc = test_support::read_file(m_dir / "csv" / "edited.csv");
    // The row has eight fields because H3 widened the table. D1 is FALSE since 1 is not divisible
    // by 7, and the merged text sits in F, the sixth field.
    EXPECT_TRUE(calc.starts_with("1000,0.5,row 1,FALSE,,merged,,\n")) << calc.substr(0, 200);
    EXPECT_NE(calc.find("\n100,2.25,a & <b>,FALSE,,,,\n"), std::string::npos);
    // D200 was cleared, so the field after the text is empty where FALSE stood before (200 leaves
    // 4 when divided by 7).
    EXPECT_NE(calc.find("\n200,100,row 200,,,,,\n"), std::string::npos);
    EXPECT_TRUE(calc.ends_with("\n205,,,,,,,\n")) << calc.substr(calc.size() - 200);
}

// A function the engine lacks (LOG10) keeps Calc's cached values, marked as
// such; after an edit reaching it the saved file holds its formula and those
// computed from it without a value, and asks its reader to compute them anew
// (Calc itself never recalculates a file on load by default).
TEST_F(CliXlsx, AnEditReachingAFunctionTheEngineLacksAsksForRecalculation) {
    // B1 uses the missing function and C1 reads B1, while D1 depends on A1 alone. This separates
    // what the engine cannot compute from what it still can.
    test_support::write_file(m_dir / "log.py", "import sys, openpyxl\nb = openpyxl.Workbook()\ns = b.active\n"
                                               "s['A1'] = 100\ns['B1'] = '=LOG10(A1)'\ns['C1'] = '=B1*2'\ns['D1'] = '=A1+1'\n"
                                               "b.save(sys.argv[1])\n");
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 log.py log.xlsx"), 0);
    // Passing the book through Calc stores results for all three formulas; log.xlsx itself keeps
    // none and serves below as the case without cached values.
    ASSERT_EQ(soffice("--convert-to xlsx:\"Calc MS Excel 2007 XML\" --outdir calc log.xlsx"), 0);
    const std::string book = path("calc/log.xlsx");
    const std::string dump = cli("xlsx dump " + book);
    EXPECT_NE(dump.find("  B1 number 2 (cached) formula =LOG10(A1) "), std::string::npos) << dump;
    // The engine can multiply, but C1's input is itself a cached value, so C1 is marked as cached
    // too: 2 * 2 = 4.
    EXPECT_NE(dump.find("  C1 number 4 (cached) formula =B1*2 "), std::string::npos) << dump;
    // D1 does not depend on the missing function, so it carries no mark: 100 + 1 = 101.
    EXPECT_NE(dump.find("  D1 number 101 formula =A1+1 "), std::string::npos) << dump;
    EXPECT_EQ(cli("xlsx eval " + book + " B1"), "\"Sheet\"!B1 number 2 (cached)\n");
    // Without a value in the file there is nothing cached to show.
    EXPECT_NE(cli("xlsx dump " + path("log.xlsx")).find("  B1 error #NAME? (not computed) formula =LOG10(A1) "),
              std::string::npos);

    // With 1000 in A1 the stored 2 no longer fits LOG10(A1), which would be 3. The old value must
    // be dropped, not shown as cached.
    cli("xlsx set " + book + " A1 1000");
    EXPECT_NE(cli("xlsx dump " + book).find("  B1 error #NAME? (not computed) formula =LOG10(A1) "), std::string::npos);
    std::string out;
    test_support::write_file(m_dir / "flag.py",
                             "import sys, openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).calculation.fullCalcOnLoad)\n"
                             "s = openpyxl.load_workbook(sys.argv[1], data_only=True).active\n"
                             "print(s['B1'].value, s['C1'].value, s['D1'].value)\n");
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 flag.py calc/log.xlsx", &out), 0) << out;
    // The flag asks the reader to recalculate on load. B1 and C1 are stored without values, while
    // D1 was computed and stored as 1000 + 1.
    EXPECT_EQ(out, "True\nNone None 1001\n");
}

// A windows-1251 or UTF-16 export imports and pastes as its UTF-8 original.
TEST(CliXlsxText, CsvAndTsvFilesInOtherEncodingsImportAsTheirText) {
    test_support::TempDir dir;
    const auto file = [&](std::string_view name) { return "'" + (dir / name).string() + "'"; };
    // The quoted "7,5" holds the separator, so it must stay one field, and it is expected to
    // arrive as text.
    test_support::write_file(dir / "utf8.csv", "Номи,Сони\nОлма,5\nЖами,\"7,5\"\n");
    test_support::write_file(dir / "utf8.tsv", "Нок\t3\n");
    // iconv writes no byte order mark for UTF-16LE, and the import commands below are given no
    // encoding, so they have only the file's bytes to go by.
    for (const auto& [from, to, encoding] : {std::tuple{"utf8.csv", "cp1251.csv", "WINDOWS-1251"}, {"utf8.csv", "utf16.csv", "UTF-16LE"},
                                             {"utf8.tsv", "cp1251.tsv", "WINDOWS-1251"}})
        ASSERT_EQ(test_support::run_shell(fmt::format("iconv -f UTF-8 -t {} {} > {}", encoding, file(from), file(to))).status, 0);
    std::string expected;
    // The UTF-8 file comes first because its dump becomes the reference for the other two.
    for (std::string_view name : {"utf8", "cp1251", "utf16"}) {
        const std::string book = file(std::string(name) + ".xlsx");
        auto made = test_support::run_cli("xlsx from-csv " + file(std::string(name) + ".csv") + " " + book + " Мева");
        ASSERT_EQ(made.status, 0) << name << ": " << made.out;
        // A4 is the first row below the three imported ones. The UTF-16 book also takes the
        // windows-1251 paste, as that is the only converted TSV.
        auto pasted = test_support::run_cli("xlsx paste " + book + " A4 " + file(name == "utf8" ? "utf8.tsv" : "cp1251.tsv"));
        ASSERT_EQ(pasted.status, 0) << name << ": " << pasted.out;
        auto dump = test_support::run_cli("xlsx dump " + book);
        ASSERT_EQ(dump.status, 0) << name << ": " << dump.out;
        // The contents are checked once, on the first dump; the equality below carries those
        // checks over to the other encodings.
        if (expected.empty()) {
            expected = dump.out;
            EXPECT_NE(expected.find("sheet 1 \"Мева\"\n  A1 text \"Номи\""), std::string::npos) << expected;
            EXPECT_NE(expected.find("  B3 text \"7,5\""), std::string::npos) << expected;
            EXPECT_NE(expected.find("  A4 text \"Нок\""), std::string::npos) << expected;
        }
        EXPECT_EQ(dump.out, expected) << name;
    }
}

// A formula the file gives a value no other formula changes is computed
// anew too, beside one the load computes: cached values never stand in for
// the engine's, in a file that leaves some formulas without one.
TEST_F(CliXlsx, EvalAndDumpComputeAnewTheFormulasWithCachedValuesBesideOnesWithout) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string package = "http://schemas.openxmlformats.org/package/2006/relationships";
    // B1 stores 99, which is not what A1+1 gives, so a stored value can be told from a computed
    // one. C1 has a formula and no value.
    const auto book = test_support::zip_of({
        {"_rels/.rels", "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" + relationships +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships +
                                "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" +
                                           relationships + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/worksheets/sheet1.xml", "<worksheet xmlns=\"" + main + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                     "<c r=\"B1\"><f>A1+1</f><v>99</v></c><c r=\"C1\"><f>A1*2</f></c></row></sheetData></worksheet>"},
    });
    ASSERT_FALSE(book.empty());
    test_support::write_file(m_dir / "cached.xlsx", book);
    // With A1 = 1, A1+1 and A1*2 both give 2; a B1 taken from the file would read 99.
    EXPECT_EQ(cli("xlsx eval " + path("cached.xlsx")), "\"S\"!B1 number 2\n\"S\"!C1 number 2\n");
    const std::string dump = cli("xlsx dump " + path("cached.xlsx"));
    EXPECT_NE(dump.find("  B1 number 99 formula =A1+1 format \"General\" shows \"99\"\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  C1 number 2 formula =A1*2 format \"General\" shows \"2\"\n"), std::string::npos) << dump;
}

// Large enough that the dump formats its cells in pieces side by side:
// every cell comes once, in row order, each sheet after its own header line,
// and the marks of formulas the engine cannot compute stand on their cells.
TEST_F(CliXlsx, DumpOfALargeWorkbookListsEveryCellOnceInOrder) {
    // The seed makes the book the same on each run. Each thousandth row of Big has LOG10 in place
    // of SUM, and Mid's formulas read column E of the same row in Big. The last sheet has no
    // cells.
    test_support::write_file(m_dir / "large.py", R"py(
import sys, random, openpyxl
random.seed(5)
b = openpyxl.Workbook()
s = b.active
s.title = "Big"
for r in range(1, 15001):
    s.append([random.random() * 1000 for _ in range(4)] + [f"=SUM(A{r}:D{r})" if r % 1000 else f"=LOG10(A{r})"])
m = b.create_sheet("Mid")
for r in range(1, 5001):
    m.append([f"matn {r}", f"=Big!E{r}*2"])
b.create_sheet("Empty")
b.save(sys.argv[1])
)py");
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 large.py large.xlsx"), 0);
    const std::string dump = cli("xlsx dump " + path("large.xlsx"));
    // The same file is opened through the library, whose cells give the order and addresses the
    // dump must follow.
    auto book = wb::Workbook::open(m_dir / "large.xlsx");
    ASSERT_TRUE(book) << book.error().text();
    std::istringstream lines(dump);
    std::string line;
    std::size_t marked = 0;
    // Dump lines and cells advance in step. A missing, repeated or misplaced line shows up at
    // once, and the assertions stop there, since the lines after it would no longer match either.
    for (std::size_t s = 0; s < book->sheets.size(); ++s) {
        const wb::Sheet& sheet = book->sheets[s];
        ASSERT_TRUE(std::getline(lines, line));
        ASSERT_EQ(line, fmt::format("sheet {} \"{}\"", s + 1, sheet.name));
        for (const auto& [at, cell] : sheet.cells) {
            ASSERT_TRUE(std::getline(lines, line)) << at.a1();
            ASSERT_TRUE(line.starts_with("  " + at.a1() + " ")) << line;
            // Every thousandth row's LOG10, and the formula of "Mid" reading it.
            const bool stale = cell.formula && (at.row + 1) % 1000 == 0;
            // The mark must be present on the stale formulas and absent from all other cells, so
            // one shifted onto a neighbour fails on both.
            EXPECT_EQ(line.find(" (not computed) formula =") != std::string::npos, stale) << line;
            marked += stale;
        }
    }
    // All lines must be used up: nothing may follow the header of the empty last sheet.
    EXPECT_FALSE(std::getline(lines, line)) << line;
    // Fifteen formulas in Big (15000 / 1000) and the five in Mid that read them.
    EXPECT_EQ(marked, 20u);
}

// More cells than the dump formats at a time, across a sheet with no cells
// and a last small one: each sheet's lines follow its header in order.
TEST_F(CliXlsx, DumpPastOneBatchOfPiecesKeepsEverySheetInOrder) {
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string package = "http://schemas.openxmlformats.org/package/2006/relationships";
    // Builds a worksheet part whose cells hold r * 10 + c. With up to ten columns each number
    // occurs once: J1 holds 19 and A2 holds 20, so a misplaced line cannot look right. Columns are
    // single letters, and zero rows give a sheet without cells.
    const auto rows_of = [&](int rows, int columns) {
        std::string xml;
        for (int r = 1; r <= rows; ++r) {
            xml += fmt::format("<row r=\"{}\">", r);
            for (int c = 0; c < columns; ++c)
                xml += fmt::format("<c r=\"{}{}\"><v>{}</v></c>", char('A' + c), r, r * 10 + c);
            xml += "</row>";
        }
        return "<worksheet xmlns=\"" + main + "\"><sheetData>" + xml + "</sheetData></worksheet>";
    };
    // The three sheets hold 300,000 cells, none and 6. The relationship ids tie each sheet name to
    // its part.
    test_support::Entries entries{
        {"_rels/.rels", "<Relationships xmlns=\"" + package + "\"><Relationship Id=\"rId1\" Type=\"" + relationships +
                            "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + relationships +
                                "\"><sheets><sheet name=\"Big\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"None\" sheetId=\"2\" "
                                "r:id=\"rId2\"/><sheet name=\"Small\" sheetId=\"3\" r:id=\"rId3\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"" + package + "\">" +
                                           fmt::format("<Relationship Id=\"rId1\" Type=\"{0}/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                                       "<Relationship Id=\"rId2\" Type=\"{0}/worksheet\" Target=\"worksheets/sheet2.xml\"/>"
                                                       "<Relationship Id=\"rId3\" Type=\"{0}/worksheet\" Target=\"worksheets/sheet3.xml\"/>",
                                                       relationships) +
                                           "</Relationships>"},
        {"xl/worksheets/sheet1.xml", rows_of(30'000, 10)},
        {"xl/worksheets/sheet2.xml", rows_of(0, 0)},
        {"xl/worksheets/sheet3.xml", rows_of(3, 2)},
    };
    test_support::write_file(m_dir / "batches.xlsx", test_support::zip_of(entries));
    std::istringstream lines(cli("xlsx dump " + path("batches.xlsx")));
    std::string line;
    // Reads the lines of one sheet and leaves the stream at whatever follows them. The assertions
    // return from this lambda only, so the test itself goes on to the next header.
    const auto expect_cells = [&](int rows, int columns) {
        for (int r = 1; r <= rows; ++r)
            for (int c = 0; c < columns; ++c) {
                ASSERT_TRUE(std::getline(lines, line));
                ASSERT_EQ(line, fmt::format("  {0}{1} number {2} format \"General\" shows \"{2}\"", char('A' + c), r, r * 10 + c));
            }
    };
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "sheet 1 \"Big\"");
    expect_cells(30'000, 10);
    ASSERT_TRUE(std::getline(lines, line));
    // A sheet without cells still gets its header, and the next header must follow directly.
    EXPECT_EQ(line, "sheet 2 \"None\"");
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line, "sheet 3 \"Small\"");
    expect_cells(3, 2);
    EXPECT_FALSE(std::getline(lines, line)) << line;
}

TEST_F(CliXlsx, HostileFilesFailWithAMessage) {
    // The bytes open like a zip entry, but no archive follows, so the failure comes from reading
    // the package.
    test_support::write_file(m_dir / "junk.xlsx", "PK\x03\x04 not really a zip");
    auto run = test_support::run_cli("xlsx dump " + path("junk.xlsx"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("workbook package: "), std::string::npos) << run.out;

    // What a spreadsheet program saves with a password: a compound file whose
    // directory names the encrypted package.
    const std::string encrypted =
        test_support::compound_file({{"EncryptionInfo", std::string(200, 'i')}, {"EncryptedPackage", std::string(5000, 'x')}});
    // The stream contents are filler; only the names in the directory say that this is an
    // encrypted workbook.
    test_support::write_file(m_dir / "secret.xlsx", encrypted);
    run = test_support::run_cli("xlsx dump " + path("secret.xlsx"));
    EXPECT_EQ(run.status, 1);
    // The message has to name the password as the reason, not just report an unreadable package.
    EXPECT_NE(run.out.find("workbook package: the workbook is password-protected"), std::string::npos) << run.out;

    // Formulas past the engine's nesting bound load, and dump says why they have no value.
    test_support::write_file(m_dir / "deep.py", "import sys, openpyxl\nb = openpyxl.Workbook()\n"
                                                "b.active['A1'] = '=' + '(' * 100 + '1' + ')' * 100\nb.save(sys.argv[1])\n");
    ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 deep.py deep.xlsx"), 0);
    // The helper requires success, so a formula nested 100 deep, past the bound of 64, must not
    // stop the book from loading.
    const std::string dump = cli("xlsx dump " + path("deep.xlsx"));
    EXPECT_NE(dump.find("  A1 error #NAME? (not computed: the formula nests deeper than 64 levels) formula =((("),
              std::string::npos)
        << dump;
    // The formula is 20,001 characters long after the equals sign, which is over the limit of
    // 8192, so here the edit itself is refused.
    run = test_support::run_cli("xlsx set " + path("deep.xlsx") + " B1 '=" + std::string(10000, '(') + "1" +
                                std::string(10000, ')') + "'");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("invalid formula: =" + std::string(80, '(') + "… (the formula is longer than 8192 characters)"),
              std::string::npos)
        << run.out.substr(0, 300);
    // The message quotes only the first 80 parentheses; this bound keeps the whole formula from
    // being printed elsewhere in the output.
    EXPECT_LT(run.out.size(), 400u);
}

} // namespace

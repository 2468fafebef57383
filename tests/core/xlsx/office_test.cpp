// Workbooks made by python3-openpyxl, edited here and saved: openpyxl and
// LibreOffice Calc read the edits back, every part the edits do not touch
// keeps its stored bytes, and row and column shifts move the structures of
// the sheet as both programs see them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/package/zip_archive.hpp"
#include "tests/core/xlsx/book_fixture.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

namespace zip = core::document::package;

// The expected values below derive from this workbook: A1:A5 hold 1 to 5, column B doubles them,
// column C holds t1 to t5, D1 sums column A to 15, and Other!A1 adds D1 and A5, 15 + 5 = 20. The
// raw string needs its py delimiter because the script holds a closing parenthesis followed by a
// quote, as after SUM(A1:A5).
constexpr std::string_view make_script = R"py(
import sys, openpyxl
from openpyxl.styles import Font
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.styles import PatternFill
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Data"
for i in range(1, 6):
    ws.cell(row=i, column=1, value=i)
    ws.cell(row=i, column=2, value=f"=A{i}*2")
    ws.cell(row=i, column=3, value=f"t{i}")
ws["D1"] = "=SUM(A1:A5)"
ws["A2"].font = Font(bold=True)
ws["A3"].number_format = "0.00"
ws.merge_cells("E2:F3")
ws.conditional_formatting.add("A2:A5", CellIsRule(operator="greaterThan", formula=["2"], fill=PatternFill("solid", start_color="FFFF00")))
dv = DataValidation(type="whole", operator="between", formula1="0", formula2="100")
ws.add_data_validation(dv)
dv.add("G2:G4")
ws["H4"] = "link"
ws["H4"].hyperlink = "#Data!A4"
ws.freeze_panes = "A3"
wb.defined_names.append(DefinedName("block", attr_text="Data!$A$2:$A$5"))
other = wb.create_sheet("Other")
other["A1"] = "=Data!D1+Data!A5"
wb.save(sys.argv[1])
)py";

// Prints what openpyxl reads: sheet names, then per sheet its cells as
// "ref|value|number format", merges, validation and formatting ranges.
constexpr std::string_view read_script = R"py(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print("sheets", wb.sheetnames)
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is not None:
                print(ws.title, c.coordinate, repr(c.value), c.number_format, c.font.b)
    print(ws.title, "merged", sorted(str(r) for r in ws.merged_cells.ranges))
    print(ws.title, "validations", [str(v.sqref) for v in ws.data_validations.dataValidation])
    print(ws.title, "formats", [str(r.sqref) for r in ws.conditional_formatting])
    print(ws.title, "links", [(c.coordinate, c.hyperlink.location) for row in ws.iter_rows() for c in row if c.hyperlink])
    print(ws.title, "pane", ws.freeze_panes)
    print(ws.title, "widths", {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth})
for name in wb.defined_names.definedName:
    print("name", name.name, name.attr_text)
)py";

// gtest builds a new fixture object for each test, so each test has its own directory with its own
// made.xlsx. The helpers pass workbooks on by file name within it, so save has to run before a
// reader is given that name.
class OfficeRoundTrip : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the bodies can take made.xlsx as
    // present.
    void SetUp() override {
        test_support::write_file(m_dir / "make.py", make_script);
        test_support::write_file(m_dir / "read.py", read_script);
        // Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
        ASSERT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 make.py made.xlsx"), 0);
    }

    // The script loads without data_only, so formulas come back as text, such as '=A3*2'; computed
    // values are left to calc_csv. EXPECT is used because the ASSERT macros cannot stand in a
    // function that returns a value.
    std::string openpyxl_view(const std::string& name) {
        std::string out;
        EXPECT_EQ(test_support::run_in(m_dir.path(), "/usr/bin/python3 read.py " + name, &out), 0);
        return out;
    }

    // Calc writes one csv for each sheet, named after the workbook and the sheet, and the file of
    // the wanted sheet is read.
    std::string calc_csv(const std::string& name, const std::string& sheet) {
        EXPECT_EQ(test_support::run_in(m_dir.path(), test_support::soffice(m_dir.path()) + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' "
                                                         "--outdir csv " + name + " >/dev/null 2>&1"),
                  0);
        // Drops the five characters of .xlsx, which the name has to end in: edited.xlsx and Data
        // give csv/edited-Data.csv.
        std::string stem = name.substr(0, name.size() - 5);
        return test_support::read_file(m_dir / "csv" / (stem + "-" + sheet + ".csv"));
    }

    Workbook load(const std::string& name) {
        auto book = Workbook::open(m_dir / name);
        EXPECT_TRUE(book) << book.error().text();
        return std::move(*book);
    }

    void save(const Workbook& book, const std::string& name) {
        auto bytes = book.to_bytes();
        ASSERT_TRUE(bytes) << bytes.error().text();
        test_support::write_file(m_dir / name, fixture::text_of(*bytes));
    }

    // Every XML part passes xmllint, and every sheet's rows and cells ascend.
    void expect_well_formed(const std::string& name) {
        std::string bytes = test_support::read_file(m_dir / name);
        auto archive = zip::ZipArchive::open(bytes);
        ASSERT_TRUE(archive);
        for (std::size_t i = 0; i < archive->entries().size(); ++i) {
            const std::string& entry = archive->entries()[i].name;
            if (!entry.ends_with(".xml") && !entry.ends_with(".rels"))
                continue;
            std::string text = *archive->read(i);
            // One scratch file takes the parts in turn, so the failure message names the entry and
            // not the file.
            test_support::write_file(m_dir / "part.xml", text);
            EXPECT_TRUE(test_support::succeeds("xmllint --noout '" + (m_dir / "part.xml").string() + "'")) << entry;
            // The relationship parts of sheets sit under xl/worksheets/_rels/ and do not match
            // this prefix; they end with the xmllint check.
            if (!entry.starts_with("xl/worksheets/sheet"))
                continue;
            auto sheet = scan::sheet(text);
            ASSERT_TRUE(sheet) << entry;
            for (std::size_t r = 0; r < sheet->rows.size(); ++r) {
                if (r > 0) {
                    // Strictly less, so a row written twice fails as well as one out of order.
                    EXPECT_LT(sheet->rows[r - 1].index, sheet->rows[r].index) << entry;
                }
                const auto& cells = sheet->rows[r].cells;
                for (std::size_t c = 1; c < cells.size(); ++c) {
                    EXPECT_LT(cells[c - 1].at.column, cells[c].at.column) << entry;
                }
            }
        }
    }

    test_support::TempDir m_dir;
};

// A miss is a non-fatal failure, so one run reports the missing lines together. The match is a
// plain substring: a line given without its end, such as the one for C7, leaves the rest, here the
// bold flag, unchecked.
bool contains(const std::string& text, std::string_view line) {
    bool found = text.find(line) != std::string::npos;
    if (!found)
        ADD_FAILURE() << "missing: " << line << "\nin:\n" << text;
    return found;
}

TEST_F(OfficeRoundTrip, EditsReadBackInOpenpyxlAndCalc) {
    Workbook book = load("made.xlsx");
    ASSERT_TRUE(book.set_input(0, *CellRef::parse("A1"), "41"));
    ASSERT_TRUE(book.set_input(0, *CellRef::parse("C7"), "янги матн"));
    const Cell* bold = book.sheets[0].cell(*CellRef::parse("A2"));
    ASSERT_TRUE(bold && bold->style);
    // A1 takes A2's bold cell format: a restyle with an existing format.
    book.sheets[0].restyle(0, 0, bold->style, bold->number_format);
    // Columns count from 0, so 2 to 2 is column C alone. 20.5 has an exact float form and so
    // prints back as 20.5.
    ASSERT_TRUE(book.set_column_width(0, 2, 2, 20.5F));
    auto added = book.add_sheet();
    ASSERT_TRUE(added);
    ASSERT_TRUE(book.set_input(*added, {0, 0}, "=Data!A1+1"));
    ASSERT_TRUE(book.rename_sheet(1, "Итог"));
    save(book, "edited.xlsx");
    expect_well_formed("edited.xlsx");

    // Untouched entries keep their stored bytes.
    auto before = test_support::local_records(m_dir / "made.xlsx");
    auto after = test_support::local_records(m_dir / "edited.xlsx");
    // xl/styles.xml belongs in this list because the restyle reuses a format the file already had,
    // and the column width goes into the sheet part.
    for (auto name : {"docProps/app.xml", "docProps/core.xml", "xl/theme/theme1.xml", "xl/styles.xml"})
        EXPECT_EQ(after.at(name), before.at(name)) << name;

    Workbook again = load("edited.xlsx");
    ASSERT_EQ(again.sheets.size(), 3u);
    // A cell absent after the reload counts as an empty value, so a cell that holds a style alone
    // does not fail.
    for (std::size_t s = 0; s < 3; ++s)
        for (const auto& [at, cell] : book.sheets[s].cells)
            EXPECT_EQ(again.sheets[s].cell(at) ? again.sheets[s].cell(at)->value : CellValue(), cell.value)
                << s << " " << at.a1();

    std::string view = openpyxl_view("edited.xlsx");
    contains(view, "sheets ['Data', 'Итог', 'Sheet3']");
    contains(view, "Data A1 41 General True");
    contains(view, "Data C7 'янги матн' General");
    contains(view, "Data A3 3 0.00 False");
    contains(view, "Data D1 '=SUM(A1:A5)' General");
    contains(view, "Итог A1 '=Data!D1+Data!A5' General");
    contains(view, "Data widths {'C': 20.5}");

    std::string csv = calc_csv("edited.xlsx", "Data");
    // A1 is 41, B1 is 41 * 2 = 82 and D1 is 41 + 2 + 3 + 4 + 5 = 55. There are eight fields
    // because H4 stretches the sheet to column H.
    EXPECT_TRUE(csv.starts_with("41,82,t1,55,,,,\n")) << csv;
    EXPECT_NE(csv.find("янги матн"), std::string::npos) << csv;
    // D1 + A5 is 55 + 5 = 60, and the added sheet holds 41 + 1 = 42.
    EXPECT_EQ(calc_csv("edited.xlsx", "Итог"), "60\n");
    EXPECT_EQ(calc_csv("edited.xlsx", "Sheet3"), "42\n");
}

// Positions count from 0 and the shifts add up: row 2 and below move down by two, then the
// remaining columns move left by one. So B2 ends up at A4, the merge E2:F3 at D4:E5 and C5 at B7.
// What pointed at column A turns into #REF!, and the formatting, which lay wholly in A2:A5, is
// gone.
TEST_F(OfficeRoundTrip, ShiftsMoveTheSheetsStructures) {
    Workbook book = load("made.xlsx");
    ASSERT_TRUE(book.shift(0, structure::Shift{1, 2, false, false})) << "insert two rows above row 2";
    ASSERT_TRUE(book.shift(0, structure::Shift{0, 1, true, true})) << "delete column A";
    save(book, "shifted.xlsx");
    expect_well_formed("shifted.xlsx");

    std::string view = openpyxl_view("shifted.xlsx");
    contains(view, "Data A1 '=#REF!*2'");
    contains(view, "Data A4 '=#REF!*2'");
    contains(view, "Data C1 '=SUM(#REF!)'");
    contains(view, "Data merged ['D4:E5']");
    contains(view, "Data validations ['F4:F6']");
    contains(view, "Data formats []");
    // H4 moves to G6. The location prints as None because openpyxl stores an assigned string as
    // the target of the link and not as its location.
    contains(view, "Data links [('G6', None)]");
    // The top-left cell of the frozen pane was in the deleted column.
    contains(view, "Data pane A1");
    contains(view, "name block #REF!");
    contains(view, "Other A1 '=Data!C1+#REF!'");

    Workbook again = load("shifted.xlsx");
    EXPECT_EQ(again.sheets[0].cell(*CellRef::parse("B7"))->value, CellValue::text("t5"));
}

TEST_F(OfficeRoundTrip, InsertedRowsKeepColumnReferences) {
    Workbook book = load("made.xlsx");
    ASSERT_TRUE(book.shift(0, structure::Shift{1, 1, false, false}));
    save(book, "inserted.xlsx");
    std::string view = openpyxl_view("inserted.xlsx");
    contains(view, "Data B3 '=A3*2'");
    // A range that spans the new row grows with it, SUM(A1:A5) to SUM(A1:A6), while ranges that
    // begin at row 2 move down whole.
    contains(view, "Data D1 '=SUM(A1:A6)'");
    contains(view, "Data merged ['E3:F4']");
    contains(view, "Data validations ['G3:G5']");
    contains(view, "Data formats ['A3:A6']");
    contains(view, "Data links [('H5', None)]");
    contains(view, "Data pane A4");
    contains(view, "name block Data!$A$3:$A$6");
    contains(view, "Other A1 '=Data!D1+Data!A6'");
    // The sum stays 15, as the new row is blank, and the 5 of A5 is now in A6: 15 + 5 = 20.
    std::string csv = calc_csv("inserted.xlsx", "Other");
    EXPECT_EQ(csv, "20\n");
}

} // namespace
} // namespace core::workbook

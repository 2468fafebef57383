// Workbooks whose cells or sheets the engine does not model: array formulas,
// written by python3-openpyxl and computed by LibreOffice Calc, and chart
// and dialog sheets beside worksheets, in the transitional and the strict
// namespaces.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "core/plain_text/delimited.hpp"
#include "core/workbook/workbook.hpp"
#include "tests/support/cli.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/office_package.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

namespace wb = core::workbook;

// A one-cell array formula over two times, another over two cells, and a
// plain formula reading the second one's lower cell.
constexpr std::string_view arrays_script = R"py(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Times"
ws["B1"] = "12:00"
ws["B2"] = "12:00"
ws["A1"] = "=AVERAGE(TIMEVALUE(B1:B2))"
ws.formula_attributes["A1"] = {"t": "array", "ref": "A1"}
ws["C1"] = "=LEN(B1:B2)"
ws.formula_attributes["C1"] = {"t": "array", "ref": "C1:C2"}
ws["D1"] = "=C2+1"
ws["E1"] = 7
wb.save(sys.argv[1])
)py";

// The anchor as dynamic arrays write it: with its cell metadata index.
constexpr std::string_view dynamic_script = R"py(
import sys, zipfile
src, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(src) as z, zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as o:
    for item in z.infolist():
        data = z.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            data = data.replace(b'<c r="A1" ', b'<c r="A1" cm="1" ', 1)
        o.writestr(item, data)
)py";

// Data, Chart1, Summary, Chart2, left on Chart2; with a dialog sheet put
// first, the same book in the strict namespaces with its worksheets gone,
// and one whose Chart2 part is cut short.
constexpr std::string_view charts_script = R"py(
import re, sys, zipfile, openpyxl
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
data = wb.active
data.title = "Data"
for i in range(1, 5):
    data.cell(row=i, column=1, value=i)
for name in ("Chart1", "Summary", "Chart2"):
    if name == "Summary":
        wb.create_sheet(name)["A1"] = "=SUM(Data!A1:A4)"
        continue
    chart = BarChart()
    chart.add_data(Reference(data, min_col=1, min_row=1, max_row=4))
    wb.create_chartsheet(name).add_chart(chart)
wb.active = 3
for ws in wb.worksheets:
    ws.sheet_view.tabSelected = False
wb.save(sys.argv[1])

DIALOG = b'<dialogsheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></dialogsheet>'
def dialog(name, data):
    if name == "xl/workbook.xml":
        data = data.replace(b"<sheet ", b'<sheet xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" name="Dialog" sheetId="9" r:id="rIdDialog"/><sheet ', 1)
        # The active tab moves on by the entry put before it.
        return data.replace(b'activeTab="3"', b'activeTab="4"')
    if name == "xl/_rels/workbook.xml.rels":
        return data.replace(b"</Relationships>", b'<Relationship Id="rIdDialog" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/dialogsheet" Target="dialogsheets/sheet1.xml"/></Relationships>')
    if name == "[Content_Types].xml":
        return data.replace(b"</Types>", b'<Override PartName="/xl/dialogsheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.dialogsheet+xml"/></Types>')
    return data
with zipfile.ZipFile(sys.argv[2], "w", zipfile.ZIP_DEFLATED) as o:
    with zipfile.ZipFile(sys.argv[1]) as z:
        for item in z.infolist():
            o.writestr(item.filename, dialog(item.filename, z.read(item.filename)))
    o.writestr("xl/dialogsheets/sheet1.xml", DIALOG)

STRICT = [(b"http://schemas.openxmlformats.org/officeDocument/2006/relationships", b"http://purl.oclc.org/ooxml/officeDocument/relationships"),
          (b"http://schemas.openxmlformats.org/spreadsheetml/2006/main", b"http://purl.oclc.org/ooxml/spreadsheetml/main"),
          (b"http://schemas.openxmlformats.org/drawingml/2006/", b"http://purl.oclc.org/ooxml/drawingml/")]
def strict(name, data):
    if name.startswith("xl/worksheets/"):
        return None
    if name == "xl/workbook.xml":
        data = re.sub(rb'<sheet [^>]*name="(Data|Summary)"[^>]*/>', b"", data)
        data = re.sub(rb"<definedNames>.*</definedNames>", b"", data)
        data = data.replace(b'activeTab="3"', b'activeTab="1"')
    if name == "xl/_rels/workbook.xml.rels":
        data = re.sub(rb'<Relationship [^>]*worksheets/[^>]*/>', b"", data)
    for a, b in STRICT:
        data = data.replace(a, b)
    return data
with zipfile.ZipFile(sys.argv[3], "w", zipfile.ZIP_DEFLATED) as o:
    with zipfile.ZipFile(sys.argv[1]) as z:
        for item in z.infolist():
            data = strict(item.filename, z.read(item.filename))
            if data is not None:
                o.writestr(item.filename, data)

with zipfile.ZipFile(sys.argv[4], "w", zipfile.ZIP_DEFLATED) as o:
    with zipfile.ZipFile(sys.argv[1]) as z:
        for item in z.infolist():
            data = z.read(item.filename)
            if item.filename == "xl/chartsheets/sheet2.xml":
                data = data[:data.index(b"<sheetView") + 12]
            o.writestr(item.filename, data)
)py";

class SheetKinds : public ::testing::Test {
protected:
    int run(const std::string& command) { return test_support::run_in(m_dir.path(), command + " >/dev/null 2>&1"); }
    int soffice(const std::string& arguments) { return run(test_support::soffice(m_dir.path()) + " " + arguments); }
    std::string path(std::string_view name) const { return "'" + (m_dir / name).string() + "'"; }
    std::string part(std::string_view book, std::string_view name) const {
        return test_support::entry_data(test_support::read_file(m_dir / book), name);
    }
    // Calc's values of the book's first sheet, as raw values.
    std::vector<std::vector<std::string>> calc_values(std::string_view book) {
        EXPECT_EQ(soffice("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false' "
                          "--outdir csv " + path(book)),
                  0);
        const std::string stem(book.substr(0, book.rfind('.')));
        return core::document::delimited::rows(test_support::read_file(m_dir / "csv" / (stem + ".csv")), ',', 100);
    }

    test_support::TempDir m_dir;
};

TEST_F(SheetKinds, ArrayFormulasWhoseInputsChangeAreMarkedNotComputedAndLeftToTheReader) {
    test_support::write_file(m_dir / "arrays.py", arrays_script);
    test_support::write_file(m_dir / "dynamic.py", dynamic_script);
    // Debian's python3 carries python3-openpyxl; another python3 may come first on PATH.
    ASSERT_EQ(run("/usr/bin/python3 arrays.py made.xlsx"), 0);
    ASSERT_EQ(soffice("--convert-to xlsx:\"Calc MS Excel 2007 XML\" --outdir calc made.xlsx"), 0);
    ASSERT_EQ(run("/usr/bin/python3 dynamic.py calc/made.xlsx dynamic.xlsx"), 0);
    ASSERT_EQ(run("cp calc/made.xlsx array.xlsx"), 0);
    {
        // Left without values, the array formulas and what reads their ranges
        // show as not computed from the start; the plain formula alone is not.
        auto book = wb::Workbook::open(m_dir / "made.xlsx");
        ASSERT_TRUE(book) << book.error().text();
        const wb::Sheet& sheet = book->sheets[0];
        for (const wb::CellRef at : {wb::CellRef{0, 0}, wb::CellRef{0, 2}, wb::CellRef{0, 3}})
            EXPECT_TRUE(sheet.stale_cells.contains(at)) << at.a1() << " is shown as computed";
        EXPECT_EQ(sheet.stale_cells.size(), 4u);
    }
    for (const std::string name : {"array.xlsx", "dynamic.xlsx"}) {
        SCOPED_TRACE(name);
        auto book = wb::Workbook::open(m_dir / name);
        ASSERT_TRUE(book) << book.error().text();
        const wb::Sheet& sheet = book->sheets[0];
        ASSERT_TRUE(sheet.cell({0, 0}));
        EXPECT_EQ(sheet.cell({0, 0})->value, wb::CellValue::number(0.5));
        EXPECT_TRUE(sheet.stale_cells.empty());

        ASSERT_TRUE(book->set_input(0, {0, 1}, "18:00"));
        // The anchor, both cells of the two-cell array, and what reads its lower cell.
        for (const wb::CellRef at : {wb::CellRef{0, 0}, wb::CellRef{0, 2}, wb::CellRef{1, 2}, wb::CellRef{0, 3}})
            EXPECT_TRUE(sheet.stale_cells.contains(at)) << at.a1() << " is shown as computed";
        EXPECT_FALSE(sheet.stale_cells.contains({0, 4}));
        // Each keeps the value it showed.
        EXPECT_EQ(sheet.cell({0, 0})->value, wb::CellValue::number(0.5));
        EXPECT_EQ(sheet.cell({1, 2})->value, wb::CellValue::number(5));

        ASSERT_TRUE(book->save(m_dir / ("saved-" + name)));
        // Read back, the book shows what it showed before the save, still marked.
        const wb::Sheet& saved = book->sheets[0];
        ASSERT_TRUE(saved.cell({0, 0}));
        EXPECT_EQ(saved.cell({0, 0})->value, wb::CellValue::number(0.5));
        for (const wb::CellRef at : {wb::CellRef{0, 0}, wb::CellRef{1, 2}, wb::CellRef{0, 3}})
            EXPECT_TRUE(saved.stale_cells.contains(at)) << at.a1() << " is shown as computed after the save";
        const std::string xml = part("saved-" + name, "xl/worksheets/sheet1.xml");
        const std::string anchor = xml.substr(xml.find("<c r=\"A1\""), xml.find("</c>", xml.find("<c r=\"A1\"")) - xml.find("<c r=\"A1\""));
        EXPECT_NE(anchor.find("t=\"array\" ref=\"A1:A1\">AVERAGE(TIMEVALUE(B1:B2))</f>"), std::string::npos) << anchor;
        EXPECT_EQ(anchor.find("<v>"), std::string::npos) << anchor;
        EXPECT_EQ(anchor.find("cm=\"1\"") != std::string::npos, name == "dynamic.xlsx") << anchor;
        EXPECT_NE(xml.find("t=\"array\" ref=\"C1:C2\">LEN(B1:B2)</f>"), std::string::npos) << xml;
        EXPECT_NE(part("saved-" + name, "xl/workbook.xml").find("fullCalcOnLoad=\"1\""), std::string::npos);
    }
    // Calc computes what was left to it: the average of 18:00 and 12:00, and
    // the lengths of the two texts.
    const auto rows = calc_values("saved-array.xlsx");
    ASSERT_GE(rows.size(), 2u);
    ASSERT_GE(rows[0].size(), 4u);
    EXPECT_EQ(rows[0][0], "0.625");
    EXPECT_EQ(rows[0][2], "5");
    EXPECT_EQ(rows[1][2], "5");
    EXPECT_EQ(rows[0][3], "6");
}

TEST_F(SheetKinds, ChartAndDialogSheetsKeepTheirPlaceAndAreNamedWhenAnEditReachesThem) {
    test_support::write_file(m_dir / "charts.py", charts_script);
    ASSERT_EQ(run("/usr/bin/python3 charts.py charts.xlsx dialog.xlsx strict.xlsx broken.xlsx"), 0);

    auto book = wb::Workbook::open(m_dir / "charts.xlsx");
    ASSERT_TRUE(book) << book.error().text();
    ASSERT_EQ(book->sheets.size(), 2u);
    EXPECT_EQ(book->other_sheets,
              (std::vector<wb::OtherSheet>{{"Chart1", wb::SheetKind::Chart, 1, false, "xl/chartsheets/sheet1.xml"},
                                           {"Chart2", wb::SheetKind::Chart, 3, false, "xl/chartsheets/sheet2.xml"}}));
    // The book was left on Chart2.
    EXPECT_EQ(book->active_other, std::optional<std::size_t>(1));

    // A save from another sheet leaves the book there, every chart sheet kept.
    book->active_other.reset();
    book->active_sheet = 1;
    ASSERT_TRUE(book->save(m_dir / "left-on-summary.xlsx"));
    auto again = wb::Workbook::open(m_dir / "left-on-summary.xlsx");
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->other_sheets, book->other_sheets);
    EXPECT_EQ(again->active_other, std::nullopt);
    EXPECT_EQ(again->active_sheet, 1u);
    for (const char* chart : {"xl/chartsheets/sheet1.xml", "xl/chartsheets/sheet2.xml"})
        EXPECT_EQ(part("left-on-summary.xlsx", chart), part("charts.xlsx", chart)) << chart;
    // And back on the chart sheet from there, its tab alone selected.
    again->active_other = 1;
    ASSERT_TRUE(again->save(m_dir / "back.xlsx"));
    EXPECT_NE(part("back.xlsx", "xl/workbook.xml").find("activeTab=\"3\""), std::string::npos);
    const auto selected = [&](std::string_view book, const char* name) {
        return part(book, name).find("tabSelected=\"1\"") != std::string::npos;
    };
    const char* const tabs[] = {"xl/worksheets/sheet1.xml", "xl/chartsheets/sheet1.xml", "xl/worksheets/sheet2.xml",
                                "xl/chartsheets/sheet2.xml"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(selected("back.xlsx", tabs[i]), i == 3) << tabs[i];
    EXPECT_EQ(part("back.xlsx", tabs[1]), part("charts.xlsx", tabs[1]));
    // Left from there on a worksheet, the chart sheet's tab is no longer selected.
    auto back = wb::Workbook::open(m_dir / "back.xlsx");
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(back->active_other, std::optional<std::size_t>(1));
    back->active_other.reset();
    back->active_sheet = 0;
    ASSERT_TRUE(back->save(m_dir / "left-on-data.xlsx"));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(selected("left-on-data.xlsx", tabs[i]), i == 0) << tabs[i];
    EXPECT_EQ(part("left-on-data.xlsx", tabs[3]), part("charts.xlsx", tabs[3]));
    // A chart sheet's part that does not read stays as it is.
    auto broken = wb::Workbook::open(m_dir / "broken.xlsx");
    ASSERT_TRUE(broken) << broken.error().text();
    broken->active_other = 0;
    ASSERT_TRUE(broken->save(m_dir / "saved-broken.xlsx"));
    EXPECT_EQ(part("saved-broken.xlsx", tabs[3]), part("broken.xlsx", tabs[3]));
    EXPECT_TRUE(selected("saved-broken.xlsx", tabs[1]));

    // An edit that names a sheet which is no worksheet says what it is.
    const struct {
        std::string file;
        std::string target;
        std::string said;
    } refused[] = {
        {"dialog.xlsx", "Dialog!A1", "Dialog is a dialog sheet, which is not edited here"},
        {"dialog.xlsx", "chart1!A1", "Chart1 is a chart sheet, which is not edited here"},
        {"strict.xlsx", "Chart2!B2", "Chart2 is a chart sheet, which is not edited here"},
    };
    for (const auto& c : refused) {
        const auto done = test_support::run_cli("xlsx set " + path(c.file) + " '" + c.target + "' 1");
        EXPECT_NE(done.status, 0) << c.target;
        EXPECT_NE(done.out.find(c.said), std::string::npos) << done.out;
    }
    auto dialog = wb::Workbook::open(m_dir / "dialog.xlsx");
    ASSERT_TRUE(dialog) << dialog.error().text();
    ASSERT_FALSE(dialog->other_sheets.empty());
    EXPECT_EQ(dialog->other_sheets[0],
              (wb::OtherSheet{"Dialog", wb::SheetKind::Dialog, 0, false, "xl/dialogsheets/sheet1.xml"}));
    EXPECT_EQ(dialog->active_other, std::optional<std::size_t>(2));

    // A strict book of chart sheets alone: each of them, in order, left on Chart2.
    auto strict = wb::Workbook::open(m_dir / "strict.xlsx");
    ASSERT_TRUE(strict) << strict.error().text();
    EXPECT_TRUE(strict->sheets.empty());
    EXPECT_EQ(strict->other_sheets,
              (std::vector<wb::OtherSheet>{{"Chart1", wb::SheetKind::Chart, 0, false, "xl/chartsheets/sheet1.xml"},
                                           {"Chart2", wb::SheetKind::Chart, 1, false, "xl/chartsheets/sheet2.xml"}}));
    EXPECT_EQ(strict->active_other, std::optional<std::size_t>(1));
}

} // namespace

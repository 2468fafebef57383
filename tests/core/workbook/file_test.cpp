/*
 * Takes workbooks through real files and back: creating, opening, editing, saving and importing
 * CSV, with openpyxl and a spreadsheet converter as independent readers. Most tests save into a
 * temporary directory and then compare the reopened model, another program's output or the raw
 * bytes. Two rules run through them: a save that fails leaves both the target and the edited model
 * as they were, and content that was not edited is written back unchanged. The CSV tests also hold
 * the streamed import to the same bytes as the workbook model.
 */
#include <cmath>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/csv.hpp"
#include "tests/support/files.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

using style::FormatChange;
using test_support::area;
using test_support::at;
using test_support::message;

// Binary mode keeps line ends as they are, which the byte comparisons depend on. A file that
// cannot be opened reads as an empty string.
std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Debian's interpreter carries python3-openpyxl; another python3 may come first on PATH.
std::string openpyxl(const std::filesystem::path& file, std::string_view script) {
    // The script stands inside the shell's double quotes, so its own Python strings use single
    // quotes. The file arrives as sys.argv[1], and the result includes the line break that print
    // adds.
    return test_support::shell("/usr/bin/python3 -c \"import openpyxl,sys; " + std::string(script) + "\" '" +
                               file.string() + "'");
}

TEST(WorkbookFile, BlankHasOneSheetAndAddingNamesTheNext) {
    auto workbook = Workbook::blank();
    ASSERT_TRUE(workbook) << workbook.error().text();
    ASSERT_EQ(workbook->sheets.size(), 1u);
    EXPECT_EQ(workbook->sheets[0].name, "Sheet1");
    EXPECT_EQ(workbook->max_sheet_id, 1u);
    EXPECT_FALSE(workbook->modified);
    auto added = workbook->add_sheet();
    ASSERT_TRUE(added);
    // add_sheet returns the index of the new sheet, not its id.
    EXPECT_EQ(*added, 1u);
    const Sheet& sheet = workbook->sheets[1];
    EXPECT_EQ(sheet.name, "Sheet2");
    // An added sheet has its part path and relationship id settled at once, before any save.
    EXPECT_EQ(sheet.origin, (Origin{Origin::Added{2, "xl/worksheets/sheet2.xml", "rId3"}}));
    EXPECT_TRUE(workbook->modified);

    // With the two names swapped and one in lower case, the next sheet must still get a name and a
    // part path that nothing else uses.
    workbook->sheets[0].name = "sheet2";
    workbook->sheets[1].name = "Sheet1";
    ASSERT_TRUE(workbook->add_sheet());
    EXPECT_EQ(workbook->sheets[2].name, "Sheet3");
    EXPECT_EQ(workbook->sheets[2].path(), "xl/worksheets/sheet3.xml");
    // Names in other_sheets count as taken too: Sheet4 is skipped although sheets holds just three
    // entries.
    workbook->other_sheets.push_back({"Sheet4"});
    ASSERT_TRUE(workbook->add_sheet());
    EXPECT_EQ(workbook->sheets[3].name, "Sheet5");
}

TEST(WorkbookFile, SavedEditsReadBackInOpenpyxlAndCalc) {
    test_support::TempDir dir;
    Workbook workbook = *Workbook::blank();
    ASSERT_TRUE(workbook.add_sheet());
    ASSERT_TRUE(workbook.rename_sheet(0, "Data"));
    // The formula is typed in lower case and uses the name given by the rename just before. It is
    // stored in the sheet's own spelling, as SUM(Data!A1:A3), which openpyxl reads back below.
    ASSERT_TRUE(workbook.set_inputs(0, {{at("A1"), "1"}, {at("A2"), "2"}, {at("A3"), "3"}, {at("B1"), "=sum(data!a1:a3)"}}));
    // The format changes pile up on the same cells: each call sets one property and must leave the
    // earlier ones in place, so the check below expects bold, fill and borders together.
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B3"), {FormatChange::Bold{true}}));
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B3"), {FormatChange::Fill{style::Rgb{255, 255, 0}}}));
    ASSERT_TRUE(workbook.apply_format(0, area("A1:B3"), {FormatChange::Borders{style::BorderChoice::All}}));
    ASSERT_TRUE(workbook.apply_format(0, area("A1"), {FormatChange::Format{style::NumberFormat::Number}}));
    ASSERT_TRUE(workbook.apply_format(0, area("A2"), {FormatChange::Format{style::NumberFormat::Date}}));
    const auto path = dir / "book.xlsx";
    auto saved = workbook.save(path);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_FALSE(workbook.modified);
    EXPECT_EQ(workbook.sheets[0].cell(at("B1"))->value, CellValue::number(6));

    EXPECT_EQ(openpyxl(path, "b=openpyxl.load_workbook(sys.argv[1]); s=b['Data']; print(b.sheetnames, s['B1'].value)"),
              "['Data', 'Sheet2'] =SUM(Data!A1:A3)\n");
    // With data_only openpyxl returns the value stored beside the formula and calculates nothing
    // itself, so the 6 must have been written by save.
    EXPECT_EQ(openpyxl(path, "b=openpyxl.load_workbook(sys.argv[1], data_only=True); print(b['Data']['B1'].value)"),
              "6\n");
    EXPECT_EQ(openpyxl(path, "s=openpyxl.load_workbook(sys.argv[1])['Data']; "
                             "print([(c.font.b, c.fill.fgColor.rgb, c.border.left.style, c.border.bottom.style) "
                             "for c in (s['A1'], s['B3'])])"),
              "[(True, 'FFFFFF00', 'thin', 'thin'), (True, 'FFFFFF00', 'thin', 'thin')]\n");
    // The number format is one of the built-in ones, with id 4, while the date format has to be
    // defined in the file, where custom ids start at 164.
    EXPECT_EQ(openpyxl(path, "s=openpyxl.load_workbook(sys.argv[1])['Data']; print(s['A1'].number_format, "
                             "s['A1']._style.numFmtId, s['A2'].number_format, s['A2']._style.numFmtId >= 164)"),
              "#,##0.00 4 dd.mm.yyyy True\n");

    const auto csv_dir = dir / "csv";
    std::filesystem::create_directory(csv_dir);
    ASSERT_TRUE(test_support::soffice_convert(dir.path(), path, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                                              "csv", csv_dir));
    // Calc counts days from 30 December 1899, so the 2 in A2 shows as 1 January 1900. The 6 comes
    // from the formula in B1, and the empty B2 and B3 still have their separators.
    EXPECT_EQ(read_bytes(csv_dir / "book.csv"), "1.00,6\n01.01.1900,\n3,\n");
}

// A workbook of the 1904 date system (older Mac files) shows its dates as
// their makers do, and an edited save keeps the system.
TEST(WorkbookFile, The1904DateSystemShowsAndStays) {
    test_support::TempDir dir;
    const auto path = dir / "mac.xlsx";
    test_support::shell("/usr/bin/python3 -c \"import openpyxl,sys,datetime; from openpyxl.utils.datetime import CALENDAR_MAC_1904; "
                        "b=openpyxl.Workbook(); b.epoch=CALENDAR_MAC_1904; s=b.active; s['A1']=datetime.date(2024,3,15); "
                        "s['A1'].number_format='yyyy-mm-dd'; s['A2']=datetime.datetime(1904,1,1,6,30); "
                        "s['A2'].number_format='dddd d mmm yyyy h:mm'; b.save(sys.argv[1])\" '" + path.string() + "'");
    auto workbook = Workbook::open(path);
    ASSERT_TRUE(workbook) << workbook.error().text();
    EXPECT_TRUE(workbook->date1904);
    EXPECT_EQ(workbook->sheets[0].display(at("A1")), "2024-03-15");
    // In this system 1 January 1904 is day 0, so A2 holds no whole days, just the fraction 6.5/24,
    // about 0.27. Weekday and date must still come out right at the very start of the count.
    EXPECT_EQ(workbook->sheets[0].display(at("A2")), "Friday 1 Jan 1904 6:30");
    EXPECT_EQ(workbook->to_csv(0), "2024-03-15\nFriday 1 Jan 1904 6:30\n");

    ASSERT_TRUE(workbook->set_input(0, at("B1"), "=A1+1"));
    ASSERT_TRUE(workbook->apply_format(0, area("B1"), {FormatChange::Format{style::NumberFormat::Date}}));
    // The new sheet has to take over the workbook's date system. The two systems lie 1462 days
    // apart, so a TODAY() counted in the other one would miss by about four years.
    const std::size_t added = *workbook->add_sheet();
    ASSERT_TRUE(workbook->set_input(added, at("A1"), "=TODAY()"));
    ASSERT_TRUE(workbook->apply_format(added, area("A1"), {FormatChange::Format{style::NumberFormat::Date}}));
    ASSERT_TRUE(workbook->save(path));
    EXPECT_TRUE(workbook->date1904);
    EXPECT_TRUE(workbook->sheets[added].date1904);
    EXPECT_EQ(workbook->sheets[0].display(at("B1")), "16.03.2024");
    // Read with data_only, so the dates checked are the stored results of the formulas,
    // interpreted by openpyxl under the epoch it finds in the file.
    EXPECT_EQ(openpyxl(path, "b=openpyxl.load_workbook(sys.argv[1], data_only=True); s=b.active; "
                             "print(b.epoch.year, s['A1'].value.date(), s['B1'].value.date(), "
                             "b['Sheet2']['A1'].value.date() == __import__('datetime').date.today())"),
              "1904 2024-03-15 2024-03-16 True\n");
}

TEST(WorkbookFile, ThemeColoursResolveThroughTheFilesTheme) {
    test_support::TempDir dir;
    const auto path = dir / "theme.xlsx";
    test_support::shell("/usr/bin/python3 -c \"import openpyxl,sys; from openpyxl.styles import Font, PatternFill; "
                        "from openpyxl.styles.colors import Color; b=openpyxl.Workbook(); s=b.active; s['A1']=1; "
                        "s['A1'].font=Font(color=Color(theme=4, tint=-0.25)); "
                        "s['A1'].fill=PatternFill('solid', fgColor=Color(theme=1)); b.save(sys.argv[1])\" '" +
                        path.string() + "'");
    auto workbook = Workbook::open(path);
    ASSERT_TRUE(workbook) << workbook.error().text();
    const style::CellFormat& format = workbook->format_at(0, at("A1"));
    // openpyxl's theme has accent1 4F81BD and dk1 black (theme index 1).
    EXPECT_EQ(format.font_color, (style::Rgb{0x3B, 0x61, 0x8E}));
    EXPECT_EQ(format.fill, (style::Rgb{0, 0, 0}));
}

// Every style element of real files interns to itself (or an equal earlier
// one), so nothing is added and the part is written back byte for byte.
TEST(WorkbookFile, RealStylesPartsInternToThemselves) {
    test_support::TempDir dir;
    const auto path = dir / "styled.xlsx";
    test_support::shell("/usr/bin/python3 -c \"import openpyxl,sys; from openpyxl.styles import Font, PatternFill, Border, "
                        "Side, Alignment; b=openpyxl.Workbook(); s=b.active; s['A1']=1; s['A1'].font=Font(bold=True, "
                        "color='FF0000'); s['A2'].fill=PatternFill('solid', fgColor='00FF00'); "
                        "s['A3'].border=Border(left=Side('thin')); s['A4'].alignment=Alignment(horizontal='center'); "
                        "s['A5'].number_format='0.00%'; b.save(sys.argv[1])\" '" + path.string() + "'");
    // Both a styles part written by another program and the one of the blank workbook have to
    // pass.
    for (auto opened : {Workbook::open(path), Workbook::blank()}) {
        ASSERT_TRUE(opened) << opened.error().text();
        style::Styles& styles = opened->styles;
        for (std::string_view name : {"fonts", "fills", "borders", "cellXfs"}) {
            // A copy, so the item ranges being walked stay as they were read even if intern adds
            // to the live collection.
            const style::Collection collection = styles.collections.find(name)->second;
            ASSERT_FALSE(collection.items.empty()) << name;
            for (std::size_t i = 0; i < collection.items.size(); ++i) {
                const auto& item = collection.items[i];
                // An item's start and end are offsets into the source text, so the element is
                // handed over exactly as it stands in the file.
                const std::size_t index =
                    styles.intern(name, std::string_view(styles.source).substr(item.start, item.end - item.start));
                // Not an equality, because an item that repeats an earlier one is found at the
                // earlier index.
                EXPECT_LE(index, i) << name;
            }
        }
        EXPECT_FALSE(styles.is_changed());
        EXPECT_EQ(*styles.to_bytes(), styles.source);
    }
}

TEST(WorkbookFile, ASaveThatCannotBeCreatedLeavesTheTargetAlone) {
    test_support::TempDir dir;
    Workbook workbook = *Workbook::blank();
    // The folder does not exist, so no file can be created there. The error has to name the target
    // the caller asked for, not some temporary path.
    auto missing = workbook.save(dir / "no" / "book.xlsx");
    ASSERT_FALSE(missing);
    ASSERT_NE(missing.error().as_io(), nullptr);
    EXPECT_EQ(missing.error().as_io()->path, dir / "no" / "book.xlsx");
    const auto path = dir / "book.xlsx";
    {
        // The target starts out as something that is not a workbook, so the save has to replace
        // the old contents completely.
        std::ofstream(path) << "before";
    }
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "5"));
    ASSERT_TRUE(workbook.save(path));
    auto reopened = Workbook::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->sheets[0].cell(at("A1"))->value, CellValue::number(5));
    // Neither the failed save nor the successful one may leave a temporary file in the directory.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
    EXPECT_EQ(message(Workbook::open(dir / "absent.xlsx").error()).empty(), false);
}

// Nothing to write but copies of the entries: the model stays as a reload
// would make it, over the bytes just written, and later edits save as usual.
TEST(WorkbookFile, AnUnchangedSaveKeepsTheModelOverTheNewBytes) {
    test_support::TempDir dir;
    Workbook workbook = *Workbook::blank();
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "2"));
    ASSERT_TRUE(workbook.set_input(0, at("A2"), "=A1*3"));
    ASSERT_TRUE(workbook.save(dir / "first.xlsx"));
    // Set by hand with no edit behind it, so the second save has nothing new to write and must
    // still clear the flag.
    workbook.modified = true;
    ASSERT_TRUE(workbook.save(dir / "second.xlsx"));
    const std::string written = read_bytes(dir / "second.xlsx");
    // The workbook must now rest on the bytes of the second file, since later saves copy their
    // unchanged entries from this package.
    const auto package = workbook.package.bytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(package.data()), package.size()), written);
    EXPECT_FALSE(workbook.modified);
    auto reread = Workbook::open(dir / "second.xlsx");
    ASSERT_TRUE(reread) << reread.error().text();
    // Stored cells and computed results are compared separately: a model that kept one but lost
    // the other would differ from a fresh read.
    EXPECT_EQ(workbook.sheets[0].cells, reread->sheets[0].cells);
    EXPECT_EQ(workbook.sheets[0].computed, reread->sheets[0].computed);

    // An edit after the unchanged save must still recalculate and be written: 5*3 gives 15 in A2.
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "5"));
    ASSERT_TRUE(workbook.save(dir / "third.xlsx"));
    auto edited = Workbook::open(dir / "third.xlsx");
    ASSERT_TRUE(edited) << edited.error().text();
    EXPECT_EQ(edited->sheets[0].cell(at("A2"))->value, CellValue::number(15));
}

// A workbook opened with its sheets unread saves as one read whole would, and
// copies a sheet that no reader accepts as it is; a sheet part that is not
// there is still refused.
TEST(WorkbookFile, SheetsUnreadAreCopiedAsTheyAre) {
    struct Case {
        std::string_view name;
        std::optional<std::string> sheet_data; // none: the sheet's entry left out
        bool reads = true;                     // by Workbook::open
    };
    // The second and third cases are refused by a full read but can still be copied, since the
    // sheet is not parsed. Row 1048577 is one past the last row a worksheet has.
    const Case cases[] = {
        {"cells and a formula without a value",
         R"(<sheetData><row r="1"><c r="A1"><v>2</v></c><c r="B1"><f>A1*3</f></c></row></sheetData>)"},
        {"an element left open", "<sheetData><row r=\"1\">", false},
        {"a cell past the last row", R"(<sheetData><row r="1048577"><c><v>1</v></c></row></sheetData>)", false},
        {"no part", std::nullopt, false},
    };
    const std::string sheet_part = "xl/worksheets/sheet1.xml";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        auto entries = template_parts::blank_entries();
        // For the case without data the whole sheet entry goes, while the parts that refer to it
        // stay. The loop below then finds no such entry and does not touch the empty optional.
        std::erase_if(entries, [&](const auto& entry) { return entry.first == sheet_part && !c.sheet_data; });
        for (auto& [name, text] : entries)
            if (name == sheet_part)
                text.replace(text.find("<sheetData/>"), 12, *c.sheet_data);
        const auto bytes = *package::build(entries);
        std::ofstream(dir / "in.xlsx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        auto whole = Workbook::open(dir / "in.xlsx");
        auto unread = Workbook::open_sheets_unread(dir / "in.xlsx");
        ASSERT_EQ(whole.has_value(), c.reads);
        // Leaving sheets unread does not excuse a missing part: both ways of opening must fail
        // with the same message.
        if (!c.sheet_data) {
            ASSERT_FALSE(unread);
            EXPECT_EQ(message(unread.error()), message(whole.error()));
            continue;
        }
        ASSERT_TRUE(unread) << message(unread.error());
        ASSERT_EQ(unread->sheets.size(), 1U);
        EXPECT_EQ(unread->sheets[0].name, "Sheet1");
        // The cells stay empty even where the file has some, as a sign that the sheet was left
        // unread.
        EXPECT_TRUE(unread->sheets[0].cells.empty());
        ASSERT_TRUE(unread->save(dir / "unread.xlsx"));
        EXPECT_FALSE(unread->modified);
        const std::string saved = read_bytes(dir / "unread.xlsx");
        const auto* data = reinterpret_cast<const std::byte*>(saved.data());
        auto reread = package::Package::open(std::vector<std::byte>(data, data + saved.size()));
        ASSERT_TRUE(reread);
        // Every entry must come back with the text it was built from, the malformed sheets
        // included. The formula without a value must not gain one on the way.
        for (const auto& [name, text] : entries)
            EXPECT_EQ(**reread->read_text(name), text) << name;
        // Where a full read succeeds, its save has to match the unread one byte for byte; the
        // malformed sheets have no such counterpart.
        if (whole) {
            ASSERT_TRUE(whole->save(dir / "whole.xlsx"));
            EXPECT_EQ(read_bytes(dir / "whole.xlsx"), saved);
        }
    }
}

TEST(WorkbookFile, AWriteThatDoesNotReadBackLeavesTheTargetByteIdentical) {
    struct Case {
        std::string_view name;
        std::function<void(Workbook&)> damage;
        std::string_view refusal; // empty: the reader's own error
    };
    const std::vector<Case> cases = {
        {"a style element the writer splices in as it is, but no reader accepts",
         [](Workbook& w) {
             // The unclosed element goes into the styles text unparsed, so the damage appears when
             // the written package is read back. The edit after it gives the save something to
             // write.
             w.styles.intern("fonts", "<font><b></font>");
             ASSERT_TRUE(w.set_input(0, at("A1"), "2"));
         },
         ""},
        {"a value no file number reads back as",
         [](Workbook& w) {
             // set_cell is called on the sheet directly, so the edit mark and the modified flag
             // are set here by hand to make the save write A1.
             w.sheets[0].set_cell(at("A1"), CellValue::number(std::nan("")), std::nullopt);
             w.sheets[0].edits[at("A1")] = Edit::Content;
             w.modified = true;
         },
         "the saved workbook would lose cell A1 of sheet \"Sheet1\"; nothing was written"},
    };
    for (const auto& c : cases) {
        test_support::TempDir dir;
        const auto path = dir / "book.xlsx";
        Workbook workbook = *Workbook::blank();
        ASSERT_TRUE(workbook.set_input(0, at("A1"), "1"));
        ASSERT_TRUE(workbook.save(path));
        const std::string before = read_bytes(path);
        c.damage(workbook);
        // A copy taken before the save, to show afterwards that the refused save did not disturb
        // the edit.
        const Cell edited = *workbook.sheets[0].cell(at("A1"));
        auto saved = workbook.save(path);
        ASSERT_FALSE(saved) << c.name;
        if (!c.refusal.empty()) {
            EXPECT_EQ(message(saved.error()), c.refusal) << c.name;
        }
        EXPECT_EQ(read_bytes(path), before) << c.name;
        // The flag stays set, so the edits still count as unsaved after the refusal.
        EXPECT_TRUE(workbook.modified) << c.name;
        // The inputs are compared and not the values, since a NaN is unequal even to itself.
        EXPECT_EQ(workbook.sheets[0].cell(at("A1"))->input(), edited.input()) << c.name;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
    }
}

TEST(WorkbookFile, CsvImportTypesEveryField) {
    auto workbook = Workbook::from_csv("12,012,1.50,true,=SUM(A1), 7, TRUE,-0,0e3,\"\"\n", "Data?");
    ASSERT_TRUE(workbook) << workbook.error().text();
    const Sheet& sheet = workbook->sheets[0];
    EXPECT_EQ(sheet.name, "Data");
    // Text that would lose its form as a number stays text: 012, 0e3 and the 7 with a space before
    // it. A boolean is recognised despite its leading space, and a formula is imported as text and
    // does not run.
    const std::vector<std::pair<std::string, CellValue>> expected = {
        {"A1", CellValue::number(12)},     {"B1", CellValue::text("012")},  {"C1", CellValue::number(1.5)},
        {"D1", CellValue::boolean(true)},  {"E1", CellValue::text("=SUM(A1)")}, {"F1", CellValue::text(" 7")},
        {"G1", CellValue::boolean(true)},  {"H1", CellValue::number(-0.0)}, {"I1", CellValue::text("0e3")},
    };
    for (const auto& [ref, value] : expected) {
        ASSERT_NE(sheet.cell(at(ref)), nullptr) << ref;
        EXPECT_EQ(sheet.cell(at(ref))->value, value) << ref;
    }
    // An empty field makes no cell at all, even when it was quoted.
    EXPECT_EQ(sheet.cell(at("J1")), nullptr);
    EXPECT_TRUE(workbook->modified);
    EXPECT_EQ(Workbook::from_csv("a", "???")->sheets[0].name, "Sheet1");
}

TEST(WorkbookFile, CsvImportRefusesMoreThanASheet) {
    // One line break per record makes 1048577 rows, one more than a worksheet holds; taking one
    // away below reaches the limit exactly.
    std::string rows(1048577, '\n');
    auto refused = Workbook::from_csv(rows, "x");
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "CSV is larger than a worksheet");
    rows.pop_back();
    EXPECT_TRUE(Workbook::from_csv(rows, "x"));
    // 16384 commas separate 16385 fields, one more than the columns of a worksheet.
    EXPECT_EQ(message(Workbook::from_csv(std::string(16384, ','), "x").error()), "CSV is larger than a worksheet");
    // The streamed import refuses the same texts, and takes the largest.
    rows.push_back('\n');
    EXPECT_EQ(message(Workbook::csv_package(rows, "x").error()), "CSV is larger than a worksheet");
    rows.pop_back();
    EXPECT_TRUE(Workbook::csv_package(rows, "x"));
    EXPECT_EQ(message(Workbook::csv_package(std::string(16384, ','), "x").error()), "CSV is larger than a worksheet");
}

// Written as it is read, the package is the very one the workbook model saves.
TEST(WorkbookFile, CsvPackageIsTheModelsSave) {
    // The texts gather the places where two import paths could drift apart: no input, blank rows,
    // a byte order mark, a lone CR at the end, markup characters, outer spaces, extreme numbers
    // and text after a closing quote.
    const std::string_view texts[] = {
        "",
        "a",
        "\n\n,,\n",
        "12,012,1.50,true,=SUM(A1), 7, TRUE,-0,0e3,\"\"\n",
        "\xEF\xBB\xBFx;y\r\n\"q;1\";007\r\n;;\r\n;;last\r",
        ",,,c\n\"multi\nline\",\"<&>\",\" lead\",1e300,-1e-7\n\t\tx\t\"un\"closed",
    };
    for (const std::string_view text : texts) {
        // The names cover a plain one, one with characters that XML must escape, and an empty one
        // that needs a replacement.
        for (const std::string_view name : {"Sheet1", "Data & <more>", ""}) {
            auto model = Workbook::from_csv(text, name);
            ASSERT_TRUE(model) << text;
            auto saved = model->to_bytes();
            ASSERT_TRUE(saved) << text;
            auto streamed = Workbook::csv_package(text, name);
            ASSERT_TRUE(streamed) << text << "\n" << streamed.error().text();
            // Comparing inside EXPECT_TRUE keeps a failure from printing both packages in full.
            EXPECT_TRUE(*streamed == *saved) << text << " as " << name;
        }
    }
}

// The same Cyrillic table as the spreadsheet programs of a Russian or Uzbek
// system export it, made by iconv: every encoding gives the same cells.
TEST(WorkbookFile, CsvFilesInEveryEncodingGiveOneWorkbook) {
    test_support::TempDir dir;
    const std::string table = "Номи;Сони;Нарх\r\nОлма;5;\"1,25\"\r\nНок, ўрик;3;2.5\r\nЖами;8;\r\n";
    test_support::write_file(dir / "utf8.csv", table);
    const auto file = [&](std::string_view name) { return "'" + (dir / name).string() + "'"; };
    struct Case {
        std::string_view name;
        std::string command; // makes the file from utf8.csv
    };
    // The first case leaves the file as it is, and one UTF-16 file has no mark, so its encoding
    // must be found from the bytes alone. The marks are written in octal because that is the
    // escape every POSIX printf knows.
    const std::vector<Case> cases = {
        {"utf8.csv", "true"},
        {"utf8-bom.csv", "{ printf '\\357\\273\\277'; cat " + file("utf8.csv") + "; } > " + file("utf8-bom.csv")},
        {"cp1251.csv", "iconv -f UTF-8 -t WINDOWS-1251 " + file("utf8.csv") + " > " + file("cp1251.csv")},
        {"utf16le.csv", "iconv -f UTF-8 -t UTF-16LE " + file("utf8.csv") + " > " + file("utf16le.csv")},
        {"utf16le-bom.csv",
         "{ printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE " + file("utf8.csv") + "; } > " + file("utf16le-bom.csv")},
        {"utf16be-bom.csv",
         "{ printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE " + file("utf8.csv") + "; } > " + file("utf16be-bom.csv")},
    };
    std::optional<CellMap> first;
    for (const auto& c : cases) {
        ASSERT_EQ(test_support::run_shell(c.command).status, 0) << c.name;
        const std::string bytes = read_bytes(dir / c.name);
        // Passed as bytes and not as text, so the import has to work out the encoding itself.
        auto workbook = Workbook::from_csv(std::as_bytes(std::span(bytes)), "Table");
        ASSERT_TRUE(workbook) << c.name;
        const Sheet& sheet = workbook->sheets[0];
        // A missing cell gives an empty value, so a wrong import fails the comparison instead of
        // dereferencing null.
        const auto value = [&](std::string_view a1) { return sheet.cell(at(a1)) ? sheet.cell(at(a1))->value : CellValue(); };
        EXPECT_EQ(value("A3"), CellValue::text("Нок, ўрик")) << c.name;
        // Neither comma may split a field, since the semicolon is the delimiter here; for the same
        // reason 1,25 stays text while the 8 in B4 becomes a number.
        EXPECT_EQ(value("C2"), CellValue::text("1,25")) << c.name;
        EXPECT_EQ(value("B4"), CellValue::number(8)) << c.name;
        // The plain UTF-8 file comes first and sets the cells that the other encodings must
        // reproduce.
        if (!first)
            first = sheet.cells;
        EXPECT_EQ(sheet.cells, *first) << c.name;
    }
}

} // namespace
} // namespace core::workbook

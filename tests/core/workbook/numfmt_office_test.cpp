#include <fstream>
#include <algorithm>

#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/csv.hpp"
#include "tests/support/office_convert.hpp"
#include "tests/support/shell.hpp"
#include "tests/support/temp_dir.hpp"

namespace core::workbook {
namespace {

struct Pair {
    double value;
    std::string code;
};

// Values and codes as people use them; openpyxl writes them, Calc renders them.
const std::vector<Pair> pairs = {
    {1234.5678, "General"},      {0.1, "General"},           {-42, "General"},          {1e15, "General"},
    {1234.5678, "0"},            {1234.5678, "0.00"},         {1234.5678, "#,##0"},      {1234.5678, "#,##0.00"},
    {-1234.5, "#,##0.00"},       {0.256, "0%"},               {0.256, "0.00%"},          {12345.678, "0.00E+00"},
    {5, "00"},                   {42, "00000"},               {-5, "#,##0;(#,##0)"},     {0, "#,##0;-#,##0;\"zero\""},
    {45291, "dd.mm.yyyy"},       {45291, "yyyy-mm-dd"},       {45291.75, "hh:mm:ss"},    {45291.75, "h:mm AM/PM"},
    {1.5, "[h]:mm:ss"},          {45291.5, "dd.mm.yyyy hh:mm"}, {1500000, "#,##0 \"so'm\""}, {3.14159, "0.0"},
    {0.5, "# ?/?"},              {60, "dd.mm.yyyy"},          {1, "d-mmm-yy"},           {45291, "mmmm d, yyyy"},
    {1234.5, "#,##0.00 [$€-407]"}, {1234.5, "[$$-409]#,##0.00"}, {-1, "\"$\"#,##0"},    {-1234.5, "[$$-409]#,##0.00"},
    {0, "0;-0;\"zero\""},          {-5, "0;\"neg\""},            {0, "0;-0;"},             {-1.5, "0.0\" kg\""},
    {0.5 + 0.25 / 86400, "h:mm:ss.00"}, {45291.75 + 1.5 / 86400, "dd.mm.yyyy hh:mm:ss.0"},
    {2.5, "\"$\"#,##0.00_);(\"$\"#,##0.00)"}, {-2.5, "\"$\"#,##0.00_);[Red](\"$\"#,##0.00)"},
};

// Where Calc shows another text, and why ours stands.
struct Reasoned {
    double value;
    std::string code;
    std::string calc;
    bool date1904 = false; // differs in the 1904 date system, not in the 1900 one
};
const std::vector<Reasoned> reasoned = {
    // General keeps at most 11 significant digits and then switches to the
    // exponent form, as the other spreadsheet programs' General does; Calc
    // writes the whole integer.
    {1e15, "General", "1000000000000000"},
    {1e15, "General", "1000000000000000", true},
    // The 1900 date system counts the day 1900-02-29 that the calendar lacks
    // (serial 60), as files written by other spreadsheet programs expect;
    // Calc's dates before March 1900 are one day earlier.
    {60, "dd.mm.yyyy", "28.02.1900"},
    {1, "d-mmm-yy", "31-Dec-99"},
    // Fractions render as General by the format rules.
    {0.5, "# ?/?", " 1/2"},
    {0.5, "# ?/?", " 1/2", true},
};

// openpyxl writes every pair into a workbook of the date system, Calc saves
// it as shown, and our display texts must agree.
void expect_calcs_texts(bool date1904) {
    test_support::TempDir dir;
    const auto script = dir / "make.py";
    {
        std::ofstream out(script);
        out << "import openpyxl, sys\nfrom openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
               "b = openpyxl.Workbook()\ns = b.active\n";
        if (date1904)
            out << "b.epoch = CALENDAR_MAC_1904\n";
        for (std::size_t i = 0; i < pairs.size(); ++i)
            out << fmt::format("c = s.cell({}, 1, {:.17g})\nc.number_format = {}\n", i + 1, pairs[i].value,
                               "'" + [&] {
                                   std::string escaped;
                                   for (char ch : pairs[i].code) {
                                       if (ch == '\'' || ch == '\\')
                                           escaped += '\\';
                                       escaped += ch;
                                   }
                                   return escaped;
                               }() + "'");
        out << "b.save(sys.argv[1])\n";
    }
    const auto path = dir / "formats.xlsx";
    test_support::shell("/usr/bin/python3 '" + script.string() + "' '" + path.string() + "'");
    ASSERT_TRUE(test_support::soffice_convert(dir.path(), path, "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                                              "csv"));
    std::ifstream in(dir / "formats.csv", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto rows = csv::parse(text);
    ASSERT_EQ(rows.size(), pairs.size()) << text;

    auto workbook = Workbook::open(path);
    ASSERT_TRUE(workbook) << workbook.error().text();
    EXPECT_EQ(workbook->date1904, date1904);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const CellRef at{static_cast<std::uint32_t>(i), 0};
        ASSERT_NE(workbook->sheets[0].cell(at), nullptr);
        const auto known = std::ranges::find_if(reasoned, [&](const Reasoned& r) {
            return r.value == pairs[i].value && r.code == pairs[i].code && r.date1904 == date1904;
        });
        if (known != reasoned.end()) {
            EXPECT_EQ(rows[i][0], known->calc) << "Calc changed for " << known->code;
            continue;
        }
        EXPECT_EQ(workbook->sheets[0].display(at), rows[i][0]) << pairs[i].value << " with " << pairs[i].code;
    }
}

TEST(NumberFormatsAgainstCalc, DisplayTextsMatchCalcsCsv) { expect_calcs_texts(false); }

// Older Mac workbooks count days from 1904-01-01.
TEST(NumberFormatsAgainstCalc, DisplayTextsOfThe1904DateSystemMatchCalcsCsv) { expect_calcs_texts(true); }

} // namespace
} // namespace core::workbook

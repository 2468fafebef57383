// Workbooks through `translate-doc` with the script engine: every sheet
// gives the same numbers after LibreOffice recalculates it, and in an XLSX
// the translated sheet names reach every reference to them.
#include <gtest/gtest.h>

#include "office_files.hpp"

namespace translate_doc_test {
namespace {

namespace fs = std::filesystem;

// An exact count rather than a mere presence check: 0 states that the text must be gone, and 1
// also catches a reference written twice.
struct Fragment {
    const char* part;
    const char* text;
    std::size_t count; // occurrences of `text` in the copy's part
};

// One output format and what its translation may touch. Entries in required must have changed, and
// an entry that changed must be in allowed; a part listed only in allowed, such as styles.xml for
// ODS, may go either way.
struct WorkbookCase {
    const char* label;
    const char* filter;
    const char* extension;
    std::set<std::string> required;
    std::set<std::string> allowed;
    std::map<std::string, std::string> sheets; // source sheet name to the copy's
    std::vector<Fragment> fragments;
    const char* report; // the counts the command prints
};

// Counts matches that do not overlap. The wanted text must not be empty, or the search would never
// move forward.
std::size_t count_of(std::string_view text, std::string_view wanted) {
    std::size_t count = 0;
    for (auto at = text.find(wanted); at != std::string_view::npos; at = text.find(wanted, at + wanted.size()))
        ++count;
    return count;
}

// The XLSX case expects renamed sheets, the ODS case unchanged ones. Both report 12 for different
// reasons: "Olma" stands in two cells, which XLSX shares as one string, giving 10 + 2 sheet names,
// while ODS counts 11 cells + 1 footer.
const WorkbookCase workbook_cases[] = {
    {"xlsx", "xlsx:Calc MS Excel 2007 XML", "xlsx",
     {"xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"},
     {"xl/workbook.xml", "xl/sharedStrings.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"},
     {{"Savdo", "Савдо"}, {"Oylik hisobot", "Ойлик ҳисобот"}},
     {{"xl/workbook.xml", R"(<sheet name="Савдо")", 1},
      {"xl/workbook.xml", R"(<sheet name="Ойлик ҳисобот")", 1},
      {"xl/workbook.xml", ">Савдо!$B$5</definedName>", 1},
      {"xl/workbook.xml", "Savdo", 0},
      {"xl/worksheets/sheet1.xml", "'Ойлик ҳисобот'!B1/2</f>", 1},
      {"xl/worksheets/sheet2.xml", "SUM(Савдо!B2:B4)*2</f>", 1},
      {"xl/worksheets/sheet2.xml", "\"Savdo!A1\"&amp;Савдо!A2</f>", 1},
      {"xl/worksheets/sheet2.xml", "<formula1>Савдо!$A$2:$A$4</formula1>", 1},
      {"xl/worksheets/sheet2.xml", R"(location="Савдо!A1")", 1},
      // the string literal and the cached result that repeats it
      {"xl/worksheets/sheet2.xml", "Savdo", 2},
      {"xl/sharedStrings.xml", "Маҳсулот", 1},
      {"xl/sharedStrings.xml", "Mahsulot", 0}},
     // ten shared strings and two sheet names
     "Translated 12 · simplified 0 · skipped 0"},
    {"ods", "ods", "ods",
     {"content.xml"},
     {"content.xml", "styles.xml"},
     {{"Savdo", "Savdo"}, {"Oylik hisobot", "Oylik hisobot"}},
     {{"content.xml", R"(table:name="Savdo")", 1},
      {"content.xml", ">Маҳсулот<", 1},
      {"content.xml", ">Umumiy summa<", 0}},
     // eleven text cells and the page footer
     "Translated 12 · simplified 0 · skipped 0"},
};

class Workbooks : public testing::TestWithParam<WorkbookCase> {};

TEST_P(Workbooks, KeepTheirNumbersAndReferences) {
    const auto& c = GetParam();
    TempDir dir;
    const Office office(dir);
    // No folder is passed, so the workbook lands beside book.fods in the temporary directory,
    // where the copy is looked for later.
    const auto source = office.convert(write_file(dir, "book.fods", book_fods), c.filter, c.extension);
    ASSERT_TRUE(source);

    const auto [status, out] = to_cyrillic(*source);
    ASSERT_EQ(status, 0) << out;
    const auto copy = dir.path() / fmt::format("book.uz_cyrillic.{}", c.extension);
    ASSERT_TRUE(fs::exists(copy)) << out;
    EXPECT_NE(out.find(c.report), std::string::npos) << out;

    const auto changed = changed_entries(*source, copy);
    for (const auto& part : c.required)
        EXPECT_TRUE(changed.contains(part)) << part;
    // The reverse check: no part outside the allowed set may differ.
    for (const auto& part : changed)
        EXPECT_TRUE(c.allowed.contains(part)) << part;
    for (const auto& fragment : c.fragments)
        EXPECT_EQ(count_of(entry(copy, fragment.part), fragment.text), fragment.count)
            << fragment.part << ": " << fragment.text;

    const auto before = office.sheet_numbers(*source);
    const auto after = office.sheet_numbers(copy);
    // A failed export gives an empty map, so the sizes are checked before the sheets are compared.
    ASSERT_EQ(before.size(), c.sheets.size());
    ASSERT_EQ(after.size(), c.sheets.size());
    for (const auto& [old_name, new_name] : c.sheets) {
        ASSERT_TRUE(before.contains(old_name) && after.contains(new_name)) << old_name << " → " << new_name;
        // Two empty lists would compare equal and prove nothing.
        EXPECT_FALSE(before.at(old_name).empty()) << old_name;
        // The numbers are compared as text and in order. A formula that no longer resolves exports
        // an error text, which is not numeric, so the copy's list comes out shorter.
        EXPECT_EQ(after.at(new_name), before.at(old_name)) << new_name;
    }
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(TranslateDoc, Workbooks, testing::ValuesIn(workbook_cases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace translate_doc_test

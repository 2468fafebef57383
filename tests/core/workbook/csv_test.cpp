/*
 * Checks CSV handling from raw bytes to exported text: choosing a delimiter, splitting records,
 * quoting fields, decoding other encodings and writing out a sheet as it is displayed. Reading and
 * writing are tested as a pair, so text made by to_tsv or line has to parse back to the same
 * records. The export tests compare the whole output string, so changed number formatting shows up
 * here too.
 */
#include <gtest/gtest.h>

#include "books.hpp"
#include "core/workbook/csv.hpp"

namespace core::workbook {
namespace {

using test_support::at;
using test_support::book;

TEST(Csv, DetectsTheDelimiter) {
    // Two semicolons beat one comma; at two each the semicolon beats the tab, and at one each the
    // comma beats the semicolon. The long case has its two tabs on the eleventh line and still
    // expects the comma, so delimiters that far down do not count.
    const std::vector<std::pair<std::string, char>> cases = {
        {"a;b;c,d\n", ';'},
        {"a\tb\tc;d;e\n", ';'},
        {"a,b;c\n", ','},
        {"\"x;y;z\",w\n", ','},
        {"a\tb\n", '\t'},
        {"plain\n", ','},
        {std::string(10 * 2, 'x').replace(1, 0, "\n\n\n\n\n\n\n\n\n\n") + "a\tb\tc\n", ','},
        {"\"a\nb\",c;d;e\n", ';'},
    };
    for (const auto& [text, delimiter] : cases)
        EXPECT_EQ(csv::detect(text), delimiter) << text;
}

TEST(Csv, SplitsRecordsAndQuotes) {
    using R = std::vector<csv::Record>;
    // CRLF, a lone CR and LF all end a record, but a CRLF inside quotes becomes one LF. A quote
    // opens a quoted field only as its first character. Empty text has no records, while a single
    // line break has one record with one empty field.
    const std::vector<std::pair<std::string, R>> cases = {
        {"a,b\n", R{{"a", "b"}}},
        {"a,b", R{{"a", "b"}}},
        {"\n", R{{""}}},
        {"", R{}},
        {"a\r\nb\rc\n", R{{"a"}, {"b"}, {"c"}}},
        {"\"x\r\ny\",z\n", R{{"x\ny", "z"}}},
        {"\"say \"\"hi\"\"\"\n", R{{"say \"hi\""}}},
        {"a\"b,c\n", R{{"a\"b", "c"}}},
        {" \"q\",1\n", R{{" \"q\"", "1"}}},
        {"\"open,end", R{{"open,end"}}},
        {"\"\"\n", R{{""}}},
        {",\n", R{{"", ""}}},
        {"\"ab\"cd,e", R{{"abcd", "e"}}},
        {"a\n\nb\n", R{{"a"}, {""}, {"b"}}},
    };
    for (const auto& [text, records] : cases)
        EXPECT_EQ(csv::split(text, ','), records) << text;
    EXPECT_EQ(csv::parse("\xEF\xBB\xBF" "a,b"), (R{{"a", "b"}}));
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(csv::field(" a b ", ','), " a b ");
    EXPECT_EQ(csv::field("a,b", ','), "\"a,b\"");
    EXPECT_EQ(csv::field("a,b", '\t'), "a,b");
    EXPECT_EQ(csv::field("x\"y", ','), "\"x\"\"y\"");
    EXPECT_EQ(csv::field("x\ry", ','), "\"x\ry\"");
    EXPECT_EQ(csv::line({"1", "a,b", ""}), "1,\"a,b\",\n");
    EXPECT_EQ(csv::to_tsv({}), "");
    // A first cell that itself starts with a byte order mark is quoted, or
    // reading the text back would take the mark for the file's own.
    const std::vector<csv::Record> marked{{"\xEF\xBB\xBF" "a", "b"}};
    EXPECT_EQ(csv::to_tsv(marked), "\"\xEF\xBB\xBF" "a\"\tb\n");
    EXPECT_EQ(csv::parse_tsv(csv::to_tsv(marked)), marked);
    EXPECT_EQ(csv::parse(csv::line(marked[0])), marked);
}

TEST(Csv, DecodesLegacyAndUtf16Files) {
    // "Жами,5" in windows-1251 and in UTF-16 LE with its mark.
    const std::string cp1251 = "\xC6\xE0\xEC\xE8,5\n\xD1\xF3\xEC\xEC\xE0,6\n";
    EXPECT_EQ(csv::decode(std::as_bytes(std::span(cp1251))), "Жами,5\nСумма,6\n");
    // The length is given because the bytes contain zeros: built from the bare literal, the string
    // would end after the comma.
    const std::string utf16("\xFF\xFE\x16\x04\x30\x04,\x00" "5\x00", 10);
    EXPECT_EQ(csv::decode(std::as_bytes(std::span(utf16))), "Жа,5");
}

TEST(Csv, ExportsTheUsedAreaAsDisplayed) {
    Workbook workbook = book({"Sheet1"});
    ASSERT_TRUE(workbook.set_input(0, at("C2"), "x"));
    // The area starts at A1 wherever the first filled cell is, so C2 alone gives two rows of three
    // fields.
    EXPECT_EQ(workbook.to_csv(0), ",,\n,,x\n");
    ASSERT_TRUE(workbook.set_input(0, at("A1"), "1234.5"));
    workbook.sheets[0].cells[at("A1")].number_format = "#,##0.00";
    ASSERT_TRUE(workbook.set_input(0, at("B1"), "=A1*2"));
    EXPECT_EQ(workbook.to_csv(0), "\"1,234.50\",2469,\n,,x\n");
    EXPECT_EQ(workbook.to_csv(0, {.byte_order_mark = true}), "\xEF\xBB\xBF\"1,234.50\",2469,\n,,x\n");
    EXPECT_EQ(workbook.to_csv(3), "");
    EXPECT_EQ(book({"Empty"}).to_csv(0), "");
}

TEST(Csv, ExportGuardsTextThatWouldRunAsAFormula) {
    Workbook workbook = book({"Sheet1"});
    for (const auto& [ref, text] : std::vector<std::pair<std::string, std::string>>{
             {"A1", "=1+1"}, {"B1", "+x"}, {"C1", "-y"}, {"D1", "@z"}, {"E1", "\tt"}, {"F1", "\rr"}, {"G1", "ok"}})
        ASSERT_TRUE(workbook.set_text(0, at(ref), text));
    // A typed number keeps its minus sign unguarded; the apostrophe is for text.
    ASSERT_TRUE(workbook.set_input(0, at("H1"), "-5"));
    // A typed CR is stored as LF, which no spreadsheet reads as a formula start.
    EXPECT_EQ(workbook.to_csv(0), "'=1+1,'+x,'-y,'@z,'\tt,\"\nr\",ok,-5\n");
    EXPECT_EQ(workbook.to_csv(0, {.guard_formulas = false}), "=1+1,+x,-y,@z,\tt,\"\nr\",ok,-5\n");
}

} // namespace
} // namespace core::workbook

// Delimited text: records of fields split by one delimiter character with
// double-quote quoting, for CSV files and the tab-separated clipboard. No
// input is refused: malformed quoting reads as the rules below say.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core::workbook::csv {

using Record = std::vector<std::string>;

// One record at a time, as split gives them, holding none but the current.
class Reader {
public:
    // Over `text` with `delimiter`; the text must outlive the reader.
    Reader(std::string_view text, char delimiter) : m_text(text), m_delimiter(delimiter) {}
    // As parse reads a text: byte-order mark skipped, delimiter detected.
    static Reader of(std::string_view text);
    // The next record into `record`; false after the last.
    bool next(Record& record);

private:
    std::string_view m_text;
    char m_delimiter;
    std::size_t m_at = 0;
};

// Lines end at LF, CR LF or a lone CR; a text ending in a line end gets no
// empty last record.
std::vector<Record> split(std::string_view text, char delimiter);
// Comma, semicolon or tab, by counts outside quotes over the first ten lines.
char detect(std::string_view text);
// A leading UTF-8 byte-order mark skipped, the delimiter detected.
std::vector<Record> parse(std::string_view text);
std::vector<Record> parse_tsv(std::string_view text);

// Quoted when it holds the delimiter, a line end or a double quote.
std::string field(std::string_view text, char delimiter);
// The fields joined, ending in LF.
std::string joined(const std::vector<std::string>& fields, char delimiter);
std::string line(const std::vector<std::string>& fields);
std::string to_tsv(const std::vector<Record>& records);

// File bytes as text: byte-order mark, UTF-16, UTF-8, else the legacy
// charset detector, so windows-1251 exports keep their letters.
std::string decode(std::span<const std::byte> bytes);

// A text cell another program would run as a formula when it opens the
// export: it starts with "=", "+", "-", "@", tab or CR.
bool looks_like_formula(std::string_view text);

} // namespace core::workbook::csv

/*
 * Splits delimited text into records and writes records back out. Reader walks the text once,
 * keeping its position between calls, and split and parse collect what it yields; parse first
 * drops a byte-order mark and lets detect pick the delimiter. In the other direction field quotes
 * what needs it, and joined and to_tsv build lines from its results.
 */
#include "core/workbook/csv.hpp"

#include "core/text/decode.hpp"

namespace core::workbook::csv {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::string_view without_mark(std::string_view text) {
    if (text.starts_with(byte_order_mark))
        text.remove_prefix(byte_order_mark.size());
    return text;
}

} // namespace

bool Reader::next(Record& record) {
    record.clear();
    if (m_at >= m_text.size())
        return false;
    std::string current;
    bool quoted = false;
    const std::string_view text = m_text;
    // The index is a reference to m_at, so the place reached here is where the next call resumes.
    for (std::size_t& i = m_at; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" yields a"b, and the second quote is
                // skipped so that it does not close the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    current += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else if (c == '\r') {
                // A line end inside quotes is stored as a single LF, whether it came as CR LF or a
                // lone CR.
                current += '\n';
                if (i + 1 < text.size() && text[i + 1] == '\n')
                    ++i;
            } else {
                current += c;
            }
            continue;
        }
        // A quote opens a quoted field only while nothing has been gathered; in ab"c it is an
        // ordinary character.
        if (c == '"' && current.empty()) {
            quoted = true;
        } else if (c == m_delimiter) {
            record.push_back(std::move(current));
            // A moved-from string has unspecified content, and the test for an opening quote needs
            // it empty.
            current.clear();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            // The return skips the loop's own increment, so the line end is stepped over here.
            ++i;
            record.push_back(std::move(current));
            return true;
        } else {
            current += c;
        }
    }
    // The text ends inside a record: it has at least one character, so the
    // record is there even when its one field is empty ("\"\"").
    record.push_back(std::move(current));
    return true;
}

Reader Reader::of(std::string_view text) {
    text = without_mark(text);
    return Reader(text, detect(text));
}

std::vector<Record> split(std::string_view text, char delimiter) {
    std::vector<Record> records;
    Reader reader(text, delimiter);
    for (Record record; reader.next(record);)
        records.push_back(std::move(record));
    return records;
}

char detect(std::string_view text) {
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    std::size_t tabs = 0;
    std::size_t lines = 0;
    bool quoted = false;
    for (char c : text) {
        // A doubled quote flips the state twice and leaves it as it was, so no lookahead is
        // needed.
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
        else if (c == '\n' && ++lines == 10)
            break;
    }
    // A tab must beat both others outright and a semicolon must beat the comma, so ties and text
    // without delimiters fall to the comma.
    if (tabs > commas && tabs > semicolons)
        return '\t';
    if (semicolons > commas)
        return ';';
    return ',';
}

std::vector<Record> parse(std::string_view text) {
    std::vector<Record> records;
    Reader reader = Reader::of(text);
    for (Record record; reader.next(record);)
        records.push_back(std::move(record));
    return records;
}

std::vector<Record> parse_tsv(std::string_view text) { return split(without_mark(text), '\t'); }

std::string field(std::string_view text, char delimiter) {
    // A leading mark is quoted too: bare at the start of a text, it would be stripped by parse.
    if (text.find_first_of(std::string{delimiter, '\n', '\r', '"'}) == std::string_view::npos &&
        !text.starts_with(byte_order_mark))
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string joined(const std::vector<std::string>& fields, char delimiter) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += delimiter;
        out += field(fields[i], delimiter);
    }
    out += '\n';
    return out;
}

std::string line(const std::vector<std::string>& fields) { return joined(fields, ','); }

std::string to_tsv(const std::vector<Record>& records) {
    std::string out;
    for (const Record& record : records)
        out += joined(record, '\t');
    return out;
}

std::string decode(std::span<const std::byte> bytes) { return text::decode(bytes).text; }

bool looks_like_formula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

} // namespace core::workbook::csv

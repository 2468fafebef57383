/*
 * Turns TSV text into words: parse_tsv cuts it into lines, and parse_row splits each line on tabs,
 * checks it and converts the numeric columns. A row that fails a check yields no word and parsing
 * goes on with the next line, which also skips a header row.
 */
#include "core/ocr/ocr_types.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace core::ocr {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole field as a float ("NaN" and "inf" included), or none.
std::optional<float> parse_float(std::string_view field) {
    // strtof needs a terminated string, which a view into the table is not. The end check below
    // then refuses fields with trailing characters, such as "12px".
    std::string text(trim(field));
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

// Truncation toward zero, saturated; negative values and NaN become 0.
std::uint32_t to_count(float value) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(value > 0))
        return 0;
    // As a float the maximum rounds up to 4294967296, so >= catches every value whose cast would
    // be undefined.
    if (value >= static_cast<float>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

std::optional<OcrWord> parse_row(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    // At least 12 rather than exactly 12, since tabs inside the word produce extra fields.
    if (fields.size() < 12 || fields[0] != "5")
        return std::nullopt;
    // The text is everything from field 11 on: a word may hold tabs.
    auto text_start = static_cast<std::size_t>(fields[11].data() - line.data());
    auto text = trim(line.substr(text_start));
    auto confidence = parse_float(fields[10]);
    if (!confidence || text.empty() || *confidence < 0)
        return std::nullopt;
    float numbers[7];
    // Source columns in the order of OcrWord's members: left, top, width and height from 6 to 9,
    // then block, paragraph and line from 2 to 4.
    const int columns[7] = {6, 7, 8, 9, 2, 3, 4};
    for (int i = 0; i < 7; ++i) {
        auto value = parse_float(fields[static_cast<std::size_t>(columns[i])]);
        if (!value)
            return std::nullopt;
        numbers[i] = *value;
    }
    return OcrWord{std::string(text), numbers[0], numbers[1], numbers[2], numbers[3], *confidence,
                   to_count(numbers[4]), to_count(numbers[5]), to_count(numbers[6])};
}

} // namespace

std::vector<OcrWord> parse_tsv(std::string_view tsv) {
    std::vector<OcrWord> words;
    while (!tsv.empty()) {
        auto end = tsv.find('\n');
        auto line = tsv.substr(0, end);
        // A last line without a newline is still parsed: end is npos, so line takes the rest and
        // tsv becomes empty.
        tsv = end == std::string_view::npos ? std::string_view() : tsv.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (auto word = parse_row(line))
            words.push_back(std::move(*word));
    }
    return words;
}

} // namespace core::ocr

#include "core/spell/checked_pair.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "core/spell/dictionary_text.hpp"

namespace core::spell {
namespace {

constexpr std::size_t probe_count = 64;
constexpr std::uint64_t max_affix_rules = 1u << 20;

bool ascii_white(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// [start, end) byte ranges of a line.
using Spans = std::vector<std::pair<std::size_t, std::size_t>>;

Spans field_spans(std::string_view line) {
    Spans out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && ascii_white(line[at]))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !ascii_white(line[at]))
            ++at;
        if (at > start)
            out.emplace_back(start, at);
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    for (const auto& [start, end] : field_spans(line))
        out.push_back(line.substr(start, end - start));
    return out;
}

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view without_bom(std::string_view line) {
    while (line.starts_with("\xEF\xBB\xBF"))
        line.remove_prefix(3);
    return line;
}

// The first line of a counted table: keyword and count. The checker reserves
// room for the count before it reads the entries.
constexpr std::string_view counted_tables[] = {"REP", "MAP", "PHONE", "BREAK", "ICONV", "OCONV", "AF", "AM",
                                               "COMPOUNDRULE", "CHECKCOMPOUNDPATTERN"};

// Every PFX and SFX table: a header "PFX flag Y|N count", then `count` rules
// of the same kind and flag with at least strip and affix texts. Every other
// counted table: its first line "REP count", then `count` lines of it.
std::optional<std::string> affix_tables_fault(const std::vector<std::string_view>& aff_lines) {
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < aff_lines.size(); ++i) {
        const auto head = fields(without_bom(aff_lines[i]));
        if (head.empty())
            continue;
        if (head[0] == "PFX" || head[0] == "SFX") {
            const auto count = head.size() >= 4 ? number(head[3]) : std::nullopt;
            if (head.size() < 4 || (head[2] != "Y" && head[2] != "N") || !count || *count > max_affix_rules)
                return fmt::format("affix line {} is not a well-formed {} header", i + 1, head[0]);
            for (std::uint64_t rule = 0; rule < *count; ++rule) {
                ++i;
                const auto body = i < aff_lines.size() ? fields(aff_lines[i]) : std::vector<std::string_view>{};
                if (body.size() < 4 || body[0] != head[0] || body[1] != head[1])
                    return fmt::format("affix line {} is not a rule of the {} {} table", i + 1, head[0], head[1]);
            }
            continue;
        }
        if (std::ranges::find(counted_tables, head[0]) == std::end(counted_tables) ||
            std::ranges::find(seen, head[0]) != seen.end())
            continue;
        seen.push_back(head[0]);
        const auto count = head.size() >= 2 ? number(head[1]) : std::nullopt;
        if (!count || *count > max_affix_rules)
            return fmt::format("affix line {} does not give the size of the {} table", i + 1, head[0]);
        for (std::uint64_t entry = 0; entry < *count; ++entry) {
            ++i;
            const auto body = i < aff_lines.size() ? fields(aff_lines[i]) : std::vector<std::string_view>{};
            if (body.empty() || body[0] != head[0])
                return fmt::format("affix line {} is not an entry of the {} table", i + 1, head[0]);
        }
    }
    return std::nullopt;
}

// The value of the first FLAG line, none without one.
std::optional<std::string_view> flag_kind(const std::vector<std::string_view>& aff_lines) {
    for (std::string_view line : aff_lines)
        if (const auto words = fields(without_bom(line)); !words.empty() && words[0] == "FLAG")
            return words.size() > 1 ? words[1] : std::string_view();
    return std::nullopt;
}

// The affix lines whose second field is one flag.
constexpr std::string_view flag_options[] = {
    "COMPOUNDFLAG", "COMPOUNDBEGIN", "COMPOUNDMIDDLE", "COMPOUNDEND",   "COMPOUNDROOT", "COMPOUNDPERMITFLAG",
    "COMPOUNDFORBIDFLAG", "NOSUGGEST", "NONGRAMSUGGEST", "FORBIDDENWORD", "LEMMA_PRESENT", "CIRCUMFIX",
    "ONLYINCOMPOUND", "PSEUDOROOT", "NEEDAFFIX", "KEEPCASE", "FORCEUCASE", "WARN", "SUBSTANDARD"};

// The part of the field [start, end) after its first "/", if it has one.
void after_slash(std::string_view line, std::size_t start, std::size_t end, Spans& spans) {
    if (const std::size_t slash = line.substr(start, end - start).find('/'); slash != std::string_view::npos)
        spans.emplace_back(start + slash + 1, end);
}

// Where the checker reads flags on an affix line.
Spans affix_flag_spans(std::string_view line) {
    const Spans fields_at = field_spans(line);
    Spans spans;
    if (fields_at.size() < 2)
        return spans;
    const std::string_view keyword = line.substr(fields_at[0].first, fields_at[0].second - fields_at[0].first);
    if (keyword == "PFX" || keyword == "SFX") {
        spans.push_back(fields_at[1]);
        if (fields_at.size() > 3)
            after_slash(line, fields_at[3].first, fields_at[3].second, spans);
    } else if (keyword == "CHECKCOMPOUNDPATTERN") {
        for (std::size_t i = 1; i < std::min<std::size_t>(fields_at.size(), 3); ++i)
            after_slash(line, fields_at[i].first, fields_at[i].second, spans);
    } else if (keyword == "AF" || keyword == "COMPOUNDRULE" || std::ranges::find(flag_options, keyword) != std::end(flag_options)) {
        spans.push_back(fields_at[1]);
    }
    return spans;
}

// A word list entry's flags: after the first unescaped "/", up to white space.
Spans entry_flag_spans(std::string_view entry) {
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == '\\' && i + 1 < entry.size() && entry[i + 1] == '/') {
            ++i;
        } else if (ascii_white(entry[i])) {
            break;
        } else if (entry[i] == '/') {
            std::size_t end = i + 1;
            while (end < entry.size() && !ascii_white(entry[end]))
                ++end;
            return {{i + 1, end}};
        }
    }
    return {};
}

// Under FLAG long the checker reads a flag as two bytes, whatever the
// encoding: the UTF-8 copy of a pair in a single-byte encoding keeps the
// bytes of its flags as that encoding has them, the rest of the line UTF-8.
void append_with_flags(std::string& out, std::string_view line, const Spans& spans,
                       std::optional<text::Encoding> legacy) {
    std::size_t copied = 0;
    for (const auto& [start, end] : spans) {
        if (!legacy)
            break;
        out.append(line.substr(copied, start - copied));
        const std::string_view flags = line.substr(start, end - start);
        const text::EncodeReport bytes = legacy->encode(flags);
        if (bytes.unmappable == 0)
            out.append(reinterpret_cast<const char*>(bytes.bytes.data()), bytes.bytes.size());
        else
            out.append(flags);
        copied = end;
    }
    out.append(line.substr(copied));
    out.push_back('\n');
}

// The encoding whose bytes a pair's flags keep in its UTF-8 copy: that of a
// pair in a single-byte encoding with FLAG long.
std::optional<text::Encoding> flag_bytes_encoding(text::Encoding encoding,
                                                  const std::vector<std::string_view>& aff_lines) {
    if (encoding.is_utf8() || encoding.is_utf16() || flag_kind(aff_lines) != "long")
        return std::nullopt;
    return encoding;
}

// The affix text with its SET lines dropped and SET UTF-8 first. A pair in a
// single-byte encoding without a FLAG line has one-character flags, which
// are one byte there but may be two in UTF-8 (À and Á share their first
// byte): FLAG UTF-8 keeps each character one flag.
std::string utf8_affix(const std::vector<std::string_view>& aff_lines, text::Encoding encoding) {
    std::string out = "SET UTF-8\n";
    if (!encoding.is_utf8() && !flag_kind(aff_lines))
        out += "FLAG UTF-8\n";
    const std::optional<text::Encoding> legacy = flag_bytes_encoding(encoding, aff_lines);
    for (std::string_view line : aff_lines) {
        line = without_bom(line);
        const auto words = fields(line);
        if (!words.empty() && words[0] == "SET")
            continue;
        append_with_flags(out, line, affix_flag_spans(line), legacy);
    }
    return out;
}

// The word before the first unescaped "/" or white space.
std::string stem(std::string_view entry) {
    std::string out;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == '\\' && i + 1 < entry.size() && entry[i + 1] == '/') {
            out.push_back('/');
            ++i;
        } else if (entry[i] == '/' || ascii_white(entry[i])) {
            break;
        } else {
            out.push_back(entry[i]);
        }
    }
    return out;
}

} // namespace

Result<CheckedPair> check_pair(std::string_view code, std::span<const std::byte> aff_bytes,
                               std::span<const std::byte> dic_bytes) {
    auto invalid = [&](std::string_view why) {
        return fail(CoreError::config(fmt::format("invalid {} dictionary: {}", code, why)));
    };
    if (aff_bytes.size() > max_affix_bytes)
        return invalid("the affix file is larger than 16 MB");
    if (dic_bytes.size() > max_word_list_bytes)
        return invalid("the word list is larger than 128 MB");
    auto has_nul = [](std::span<const std::byte> bytes) {
        return std::find(bytes.begin(), bytes.end(), std::byte{0}) != bytes.end();
    };
    const text::Encoding encoding = affix_encoding(aff_bytes);
    // A byte-order mark before a legacy SET line is no text of the file.
    const std::span<const std::byte> aff_body =
        std::string_view(reinterpret_cast<const char*>(aff_bytes.data()), aff_bytes.size()).starts_with("\xEF\xBB\xBF")
            ? aff_bytes.subspan(3)
            : aff_bytes;
    if ((has_nul(aff_bytes) || has_nul(dic_bytes)) && !encoding.is_utf16())
        return invalid("the files hold binary data");
    const std::string aff = decode(aff_body, encoding);
    const std::string dic = decode(dic_bytes, encoding);
    if (aff.find('\0') != std::string::npos || dic.find('\0') != std::string::npos)
        return invalid("the files hold binary data");

    // The checker holds a character in 16 bits: one beyond U+FFFF in its
    // tables (TRY, KEY) leaves it reading past its buffers as it suggests.
    if (std::ranges::any_of(aff, [](char c) { return static_cast<unsigned char>(c) >= 0xF0; }))
        return invalid("the affix file holds characters beyond U+FFFF");
    const auto aff_lines = lines(aff);
    if (auto fault = affix_tables_fault(aff_lines))
        return invalid(*fault);

    const auto dic_lines = lines(dic);
    std::size_t first = 0;
    while (first < dic_lines.size() && fields(dic_lines[first]).empty())
        ++first;
    const auto count_fields = first < dic_lines.size() ? fields(dic_lines[first]) : std::vector<std::string_view>{};
    if (count_fields.empty() || !number(count_fields[0]))
        return invalid("the word list does not start with its word count");

    CheckedPair pair;
    std::vector<std::string_view> entries;
    for (std::size_t i = first + 1; i < dic_lines.size(); ++i)
        if (!fields(dic_lines[i]).empty())
            entries.push_back(dic_lines[i]);
    if (entries.empty())
        return invalid("the word list holds no words");
    // The checker sizes its table by the count: give it the true one.
    pair.dic = fmt::format("{}\n", entries.size());
    const std::optional<text::Encoding> legacy = flag_bytes_encoding(encoding, aff_lines);
    for (std::string_view entry : entries)
        append_with_flags(pair.dic, entry, entry_flag_spans(entry), legacy);
    const std::size_t step = std::max<std::size_t>(1, entries.size() / probe_count);
    for (std::size_t i = 0; i < entries.size() && pair.probes.size() < probe_count; i += step)
        if (std::string word = stem(entries[i]); !word.empty())
            pair.probes.push_back(std::move(word));
    pair.aff = utf8_affix(aff_lines, encoding);
    return pair;
}

} // namespace core::spell

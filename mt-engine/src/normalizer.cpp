/*
 * Turns a JSON rule list into a chain of text rewriting steps and runs text through it. from_json
 * checks the version and has build_rule make one NormalizerRule per entry, so a malformed entry
 * fails at load time instead of during translation. apply decodes UTF-8 to code points once, hands
 * the result of each rule to the next in list order, and encodes at the end. Rules work on whole
 * code points and keep no state between calls.
 */
#include "normalizer.hpp"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <utf8proc.h>

#include "json.hpp"

namespace mt {
namespace {

const std::string key_name = "lang.normalize";

// Prefixes the key, as in "lang.normalize: rule 'map' needs 'table'".
[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(key_name + ": " + text); }

// All or nothing: one invalid sequence gives nullopt, whereas empty input gives an empty string.
std::optional<std::u32string> decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    auto left = static_cast<utf8proc_ssize_t>(text.size());
    while (left > 0) {
        utf8proc_int32_t code = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes, left, &code);
        // A negative count marks invalid UTF-8. Refusing zero as well guarantees that the loop
        // moves forward.
        if (used <= 0 || code < 0)
            return std::nullopt;
        out.push_back(static_cast<char32_t>(code));
        bytes += used;
        left -= used;
    }
    return out;
}

std::string encode(const std::u32string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    // Four bytes is the longest UTF-8 form of a code point.
    utf8proc_uint8_t buffer[4];
    for (const char32_t code : text) {
        const auto used = utf8proc_encode_char(static_cast<utf8proc_int32_t>(code), buffer);
        out.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(used));
    }
    return out;
}

const json::Value& field(const json::Object& rule, const std::string& rule_name, const std::string& key) {
    const auto it = rule.find(key);
    if (it == rule.end())
        raise("rule '" + rule_name + "' needs '" + key + "'");
    return it->second;
}

std::u32string to_u32(const json::Value& value, const std::string& name) {
    auto decoded = decode(value.as_string(name));
    if (!decoded)
        raise("'" + name + "' is not valid UTF-8");
    return std::move(*decoded);
}

// One character means one code point: a letter followed by a separate combining accent counts as
// two and is refused.
char32_t to_char(std::string_view text, const std::string& name) {
    const auto decoded = decode(text);
    if (!decoded || decoded->size() != 1)
        raise("'" + name + "' must be one character");
    return (*decoded)[0];
}

// Composes canonical sequences, so "e" followed by U+0301 becomes U+00E9. The library works on
// UTF-8, hence the round trip through encode and decode. If it reports an error, the text passes
// through unchanged.
class NfcRule final : public NormalizerRule {
public:
    std::u32string apply(const std::u32string& text) const override {
        const std::string bytes = encode(text);
        utf8proc_uint8_t* mapped = nullptr;
        const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(bytes.data()),
                                         static_cast<utf8proc_ssize_t>(bytes.size()), &mapped,
                                         static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
        if (length < 0) {
            // utf8proc allocates the result with malloc and leaves it to the caller, so both paths
            // free it. Freeing null is harmless.
            std::free(mapped);
            return text;
        }
        auto decoded = decode(std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length)));
        std::free(mapped);
        return decoded ? std::move(*decoded) : text;
    }
};

// Replaces code points in a single pass and does not look up its own output: with a to b and b to
// c, "ab" becomes "bc". A replacement may be longer than one character, or empty, which deletes
// the character.
class MapRule final : public NormalizerRule {
public:
    explicit MapRule(std::unordered_map<char32_t, std::u32string> table) : m_table(std::move(table)) {}

    std::u32string apply(const std::u32string& text) const override {
        std::u32string out;
        out.reserve(text.size());
        for (const char32_t code : text) {
            const auto it = m_table.find(code);
            if (it == m_table.end())
                out.push_back(code);
            else
                out += it->second;
        }
        return out;
    }

private:
    std::unordered_map<char32_t, std::u32string> m_table;
};

// Replaces a character from m_chars only when its neighbours match. An absent m_prev or m_next
// places no condition on that side.
class ContextRule final : public NormalizerRule {
public:
    ContextRule(std::u32string chars, std::optional<std::u32string> prev, std::optional<std::u32string> next,
                std::u32string to)
        : m_chars(std::move(chars)), m_prev(std::move(prev)), m_next(std::move(next)), m_to(std::move(to)) {}

    std::u32string apply(const std::u32string& text) const override {
        std::u32string out;
        out.reserve(text.size());
        for (std::size_t j = 0; j < text.size(); ++j) {
            // The test reads the input, not the output built so far, so earlier replacements do
            // not affect later ones. With chars "x", prev "x" and to "y", "xxx" becomes "xyy".
            if (fires(text, j))
                out += m_to;
            else
                out.push_back(text[j]);
        }
        return out;
    }

private:
    static bool holds(const std::u32string& set, char32_t code) { return set.find(code) != std::u32string::npos; }

    bool fires(const std::u32string& text, std::size_t j) const {
        if (!holds(m_chars, text[j]))
            return false;
        // A required neighbour is missing at the edge of the text, so the rule does not fire
        // there. The j == 0 test also keeps j - 1 from wrapping around.
        if (m_prev && (j == 0 || !holds(*m_prev, text[j - 1])))
            return false;
        if (m_next && (j + 1 >= text.size() || !holds(*m_next, text[j + 1])))
            return false;
        return true;
    }

    std::u32string m_chars;
    std::optional<std::u32string> m_prev;
    std::optional<std::u32string> m_next;
    std::u32string m_to;
};

// Swaps look-alike letters only inside words that already hold a character of the wanted script.
// With Latin a mapped to Cyrillic а and a Cyrillic range, a mixed word is repaired while a purely
// Latin "cat" is left alone.
class HomoglyphRule final : public NormalizerRule {
public:
    HomoglyphRule(std::unordered_map<char32_t, char32_t> table, std::vector<std::pair<char32_t, char32_t>> ranges)
        : m_table(std::move(table)), m_ranges(std::move(ranges)) {}

    std::u32string apply(const std::u32string& text) const override {
        std::u32string out = text;
        std::size_t start = 0;
        while (start < out.size()) {
            if (is_separator(out[start])) {
                ++start;
                continue;
            }
            std::size_t end = start;
            while (end < out.size() && !is_separator(out[end]))
                ++end;
            // Replacement is one code point for one, so the word keeps its length and end remains
            // valid.
            replace_word(out, start, end);
            start = end;
        }
        return out;
    }

private:
    // Only whitespace separates words. Punctuation does not, so two parts joined by a hyphen are
    // judged as one word.
    static bool is_separator(char32_t c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
               c == 0x205F || c == 0x3000;
    }

    // Both bounds are inclusive, and a range with lo above hi matches nothing.
    bool in_script(char32_t c) const {
        for (const auto& [lo, hi] : m_ranges)
            if (c >= lo && c <= hi)
                return true;
        return false;
    }

    void replace_word(std::u32string& text, std::size_t start, std::size_t end) const {
        bool has_key = false;
        bool has_script = false;
        // The scan finishes before anything is changed, so the decision rests on the original
        // word. It stops once both signs are found, and one character may supply both.
        for (std::size_t i = start; i < end && !(has_key && has_script); ++i) {
            has_key = has_key || m_table.contains(text[i]);
            has_script = has_script || in_script(text[i]);
        }
        if (!has_key || !has_script)
            return;
        for (std::size_t i = start; i < end; ++i)
            if (const auto it = m_table.find(text[i]); it != m_table.end())
                text[i] = it->second;
    }

    std::unordered_map<char32_t, char32_t> m_table;
    std::vector<std::pair<char32_t, char32_t>> m_ranges;
};

std::unique_ptr<NormalizerRule> map_rule(const json::Object& rule) {
    std::unordered_map<char32_t, std::u32string> table;
    for (const auto& [name, value] : field(rule, "map", "table").as_object("table")) {
        std::u32string replacement = to_u32(value, "table." + name);
        table[to_char(name, "table key " + name)] = std::move(replacement);
    }
    return std::make_unique<MapRule>(std::move(table));
}

// A missing key and a JSON null both mean no condition. An empty string differs: it is a set that
// holds nothing, so the context rule never fires.
std::optional<std::u32string> optional_set(const json::Object& rule, const std::string& key) {
    const auto it = rule.find(key);
    if (it == rule.end() || it->second.is_null())
        return std::nullopt;
    return to_u32(it->second, key);
}

std::unique_ptr<NormalizerRule> context_rule(const json::Object& rule) {
    std::u32string chars = to_u32(field(rule, "context", "chars"), "chars");
    auto prev = optional_set(rule, "prev");
    auto next = optional_set(rule, "next");
    std::u32string to = to_u32(field(rule, "context", "to"), "to");
    return std::make_unique<ContextRule>(std::move(chars), std::move(prev), std::move(next), std::move(to));
}

// Truncation toward zero, low 32 bits; values whose conversion has no
// defined result (NaN, infinities, beyond 64 bits) are refused.
char32_t range_bound(double number) {
    // The limit lies just below 2^63, about 9.223e18, so the cast to a signed 64-bit integer is
    // defined. Past this check 1024.9 becomes 1024 and -1 becomes 0xFFFFFFFF.
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        raise("script range needs [lo, hi]");
    return static_cast<char32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(number)) & 0xFFFFFFFFu);
}

std::unique_ptr<NormalizerRule> homoglyph_rule(const json::Object& rule) {
    std::unordered_map<char32_t, char32_t> table;
    for (const auto& [name, value] : field(rule, "homoglyphs", "table").as_object("table")) {
        const std::string value_name = "table." + name;
        // Unlike map_rule, the value must be a single character too; HomoglyphRule relies on that
        // to edit words in place.
        const char32_t replacement = to_char(value.as_string(value_name), value_name);
        table[to_char(name, "table key " + name)] = replacement;
    }
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (const auto& item : field(rule, "homoglyphs", "script_ranges").as_array("script_ranges")) {
        const auto& pair = item.as_array("script_ranges item");
        if (pair.size() != 2)
            raise("script range needs [lo, hi]");
        const double hi = pair[1].as_number("hi");
        const double lo = pair[0].as_number("lo");
        ranges.emplace_back(range_bound(lo), range_bound(hi));
    }
    return std::make_unique<HomoglyphRule>(std::move(table), std::move(ranges));
}

std::unique_ptr<NormalizerRule> build_rule(const json::Value& value) {
    const auto& rule = value.as_object("rule");
    // The type is read before any other field, and each builder asks only for what it needs; "nfc"
    // takes no further settings.
    const auto& type = field(rule, "rule", "type").as_string("type");
    if (type == "nfc")
        return std::make_unique<NfcRule>();
    if (type == "map")
        return map_rule(rule);
    if (type == "context")
        return context_rule(rule);
    if (type == "homoglyphs")
        return homoglyph_rule(rule);
    raise("unknown rule type '" + type + "'");
}

} // namespace

std::unique_ptr<Normalizer> Normalizer::from_json(std::string_view text) {
    const json::Value root = json::parse(text);
    const auto& top = root.as_object(key_name);
    const auto version = top.find("version");
    // A missing version is refused just like a different one, so rules are never read under an
    // assumed format.
    if (version == top.end() || version->second.as_number("version") != 1.0)
        raise("unsupported version (expected 1)");
    auto normalizer = std::make_unique<Normalizer>();
    // The order in the file is the order of execution, and it matters: a map placed after "nfc"
    // sees composed characters.
    for (const auto& rule : field(top, "normalize", "rules").as_array("rules"))
        normalizer->m_rules.push_back(build_rule(rule));
    return normalizer;
}

std::string Normalizer::apply(const std::string& text) const {
    if (m_rules.empty())
        return text;
    auto decoded = decode(text);
    // Text that is not valid UTF-8 is returned byte for byte, with no rule applied.
    if (!decoded)
        return text;
    std::u32string current = std::move(*decoded);
    for (const auto& rule : m_rules)
        current = rule->apply(current);
    return encode(current);
}

} // namespace mt

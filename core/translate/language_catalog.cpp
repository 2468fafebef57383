/*
 * Answers questions about language codes from two embedded TOML documents. Each document is parsed
 * on first use into a function-local static, and the names handed out are views into those
 * statics. Both name lookups first reduce the code with base_language(), then search: one scans
 * the catalog in order, the other looks in a map. A document of the wrong shape ends in the fatal
 * check, while an unknown code gives an empty result.
 */
#include "core/translate/language_catalog.hpp"

#include <map>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "core/error/fatal_check.hpp"
#include "core/translate/embedded_data.hpp"

namespace core::translate {
namespace {

// The catalogs are built into the program: a broken one is a broken build, not bad input.
[[noreturn]] void invalid_embedded(const char* message) { core::fatal_check_failed(message); }

std::vector<Language> read_catalog() {
    try {
        const auto document = toml::parse(embedded_language_catalog());
        const auto* rows = document["languages"].as_array();
        // Null when the key is missing or holds something other than an array.
        if (!rows)
            invalid_embedded("embedded language catalog is valid");
        std::vector<Language> languages;
        languages.reserve(rows->size());
        for (const auto& row : *rows) {
            const auto* table = row.as_table();
            // A row that is no table yields two empty values and so meets the same check as a
            // missing or non-string field.
            const auto code = table ? (*table)["code"].value<std::string>() : std::nullopt;
            const auto name = table ? (*table)["name"].value<std::string>() : std::nullopt;
            if (!code || !name)
                invalid_embedded("embedded language catalog is valid");
            languages.push_back({*code, *name});
        }
        return languages;
    } catch (const toml::parse_error&) {
        invalid_embedded("embedded language catalog is valid");
    }
}

std::map<std::string, std::string, std::less<>> read_endonyms() {
    try {
        const auto document = toml::parse(embedded_endonyms());
        const auto* names = document["names"].as_table();
        if (!names)
            invalid_embedded("embedded endonyms are valid");
        std::map<std::string, std::string, std::less<>> endonyms;
        for (const auto& [code, name] : *names) {
            const auto text = name.value<std::string>();
            if (!text)
                invalid_embedded("embedded endonyms are valid");
            // Keys are kept as written, but native_name() searches with a lower-cased base code,
            // so a key is found only in that form: "uz", not "uzn" or "UZ".
            endonyms.emplace(std::string(code.str()), *text);
        }
        return endonyms;
    } catch (const toml::parse_error&) {
        invalid_embedded("embedded endonyms are valid");
    }
}

// Independent of the locale; bytes outside A to Z pass unchanged.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}

} // namespace

std::span<const Language> language_catalog() {
    // Initialised once, even with concurrent first calls, and not changed afterwards, so spans and
    // names taken from it stay valid.
    static const std::vector<Language> catalog = read_catalog();
    return catalog;
}

std::string_view base_language(std::string_view code) {
    // Without "_" find() gives npos and the whole code is kept. "uzn_Latn" becomes "uzn", then
    // "uz".
    const std::string_view part = code.substr(0, code.find('_'));
    if (part == "uzn" || part == "uzb")
        return "uz";
    if (part == "rus")
        return "ru";
    if (part == "eng")
        return "en";
    return part;
}

std::optional<std::string_view> base_language_name(std::string_view code) {
    const std::string_view base = base_language(code);
    // Row codes are reduced too, so "uz" matches a row coded "uzn_Latn"; with several scripts of
    // one language the first row wins.
    for (const auto& language : language_catalog())
        if (equal_ascii_case_insensitive(base_language(language.code), base))
            return language.name;
    return std::nullopt;
}

std::optional<std::string_view> native_name(std::string_view code) {
    static const auto endonyms = read_endonyms();
    // Lower-casing needs a copy, since the view may point into the caller's text.
    std::string base(base_language(code));
    for (char& c : base)
        c = ascii_lower(c);
    const auto found = endonyms.find(base);
    if (found == endonyms.end())
        return std::nullopt;
    // Views the static map's string, not the local `base`, so it outlives this call.
    return found->second;
}

} // namespace core::translate

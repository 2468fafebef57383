#include "core/transliterate/transliterate.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/transliterate/embedded_tables.hpp"

namespace core::transliterate {
namespace {

constexpr ScriptVariant variant_list[] = {
    {"uz_latin", "O‘zbek", "Lotin"},
    {"uz_cyrillic", "O‘zbek", "Kirill"},
    {"uz_latin_new", "O‘zbek", "Yangi lotin"},
    {"kaa_latin", "Qoraqalpoq", "Lotin"},
    {"kaa_cyrillic", "Qoraqalpoq", "Kirill"},
    {"kz_latin", "Qozoq", "Lotin"},
    {"kz_cyrillic", "Qozoq", "Kirill"},
    {"az_latin", "Ozarbayjon", "Lotin"},
    {"az_cyrillic", "Ozarbayjon", "Kirill"},
    {"tm_latin", "Turkman", "Lotin"},
    {"tm_cyrillic", "Turkman", "Kirill"},
    {"tj_latin", "Tojik", "Lotin"},
    {"tj_cyrillic", "Tojik", "Kirill"},
    {"rs_latin", "Serb", "Lotin"},
    {"rs_cyrillic", "Serb", "Kirill"},
    {"mn_latin", "Mo‘g‘ul", "Lotin"},
    {"mn_cyrillic", "Mo‘g‘ul", "Kirill"},
};

[[noreturn]] void invalid_embedded_table() {
    std::fputs("embedded translit table is valid\n", stderr);
    std::abort();
}

Tables build_tables() {
    Tables built;
    for (const auto& table : embedded_tables()) {
        auto mapping = SortedMapping::from_json(table.json());
        if (!mapping)
            invalid_embedded_table();
        built.by_pair.insert_or_assign(Step{table.from, table.to}, std::move(*mapping));
    }
    // Typographic apostrophes reach the tables as the ASCII one.
    std::vector<SortedMapping::Pair> apostrophes;
    for (const char* look_alike : {"`", "\u2018", "\u2019", "\u201B", "\u02BB", "\u02BC"})
        apostrophes.emplace_back(look_alike, "'");
    built.apostrophes = SortedMapping::from_pairs(std::move(apostrophes));
    return built;
}

bool is_uzbek_latin(std::string_view code) { return code == "uz_latin" || code == "uz_latin_new"; }

} // namespace

std::span<const ScriptVariant> variants() { return variant_list; }

const SortedMapping* Tables::find(std::string_view from, std::string_view to) const {
    const auto found = by_pair.find(std::pair{from, to});
    return found == by_pair.end() ? nullptr : &found->second;
}

const Tables& tables() {
    static const Tables shared = build_tables();
    return shared;
}

std::optional<std::vector<Step>> steps(std::string_view from, std::string_view to) {
    if (from == to)
        return std::nullopt;
    // The new orthography is reached from Cyrillic only through the old one.
    if (from == "uz_cyrillic" && to == "uz_latin_new")
        return std::vector<Step>{{"uz_cyrillic", "uz_latin"}, {"uz_latin", "uz_latin_new"}};
    if (from == "uz_latin_new" && to == "uz_cyrillic")
        return std::vector<Step>{{"uz_latin_new", "uz_latin"}, {"uz_latin", "uz_cyrillic"}};
    if (tables().find(from, to))
        return std::vector<Step>{{std::string(from), std::string(to)}};
    return std::nullopt;
}

bool supports(std::string_view from, std::string_view to) { return steps(from, to).has_value(); }

std::optional<std::string> transliterate(std::string_view text, std::string_view from, std::string_view to) {
    const auto route = steps(from, to);
    if (!route)
        return std::nullopt;
    const Tables& all = tables();
    // Most texts hold no typographic apostrophe: then the first table reads
    // the input itself rather than a copy of it.
    std::string normalized;
    std::string_view source = text;
    if (all.apostrophes.finds_key(text)) {
        normalized = all.apostrophes.apply(text);
        source = normalized;
    }
    std::string converted;
    for (const auto& [step_from, step_to] : *route) {
        converted = all.find(step_from, step_to)->apply(source);
        source = converted;
    }
    if (is_uzbek_latin(to))
        converted = raise_group_capitals(std::move(converted));
    return converted;
}

} // namespace core::transliterate

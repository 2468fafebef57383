#include "core/transliterate/transliterate.hpp"

#include <algorithm>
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

// Typographic apostrophes reach the tables as the ASCII one.
constexpr std::string_view look_alikes[] = {"`", "\u2018", "\u2019", "\u201B", "\u02BB", "\u02BC"};

// The key with each of its apostrophes written in every way.
void spell_out(std::string_view key, std::string prefix, const std::string& replacement,
               std::vector<SortedMapping::Pair>& out) {
    const std::size_t at = key.find('\'');
    if (at == std::string_view::npos) {
        out.emplace_back(prefix.append(key), replacement);
        return;
    }
    prefix.append(key.substr(0, at));
    spell_out(key.substr(at + 1), prefix + '\'', replacement, out);
    for (const std::string_view alike : look_alikes)
        spell_out(key.substr(at + 1), prefix + std::string(alike), replacement, out);
}

SortedMapping fold_apostrophes(const SortedMapping& table) {
    std::vector<SortedMapping::Pair> pairs;
    for (const auto& [key, replacement] : table.pairs()) {
        // Once the apostrophes are folded no text holds a look-alike, so such a key never matched.
        const bool unreachable = std::ranges::any_of(
            look_alikes, [&](std::string_view alike) { return key.find(alike) != std::string::npos; });
        if (!unreachable)
            spell_out(key, {}, replacement, pairs);
    }
    // After the table's own keys, so that a table's row for the apostrophe wins.
    for (const std::string_view alike : look_alikes)
        pairs.emplace_back(alike, "'");
    return SortedMapping::from_pairs(std::move(pairs));
}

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
        built.folded.insert_or_assign(Step{table.from, table.to}, fold_apostrophes(*mapping));
        built.by_pair.insert_or_assign(Step{table.from, table.to}, std::move(*mapping));
    }
    std::vector<SortedMapping::Pair> apostrophes;
    for (const std::string_view alike : look_alikes)
        apostrophes.emplace_back(alike, "'");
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
    // The first table folds the apostrophes in the same pass.
    std::string converted = all.folded.find(route->front())->second.apply(text);
    for (std::size_t step = 1; step < route->size(); ++step)
        converted = all.find((*route)[step].first, (*route)[step].second)->apply(converted);
    if (is_uzbek_latin(to))
        converted = raise_group_capitals(std::move(converted));
    return converted;
}

} // namespace core::transliterate

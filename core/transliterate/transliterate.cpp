/*
 * Converts text from one script variant to another by running one or two replacement tables over
 * it. The route comes from steps, which either names a single embedded table or goes through the
 * old Uzbek Latin, and table_of fetches each table on it. A table is parsed once, on first use,
 * into a plain form and one with the apostrophes folded in; the first step of a route applies the
 * folded form, a later one the plain form.
 */
#include "core/transliterate/transliterate.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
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
    // Splits at the first apostrophe and recurses on the rest, so a key with n of them gives 7 to
    // the power n rows, for the ASCII form and the six look-alikes each time: 7 rows for one
    // apostrophe, 49 for two.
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

// The empty option already means that there is no route, so a table that fails to parse ends the
// process instead.
[[noreturn]] void invalid_embedded_table() {
    std::fputs("embedded translit table is valid\n", stderr);
    std::abort();
}

// One embedded table, built on its first use: a program that converts one
// pair never parses the others.
struct LazyTable {
    // Guards both mappings below: they are written only inside the call_once in lazy_table and
    // only read after it, so readers need no lock.
    std::once_flag once;
    SortedMapping plain;
    SortedMapping folded;
};

std::optional<std::size_t> table_index(std::string_view from, std::string_view to) {
    const auto all = embedded_tables();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].from == from && all[i].to == to)
            return i;
    return std::nullopt;
}

const LazyTable& lazy_table(std::size_t index) {
    // A once_flag can be neither copied nor moved, so the entries are made in place, one for each
    // embedded table, and references to them stay good because the array never grows.
    static const std::unique_ptr<LazyTable[]> all(new LazyTable[embedded_tables().size()]);
    LazyTable& table = all[index];
    std::call_once(table.once, [&] {
        auto mapping = SortedMapping::from_json(embedded_tables()[index].json());
        if (!mapping)
            invalid_embedded_table();
        // Folding reads the mapping, so it has to come before the move that gives its contents
        // away.
        table.folded = fold_apostrophes(*mapping);
        table.plain = std::move(*mapping);
    });
    return table;
}

// The step must name an embedded table, as the index is used unchecked. For a one-step route,
// steps has looked it up; the two Uzbek routes are written out by hand, so their four tables have
// to stay embedded.
const SortedMapping& table_of(const Step& step, bool folded) {
    const LazyTable& table = lazy_table(*table_index(step.first, step.second));
    return folded ? table.folded : table.plain;
}

Tables build_tables() {
    Tables built;
    const auto all = embedded_tables();
    for (std::size_t i = 0; i < all.size(); ++i) {
        built.folded.insert_or_assign(Step{all[i].from, all[i].to}, lazy_table(i).folded);
        built.by_pair.insert_or_assign(Step{all[i].from, all[i].to}, lazy_table(i).plain);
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
    if (table_index(from, to))
        return std::vector<Step>{{std::string(from), std::string(to)}};
    return std::nullopt;
}

bool supports(std::string_view from, std::string_view to) { return steps(from, to).has_value(); }

std::optional<std::string> transliterate(std::string_view text, std::string_view from, std::string_view to) {
    const auto route = steps(from, to);
    if (!route)
        return std::nullopt;
    // The first table folds the apostrophes in the same pass.
    std::string converted = table_of(route->front(), true).apply(text);
    for (std::size_t step = 1; step < route->size(); ++step)
        converted = table_of((*route)[step], false).apply(converted);
    // Looks at the target only and runs after the last table, so the old Latin passed through on
    // the way to Cyrillic or the new Latin is not raised.
    if (is_uzbek_latin(to))
        converted = raise_group_capitals(std::move(converted));
    return converted;
}

std::bitset<256> piece_ends(std::string_view from, std::string_view to) {
    std::bitset<256> ends;
    const auto route = steps(from, to);
    if (!route)
        return ends;
    // Bytes from 0x80 up stay false, since a cut after one could fall inside a character. The
    // loops below then take out each byte found in a key: the backtick, for one, is a key of every
    // folded table, so no route allows a cut after it.
    for (int c = 0; c < 0x80; ++c)
        ends[std::size_t(c)] = !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    // The first table is applied with the apostrophes folded in, so its keys of both forms count.
    for (const Step& step : *route)
        for (const bool folded : {false, true})
            for (const auto& [key, replacement] : table_of(step, folded).pairs())
                for (const char c : key)
                    ends[static_cast<unsigned char>(c)] = false;
    return ends;
}

} // namespace core::transliterate

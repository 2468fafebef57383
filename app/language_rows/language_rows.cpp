/*
 * Turns translation packs into list rows, then orders, filters and sums them. rows() gets each
 * pack's state from RowRules::row and its place from usage_rank, sorts on those keys and hands
 * back the bare rows. search() and installed_size() read such rows without changing them.
 */
#include "app/language_rows/language_rows.hpp"

#include <algorithm>
#include <tuple>

#include "core/text/ascii.hpp"
#include "core/text/utf8.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::language_rows {

LanguageRow RowRules::row(const PackEntry& entry) const {
    LanguageRow row{.code = entry.code, .label = entry.label, .state = Available{}, .size = entry.size};
    // The running job wins over the installed flag, so an installed pack with a job shows that
    // job's state, sorts among the packs not installed and is left out of installed_size(). The
    // visit widens the two-state variant to RowState.
    if (active && active->code == entry.code)
        row.state = std::visit([](auto state) -> RowState { return state; }, active->state);
    else if (entry.installed)
        row.state = Installed{};
    return row;
}

// The first match wins: with recent {"fr", "de"}, "de" gives 1 and "it" gives none.
std::optional<std::size_t> usage_rank(std::span<const std::string> recent, std::string_view code) {
    const auto base = core::translate::base_language(code);
    for (std::size_t i = 0; i < recent.size(); ++i)
        if (core::text::equals_ignoring_ascii_case(core::translate::base_language(recent[i]), base))
            return i;
    return std::nullopt;
}

std::vector<LanguageRow> rows(std::span<const PackEntry> entries, const RowRules& rules) {
    struct Keyed {
        bool not_installed;
        std::size_t rank; // none sorts after every position
        std::string label;
        LanguageRow row;
    };
    std::vector<Keyed> keyed;
    for (const auto& entry : entries) {
        auto row = rules.row(entry);
        // The row is moved last because braces evaluate left to right; its state, code and label
        // must be read first.
        keyed.push_back({!std::holds_alternative<Installed>(row.state),
                         usage_rank(rules.recent, row.code).value_or(SIZE_MAX), core::text::ascii_lower(row.label),
                         std::move(row)});
    }
    // False sorts before true, which puts installed rows on top; equal keys keep the order of the
    // entries.
    std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
        return std::tie(a.not_installed, a.rank, a.label) < std::tie(b.not_installed, b.rank, b.label);
    });
    std::vector<LanguageRow> sorted;
    for (auto& k : keyed)
        sorted.push_back(std::move(k.row));
    return sorted;
}

// The results refer into the caller's rows, so those must outlive them. Blank text matches every
// row.
std::vector<std::reference_wrapper<const LanguageRow>> search(std::span<const LanguageRow> rows, std::string_view text) {
    const auto needle = core::text::ascii_lower(core::text::utf8::trim_white_space(text));
    std::vector<std::reference_wrapper<const LanguageRow>> found;
    for (const auto& row : rows)
        if (needle.empty() || core::text::ascii_lower(row.label).contains(needle) ||
            core::text::ascii_lower(row.code).contains(needle))
            found.emplace_back(row);
    return found;
}

std::uint64_t installed_size(std::span<const LanguageRow> rows) {
    std::uint64_t total = 0;
    for (const auto& row : rows)
        if (std::holds_alternative<Installed>(row.state))
            total += row.size;
    return total;
}

} // namespace app::language_rows

// Latin/Cyrillic conversion of eight languages, and between the two Latin
// orthographies of Uzbek, over built-in replacement tables. Pure text to text:
// no model, network or settings. A pair of codes without a route converts
// nothing (the empty option) rather than failing.
#pragma once

#include <bitset>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/transliterate/sorted_mapping.hpp"

namespace core::transliterate {

// One entry of the variant bar; labels are in Uzbek (Latin).
struct ScriptVariant {
    std::string_view code;
    std::string_view language;
    std::string_view script;
};

// The 17 variants in display order.
std::span<const ScriptVariant> variants();

using Step = std::pair<std::string, std::string>;

// Orders steps and looks them up by views without building strings.
struct StepLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return std::pair<std::string_view, std::string_view>(a.first, a.second) <
               std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
};

struct Tables {
    SortedMapping apostrophes;
    std::map<Step, SortedMapping, StepLess> by_pair;
    // Each table with `apostrophes` folded in: one pass over the text gives
    // what the table gives after the apostrophes pass.
    std::map<Step, SortedMapping, StepLess> folded;

    const SortedMapping* find(std::string_view from, std::string_view to) const;
};

// Every table, built on first use and shared by every thread afterwards;
// conversions build only the tables they use.
const Tables& tables();

// The tables to apply, in order; none for equal codes or a pair without a route.
std::optional<std::vector<Step>> steps(std::string_view from, std::string_view to);

bool supports(std::string_view from, std::string_view to);

std::optional<std::string> transliterate(std::string_view text, std::string_view from, std::string_view to);

// The bytes after which a text may be cut, each piece then converting to
// what it gives in the whole text: the ASCII bytes other than letters (capital
// groups look one character either side) that no key of a table on the route
// holds, so that no key reaches across the cut. None without a route.
std::bitset<256> piece_ends(std::string_view from, std::string_view to);

// Uzbek Latin capital groups: inside a word in capitals, the small second letter
// of Sh, Ch, Ts, Ya, Ye, Yo, Yu becomes a capital (SHAHAR, not ShAHAR).
std::string raise_group_capitals(std::string text);

} // namespace core::transliterate

// A replacement table: literal keys tried longest first at each position of a
// single left-to-right pass. Replacements are never scanned again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/error/core_error.hpp"

namespace core::transliterate {

class SortedMapping {
public:
    using Pair = std::pair<std::string, std::string>;

    SortedMapping() = default;
    // Stable sort by key length in characters, longest first.
    static SortedMapping from_pairs(std::vector<Pair> pairs);
    // A JSON object whose members are strings; anything else is a Config error.
    static Result<SortedMapping> from_json(std::string_view json);

    std::string apply(std::string_view text) const;

    // In mapping order.
    const std::vector<Pair>& pairs() const { return m_pairs; }

private:
    struct Range {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };
    // Keys are grouped by their first character so that a position tries only
    // the keys that can match there; within a group the mapping order holds.
    static constexpr char32_t direct_limit = 0x500;
    const Range* candidates(char32_t first) const;
    void index();

    std::vector<Pair> m_pairs;
    std::vector<std::uint32_t> m_order;
    std::array<Range, direct_limit> m_direct{};
    std::unordered_map<char32_t, Range> m_other;
};

} // namespace core::transliterate

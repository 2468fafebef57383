#include "core/transliterate/sorted_mapping.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/text/utf8.hpp"

namespace core::transliterate {

SortedMapping SortedMapping::from_pairs(std::vector<Pair> pairs) {
    std::vector<std::pair<std::size_t, Pair>> sized;
    sized.reserve(pairs.size());
    for (auto& pair : pairs) {
        const auto length = text::utf8::length(pair.first);
        sized.emplace_back(length, std::move(pair));
    }
    std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    SortedMapping mapping;
    mapping.m_pairs.reserve(sized.size());
    for (auto& [length, pair] : sized)
        mapping.m_pairs.push_back(std::move(pair));
    mapping.index();
    return mapping;
}

Result<SortedMapping> SortedMapping::from_json(std::string_view json) {
    try {
        const auto object = nlohmann::json::parse(json);
        if (!object.is_object())
            return fail(CoreError::config("replacement table is not a JSON object"));
        std::vector<Pair> pairs;
        pairs.reserve(object.size());
        for (const auto& [key, value] : object.items()) {
            if (!value.is_string())
                return fail(CoreError::config("replacement of \"" + key + "\" is not a string"));
            pairs.emplace_back(key, value.get<std::string>());
        }
        return from_pairs(std::move(pairs));
    } catch (const nlohmann::json::exception& e) {
        return fail(CoreError::config(e.what()));
    }
}

void SortedMapping::index() {
    std::vector<std::pair<char32_t, std::uint32_t>> firsts;
    for (std::uint32_t i = 0; i < m_pairs.size(); ++i) {
        const auto& key = m_pairs[i].first;
        if (key.empty())
            continue;
        std::size_t pos = 0;
        firsts.emplace_back(text::utf8::next(key, pos), i);
    }
    // Stable by index, so each group keeps the mapping order.
    std::stable_sort(firsts.begin(), firsts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    m_order.clear();
    for (std::uint32_t i = 0; i < firsts.size();) {
        const char32_t first = firsts[i].first;
        Range range{static_cast<std::uint32_t>(m_order.size()), 0};
        for (; i < firsts.size() && firsts[i].first == first; ++i)
            m_order.push_back(firsts[i].second);
        range.end = static_cast<std::uint32_t>(m_order.size());
        if (first < direct_limit)
            m_direct[first] = range;
        else
            m_other.emplace(first, range);
    }
}

const SortedMapping::Range* SortedMapping::candidates(char32_t first) const {
    if (first < direct_limit)
        return &m_direct[first];
    const auto found = m_other.find(first);
    return found == m_other.end() ? nullptr : &found->second;
}

std::string SortedMapping::apply(std::string_view text) const {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t after = pos;
        const char32_t first = text::utf8::next(text, after);
        const std::string_view rest = text.substr(pos);
        const Pair* match = nullptr;
        if (const Range* range = candidates(first)) {
            for (auto i = range->begin; i < range->end && !match; ++i) {
                const auto& pair = m_pairs[m_order[i]];
                if (rest.starts_with(pair.first))
                    match = &pair;
            }
        }
        if (match) {
            out += match->second;
            pos += match->first.size();
        } else {
            out.append(text.substr(pos, after - pos));
            pos = after;
        }
    }
    return out;
}

} // namespace core::transliterate

#include "core/transliterate/sorted_mapping.hpp"

#include <algorithm>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/platform/platform.hpp"
#include "core/text/utf8.hpp"

namespace core::transliterate {
namespace {

constexpr std::size_t copy_width = 8;

// Output room this large is fresh memory from the kernel on every call (glibc
// maps each allocation from 32 MiB on), and taking it a small page at a time
// costs about a fifth of the pass.
constexpr std::size_t large_output = std::size_t{32} << 20;

} // namespace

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
    // A key adds at most one node a byte after its first; room for them all up
    // front, so that building the trie of a table of the usual size never
    // copies it. Past the cap the trie grows as it needs.
    constexpr std::size_t reserved_nodes = 1024;
    std::size_t most_nodes = 1;
    for (const auto& [key, replacement] : m_pairs)
        most_nodes += key.empty() ? 0 : key.size() - 1;
    m_edges.clear();
    m_edges.reserve(std::min(most_nodes, reserved_nodes) * 256);
    m_edges.resize(256);
    m_replacements.clear();
    m_growth = 1;
    for (const auto& [key, replacement] : m_pairs) {
        // Matching starts only at character boundaries, which a key that is not UTF-8 cannot hold to.
        if (key.empty() || !text::utf8::is_valid(key))
            continue;
        // Offsets are 32 bits; no real table comes near.
        if (m_replacements.size() + replacement.size() > std::numeric_limits<std::uint32_t>::max() - copy_width)
            continue;
        std::size_t node = 0;
        for (std::size_t i = 0; i + 1 < key.size(); ++i) {
            auto& edge = m_edges[node * 256 + static_cast<unsigned char>(key[i])];
            if (edge.child == 0) {
                edge.child = static_cast<std::uint32_t>(m_edges.size() / 256);
                m_edges.resize(m_edges.size() + 256);
            }
            node = m_edges[node * 256 + static_cast<unsigned char>(key[i])].child;
        }
        auto& last = m_edges[node * 256 + static_cast<unsigned char>(key.back())];
        // An equal key later in the mapping order never matches.
        if (last.ends_key)
            continue;
        last.ends_key = true;
        last.size = static_cast<std::uint32_t>(replacement.size());
        last.offset = static_cast<std::uint32_t>(m_replacements.size());
        m_replacements += replacement;
        m_growth = std::max(m_growth, (replacement.size() + key.size() - 1) / key.size());
    }
    // Short replacements are copied eight bytes at a time, so the last one may be read past.
    m_replacements.append(copy_width, '\0');
    for (auto& edge : m_edges)
        edge.alone = edge.child == 0 && !edge.ends_key;
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const Edge& edge = m_edges[byte];
        Lead& lead = m_lead[byte];
        lead = Lead{};
        lead.child = edge.child;
        if (edge.ends_key && edge.size > sizeof lead.bytes)
            continue;
        const char own = static_cast<char>(byte);
        const std::string_view replacement =
            edge.ends_key ? std::string_view(m_replacements).substr(edge.offset, edge.size) : std::string_view(&own, 1);
        std::memcpy(&lead.bytes, replacement.data(), replacement.size());
        lead.size = static_cast<std::uint8_t>(replacement.size());
        lead.fits = true;
    }
}

const SortedMapping::Edge* SortedMapping::longest_key(const unsigned char* in, std::size_t pos, std::size_t size,
                                                      std::size_t& end) const {
    const Edge* match = nullptr;
    std::uint32_t node = 0;
    for (std::size_t i = pos; i < size;) {
        const Edge& edge = m_edges[std::size_t{node} * 256 + in[i++]];
        if (edge.ends_key) {
            match = &edge;
            end = i;
        }
        if (edge.child == 0)
            break;
        node = edge.child;
    }
    return match;
}

std::string SortedMapping::apply(std::string_view text) const {
    if (m_edges.empty())
        return std::string(text);
    std::string out;
    // Written once into room for the worst case, then cut to what was written.
    out.resize_and_overwrite(text.size() * m_growth + copy_width, [&](char* buffer, std::size_t room) {
        if (room >= large_output)
            platform::advise_large_pages(buffer, room);
        const auto* in = reinterpret_cast<const unsigned char*>(text.data());
        const std::size_t size = text.size();
        char* cursor = buffer;
        std::size_t pos = 0;
        while (pos < size) {
            const Lead& lead = m_lead[in[pos]];
            // Most keys are one or two bytes long, and most bytes after one start no longer key.
            const Edge* next = lead.child != 0 && pos + 1 < size ? &m_edges[std::size_t{lead.child} * 256 + in[pos + 1]] : nullptr;
            if (lead.fits && (!next || next->alone)) {
                std::memcpy(cursor, &lead.bytes, sizeof lead.bytes);
                cursor += lead.size;
                ++pos;
                continue;
            }
            if (next && next->ends_key && next->child == 0 && next->size <= copy_width) {
                std::memcpy(cursor, m_replacements.data() + next->offset, copy_width);
                cursor += next->size;
                pos += 2;
                continue;
            }
            std::size_t end = pos;
            if (const Edge* match = longest_key(in, pos, size, end)) {
                const char* from = m_replacements.data() + match->offset;
                if (match->size <= copy_width)
                    std::memcpy(cursor, from, copy_width);
                else
                    std::memcpy(cursor, from, match->size);
                cursor += match->size;
                pos = end;
            } else {
                // A byte no key starts from here; a key never starts inside a character.
                *cursor++ = static_cast<char>(in[pos++]);
            }
        }
        return static_cast<std::size_t>(cursor - buffer);
    });
    return out;
}

} // namespace core::transliterate

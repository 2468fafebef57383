// Footnote ids on save: a note keeps the id it was read with while no kept
// separator or earlier note holds it; the others get numbers above every id
// in use.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <set>

#include "core/docx/property_readers.hpp"
#include "core/docx/writer.hpp"
#include "core/package/native_helpers.hpp"

namespace core::document::docx {
namespace {

// An optional single sign and decimal digits within the signed 64-bit range.
std::optional<std::int64_t> parse_i64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude <= max)
        return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (negative && magnitude == max + 1)
        return std::numeric_limits<std::int64_t>::min();
    return std::nullopt;
}

} // namespace

std::vector<std::string> plan_note_ids(const std::vector<Note>& notes, const xml::Element* footnotes, bool reuse) {
    std::vector<std::optional<std::string>> candidates(notes.size());
    if (reuse) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            auto head = package::parse_native(notes[i].native, DocFormat::Docx, true);
            if (auto id = head ? head->attr("id") : std::nullopt)
                candidates[i] = std::string(*id);
        }
    }
    std::set<std::string> taken;
    if (footnotes) {
        for (const auto& child : footnotes->elements()) {
            if (!child.is("footnote") || is_regular_note(child))
                continue;
            if (auto id = child.attr("id"))
                taken.insert(std::string(*id));
        }
    } else {
        // A new footnotes part starts with these two separators.
        taken = {"-1", "0"};
    }

    std::int64_t largest = 0;
    auto count = [&](const std::string& id) { largest = std::max(largest, parse_i64(id).value_or(0)); };
    std::ranges::for_each(taken, count);
    for (const auto& candidate : candidates) {
        if (candidate)
            count(*candidate);
    }
    // Past the largest id numbering starts over at 1, skipping ids in use.
    std::int64_t next = largest == std::numeric_limits<std::int64_t>::max() ? 1 : largest + 1;

    // Only a wrapped counter can reach a later note's stored id; skip those too.
    std::set<std::string> wanted;
    for (const auto& candidate : candidates) {
        if (candidate)
            wanted.insert(*candidate);
    }

    std::vector<std::string> ids;
    ids.reserve(notes.size());
    for (auto& candidate : candidates) {
        if (candidate && taken.insert(*candidate).second) {
            ids.push_back(std::move(*candidate));
            continue;
        }
        auto id = std::to_string(next);
        while (taken.contains(id) || wanted.contains(id)) {
            next = next == std::numeric_limits<std::int64_t>::max() ? 1 : next + 1;
            id = std::to_string(next);
        }
        taken.insert(id);
        ids.push_back(std::move(id));
    }
    return ids;
}

std::vector<std::string> plan_comment_ids(const std::vector<Comment>& comments) {
    std::vector<std::optional<std::string>> candidates(comments.size());
    std::set<std::string> wanted;
    for (std::size_t i = 0; i < comments.size(); ++i) {
        const auto& id = comments[i].id;
        if (parse_u64(id) && wanted.insert(id).second)
            candidates[i] = id;
    }
    std::vector<std::string> ids;
    ids.reserve(comments.size());
    std::uint64_t next = 0;
    for (auto& candidate : candidates) {
        if (candidate) {
            ids.push_back(std::move(*candidate));
            continue;
        }
        while (wanted.contains(std::to_string(next)))
            ++next;
        ids.push_back(std::to_string(next));
        wanted.insert(ids.back());
    }
    return ids;
}

} // namespace core::document::docx

#include <algorithm>
#include <cstring>

#include "core/doc_translate/markup.hpp"
#include "core/runtime/spread.hpp"

namespace core::doc_translate::markup {
namespace {

// One stretch of the part, spliced on its own: no edit of an earlier stretch
// reaches into it, and all of its edits start inside it.
struct Stretch {
    std::size_t begin = 0;
    std::vector<Edit> edits;
    bool merged = false; // holds several blocks, so their edits may interleave
    std::size_t offset = 0; // in the output
};

// splice's own rule: an edit starting before the end of the one applied
// before it, or not lying inside the part, is left out.
bool applies(const Edit& edit, std::size_t cursor, std::size_t size) {
    return edit.start >= cursor && edit.start <= edit.end && edit.end <= size;
}

std::size_t spliced_size(const std::vector<Edit>& edits, std::size_t begin, std::size_t end, std::size_t size) {
    std::size_t bytes = 0;
    std::size_t cursor = begin;
    for (const auto& edit : edits) {
        if (!applies(edit, cursor, size))
            continue;
        bytes += edit.start - cursor + edit.replacement.size();
        cursor = edit.end;
    }
    return bytes + (end - cursor);
}

void splice_into(std::string_view xml, const std::vector<Edit>& edits, std::size_t begin, std::size_t end, char* out) {
    std::size_t cursor = begin;
    const auto copy = [&](const char* from, std::size_t length) {
        std::memcpy(out, from, length);
        out += length;
    };
    for (const auto& edit : edits) {
        if (!applies(edit, cursor, xml.size()))
            continue;
        copy(xml.data() + cursor, edit.start - cursor);
        copy(edit.replacement.data(), edit.replacement.size());
        cursor = edit.end;
    }
    copy(xml.data() + cursor, end - cursor);
}

void append(Stretch& to, std::vector<Edit>&& edits) {
    to.edits.insert(to.edits.end(), std::make_move_iterator(edits.begin()), std::make_move_iterator(edits.end()));
    to.merged = true;
}

} // namespace

std::string splice_blocks(std::string_view xml, std::vector<std::vector<Edit>> blocks) {
    std::vector<Stretch> stretches;
    std::size_t reach = 0; // the furthest offset any edit so far names
    for (auto& block : blocks) {
        if (block.empty())
            continue;
        if (!std::ranges::is_sorted(block, {}, &Edit::start))
            std::ranges::stable_sort(block, {}, &Edit::start);
        const auto first = block.front().start;
        std::size_t furthest = 0;
        for (const auto& edit : block)
            furthest = std::max({furthest, edit.start, edit.end});
        if (stretches.empty()) {
            stretches.push_back({0, std::move(block)});
        } else if (first >= reach && first <= xml.size()) {
            stretches.push_back({first, std::move(block)});
        } else {
            // A block reaching back, as one holding a paragraph nested in an
            // earlier one may, joins every stretch it reaches into.
            append(stretches.back(), std::move(block));
            while (stretches.size() > 1 && first < stretches.back().begin) {
                auto last = std::move(stretches.back());
                stretches.pop_back();
                append(stretches.back(), std::move(last.edits));
            }
        }
        reach = std::max(reach, furthest);
    }
    if (stretches.empty())
        return std::string(xml);
    const auto end_of = [&](std::size_t s) { return s + 1 < stretches.size() ? stretches[s + 1].begin : xml.size(); };
    std::size_t total = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        auto& stretch = stretches[s];
        if (stretch.merged)
            std::ranges::stable_sort(stretch.edits, {}, &Edit::start);
        stretch.offset = total;
        total += spliced_size(stretch.edits, stretch.begin, end_of(s), xml.size());
    }
    std::string out(total, '\0');
    runtime::spread(stretches.size(), [&](std::size_t s) {
        const auto& stretch = stretches[s];
        splice_into(xml, stretch.edits, stretch.begin, end_of(s), out.data() + stretch.offset);
    });
    return out;
}

} // namespace core::doc_translate::markup

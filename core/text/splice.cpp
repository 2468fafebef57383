/*
 * Builds the new text in one forward walk, alternating untouched stretches with replacements.
 */
#include "core/text/splice.hpp"

#include <algorithm>

namespace core::text {

std::string splice(std::string_view text, std::vector<ByteEdit> edits, EqualStarts order) {
    // The sort is stable, so insertions at the same offset keep the order they were given in.
    std::stable_sort(edits.begin(), edits.end(), [order](const ByteEdit& a, const ByteEdit& b) {
        if (a.start != b.start || order == EqualStarts::AsGiven)
            return a.start < b.start;
        return a.end < b.end;
    });
    std::string out;
    out.reserve(text.size());
    std::size_t cursor = 0;
    for (const auto& edit : edits) {
        // With edits 2-4 and 3-5 the second is skipped, as 3 is below the cursor at 4; one
        // starting at 4 would apply.
        if (edit.start < cursor || edit.start > edit.end || edit.end > text.size())
            continue;
        out.append(text.substr(cursor, edit.start - cursor));
        out += edit.replacement;
        cursor = edit.end;
    }
    out.append(text.substr(cursor));
    return out;
}

} // namespace core::text

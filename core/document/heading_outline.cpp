/*
 * Decides whether the numbered headings among the blocks can be written as one outline numbering.
 * A single pass keeps two counts side by side, the numbers the list items show and those an
 * outline would give, and gives up at the first heading that does not fit. Levels that mix
 * numbered and plain headings are found after the pass.
 */
#include "core/document/heading_outline.hpp"

#include <algorithm>

#include "core/document/edit.hpp"

namespace core::document {
namespace {

bool is_heading(const Block& block) {
    const auto* paragraph = std::get_if<Paragraph>(&block);
    return paragraph && paragraph->format.role.is(Role::Kind::Heading);
}

bool in_list(const Block& block) {
    const auto* paragraph = std::get_if<Paragraph>(&block);
    return paragraph && paragraph->format.list;
}

} // namespace

std::optional<HeadingOutline> heading_outline(std::span<const Block> blocks) {
    HeadingOutline out;
    std::array<std::uint32_t, outline_levels> counts{};
    // The numbers the model shows, which the outline's own count must give.
    edit::ListCounter shown;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto* paragraph = std::get_if<Paragraph>(&blocks[i]);
        // Fed with each block, not just headings; one that is no paragraph counts as outside a
        // list and clears the shown numbers.
        const auto number = shown.next(paragraph ? paragraph->format.list : Box<ListItem>{});
        if (!is_heading(blocks[i]))
            continue;
        const auto& heading = *paragraph;
        // Heading level 1 becomes index 0, and levels past the last index share it.
        const std::size_t q = std::min<std::size_t>(heading.format.role.level - 1u, outline_levels - 1);
        const auto& list = heading.format.list;
        if (!list) {
            out.plain[q] = true;
            continue;
        }
        if (list->kind != ListKind::Numbered || list->level != q)
            return std::nullopt;
        // A list item next to it would have to leave the list it shares.
        if ((i > 0 && in_list(blocks[i - 1]) && !is_heading(blocks[i - 1]))
            || (i + 1 < blocks.size() && in_list(blocks[i + 1]) && !is_heading(blocks[i + 1])))
            return std::nullopt;
        // Unlike the shown count, this one runs on across body text and restarts only below a
        // higher heading.
        ++counts[q];
        for (std::size_t deeper = q + 1; deeper < outline_levels; ++deeper)
            counts[deeper] = 0;
        // After heading 1 and some body text, the list count starts over, so the next heading
        // matches the outline's 2 only if its item sets a start of 2.
        if (number != counts[q])
            return std::nullopt;
        OutlineShape shape{list->number_style, list->label ? std::optional<std::string>(*list->label) : std::nullopt};
        if (out.shapes[q] && *out.shapes[q] != shape)
            return std::nullopt;
        out.shapes[q] = shape;
        // Pointers into `blocks`, valid only as long as the blocks stay where they are.
        out.headings.insert(&heading);
    }
    if (out.headings.empty())
        return std::nullopt;
    // Waits for the end, as the plain heading may come before or after the numbered ones.
    for (std::size_t q = 0; q < outline_levels; ++q) {
        if (out.shapes[q] && out.plain[q])
            return std::nullopt;
    }
    return out;
}

} // namespace core::document

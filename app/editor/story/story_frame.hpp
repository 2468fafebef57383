// What the editor hands a story's view for one frame, and what the view hands back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/layout/layout.hpp"
#include "app/editor/story/story_buffer.hpp"
#include "app/editor/story/story_id.hpp"

namespace app::editor::story {

struct StoryInput {
    layout::FlowStyle style;
    std::optional<layout::Pager> pager;  // body flows only
    std::optional<doc::RunStyle> typing_style;
    std::uint64_t id = 0;                // the widget's identity
    float width = 0;                     // wrap width, pixels
    bool editable = true;
    bool interactive = true;
    // Set: the widget takes this selection (caret at `end`, anchor at `start`) and the keyboard.
    std::optional<doc::edit::Range> select;
};

struct StoryOutput {
    std::optional<doc::edit::Range> selection;  // sorted, when the widget has a cursor
    std::vector<doc::Paragraph> paragraphs;
    std::optional<std::vector<doc::Paragraph>> before;
    std::uint8_t kind = kind_none;
    doc::edit::Splices splices;                 // StoryModel::splices
    std::optional<layout::Pager> pager;
    bool focused = false;
    bool released = false;                      // the primary button went up over the story
    std::optional<std::size_t> caret_page;      // from 0, when the view knows it
};

// A stable widget identity for a story of the editor seeded with `seed`.
std::uint64_t widget_id(std::uint64_t seed, const StoryId& story);

} // namespace app::editor::story

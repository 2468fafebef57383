// The text of one story as a text-edit widget sees it, over the story's
// paragraphs. A widget reads `text()` and changes the story only through
// insert_text and delete_char_range, so every keystroke edits the paragraphs
// directly and tells the undo history what kind of edit it was.
// Positions count characters: each paragraph's characters (an atom counts
// one, U+FFFC) and one per paragraph end, as edit::flow_text spells them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/story/edit_buffer.hpp"
#include "core/document/edit.hpp"
#include "core/document/history.hpp"
#include "core/document/model.hpp"

namespace app::editor::story {

namespace doc = core::document;

inline constexpr std::uint8_t kind_none = doc::edit::edit_kind_none;

// What one frame's edits of one story did; shared by the editor and the buffer.
struct StoryModel {
    std::vector<doc::Paragraph> paragraphs;
    // The paragraphs as they were before this frame's first edit; none while nothing changed.
    std::optional<std::vector<doc::Paragraph>> before;
    // The style of the next insertion; consumed by it.
    std::optional<doc::RunStyle> typing_style;
    // 0 typing, 1 deleting, 2 anything else, kind_none while nothing changed.
    std::uint8_t kind = kind_none;
    // Where this frame's edits gave paragraphs way to others, in order.
    doc::edit::Splices splices;
};

// One character that is not white space is typing; white space, several
// characters or a paste are kind 2, so a blank closes a typing step.
std::uint8_t insert_kind(std::string_view text);

class StoryBuffer final : public EditBuffer {
public:
    StoryBuffer(std::shared_ptr<StoryModel> model, bool is_mutable);

    bool is_mutable() const { return m_mutable; }
    const std::string& text() const { return m_text; }
    std::size_t char_count() const override { return m_chars; }
    std::u32string chars(std::size_t from, std::size_t to) const override;
    const std::shared_ptr<StoryModel>& model() const { return m_model; }

    // Returns the number of characters inserted; 0 (and no change) for an empty text or a read-only buffer.
    std::size_t insert_text(std::string_view text, std::size_t at) override;
    // Removes [start, end); nothing when start is not below end.
    void delete_char_range(std::size_t start, std::size_t end) override;
    void replace_with(std::string_view text);
    void clear();
    // The text as it was, then everything deleted.
    std::string take();

private:
    void touch();
    void rebuild();

    std::shared_ptr<StoryModel> m_model;
    std::string m_text;
    std::size_t m_chars = 0;
    bool m_mutable = true;
};

} // namespace app::editor::story

// The small interface between the text-edit widget and the text it edits:
// characters read in windows, and two edits. A rich story (StoryBuffer) and
// the plain-text body's buffer implement it. Positions are characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace app::editor::story {

// The characters a text-edit widget reads.
class TextSource {
public:
    virtual ~TextSource() = default;
    virtual std::size_t char_count() const = 0;
    // Characters [from, to), clamped to the text.
    virtual std::u32string chars(std::size_t from, std::size_t to) const = 0;
};

// What a text-edit widget edits: a rich story (StoryBuffer) or a plain text.
class EditBuffer : public TextSource {
public:
    // The number of characters inserted; 0 (and no change) for an empty text or a read-only buffer.
    virtual std::size_t insert_text(std::string_view text, std::size_t at) = 0;
    // Removes [start, end); nothing when start is not below end.
    virtual void delete_char_range(std::size_t start, std::size_t end) = 0;
};

// A decoded text as a source.
class Chars final : public TextSource {
public:
    explicit Chars(std::u32string_view text) : m_text(text) {}
    std::size_t char_count() const override { return m_text.size(); }
    std::u32string chars(std::size_t from, std::size_t to) const override;

private:
    std::u32string_view m_text;
};

} // namespace app::editor::story

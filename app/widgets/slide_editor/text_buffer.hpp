// The text of the shape or cell edited in place, as the in-place field sees
// it (UTF-8 bytes) and as the model counts it (code points, a paragraph
// break as one). Selections are turned into the model's character ranges.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app::widgets::slide_editor {

// A field's selection in bytes, as its callback reports it.
struct Selection {
    std::size_t start = 0, end = 0;
    bool known = false;
};

class TextBuffer {
public:
    explicit TextBuffer(std::string_view text);

    std::size_t chars() const { return m_starts.size(); }
    // The character a byte offset falls in or before; offsets past the end give chars().
    std::size_t char_at(std::size_t byte) const;
    std::size_t byte_at(std::size_t character) const;
    // (smaller, larger) in characters; none when both ends meet.
    std::optional<std::pair<std::size_t, std::size_t>> range(std::size_t anchor, std::size_t cursor) const;
    // The characters [start, end) as text.
    std::string slice(std::size_t start, std::size_t end) const;

private:
    std::string m_text;
    std::vector<std::size_t> m_starts; // byte offset of each character
};

} // namespace app::widgets::slide_editor

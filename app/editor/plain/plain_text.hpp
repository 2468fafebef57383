// The plain-text body's text: one UTF-8 string (LF line breaks) with its
// hard lines indexed by byte and character start, the edits the text field
// makes with their undo steps, and the helpers the views and the search
// share. No GUI here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/story/edit_buffer.hpp"

namespace app::editor::plain {

// Byte offsets of ascending character offsets, in one forward pass; an
// offset at or past the end gives the text's length.
std::vector<std::size_t> char_to_bytes(std::string_view text, std::span<const std::size_t> offsets);

// The text with its hard lines indexed. Characters are counted by lead
// bytes, as the decoder's output (valid UTF-8) has them.
class TextLines {
public:
    explicit TextLines(std::string text = {});
    void assign(std::string text);

    const std::string& text() const { return m_text; }
    std::size_t char_count() const { return m_chars; }
    std::size_t line_count() const { return m_byte.size(); }
    std::size_t line_byte(std::size_t line) const { return m_byte[line]; }
    std::size_t line_char(std::size_t line) const { return m_char[line]; }
    // Without the LF.
    std::size_t line_bytes(std::size_t line) const;
    std::size_t line_chars(std::size_t line) const;
    std::string_view line_text(std::size_t line) const {
        return std::string_view(m_text).substr(m_byte[line], line_bytes(line));
    }
    // The line holding a character offset (a line's LF is its own); offsets past the end: the last line.
    std::size_t line_of_char(std::size_t position) const;
    // The first line whose range ends at or after the byte offset; the last when none does.
    std::size_t line_of_byte(std::size_t byte) const;
    std::size_t byte_of_char(std::size_t position) const;
    std::u32string chars(std::size_t from, std::size_t to) const;

    // Which lines an edit replaced: `removed` lines from `line` became `added` lines.
    struct Splice {
        std::size_t line = 0, removed = 0, added = 0;
    };
    // Characters [start, end) become `with`.
    Splice replace(std::size_t start, std::size_t end, std::string_view with);

private:
    // Line entries for text[from, to), which starts a line at character `chars`.
    void index(std::size_t from, std::size_t to, std::size_t chars, std::vector<std::size_t>& bytes,
               std::vector<std::size_t>& char_starts) const;

    std::string m_text;
    std::size_t m_chars = 0;
    std::vector<std::size_t> m_byte;  // start of each line
    std::vector<std::size_t> m_char;
    mutable std::pair<std::size_t, std::size_t> m_hint{0, 0};  // (character, byte) last converted
};

// One step of the field's own history: characters at `at` that were `removed` became `inserted`.
struct EditStep {
    std::size_t at = 0;
    std::string removed, inserted;
    bool typing = false;  // a typed character: the next one joins the step
};

// The text as the text-edit widget edits it. Every change advances the
// revision and is logged as a splice for the view's line cache; the field's
// keystrokes are undo steps (typed characters in a row are one), and a
// replacement from outside (assign) empties the history.
class PlainText final : public story::EditBuffer {
public:
    explicit PlainText(std::string text = {}) : m_lines(std::move(text)) {}

    const TextLines& lines() const { return m_lines; }
    const std::string& text() const { return m_lines.text(); }
    std::uint64_t revision() const { return m_revision; }
    bool editable() const { return m_editable; }
    void set_editable(bool editable) { m_editable = editable; }

    std::size_t char_count() const override { return m_lines.char_count(); }
    std::u32string chars(std::size_t from, std::size_t to) const override { return m_lines.chars(from, to); }
    std::size_t insert_text(std::string_view text, std::size_t at) override;
    void delete_char_range(std::size_t start, std::size_t end) override;

    // Not an undo step; the history is kept (find-and-replace edits go through it).
    void replace(std::size_t start, std::size_t end, std::string_view with);
    // A whole new text from outside: the history is emptied.
    void assign(std::string text);

    // Where the caret goes, or none when there was nothing to undo / redo.
    std::optional<std::size_t> undo();
    std::optional<std::size_t> redo();
    bool can_undo() const { return !m_undo.empty(); }
    bool can_redo() const { return !m_redo.empty(); }
    // Closes the typing step, so the next character starts a new one.
    void seal() { m_sealed = true; }

    // Who follows the lines: each takes the splices since its own last take;
    // a whole new text is one splice of every line.
    enum class Follower : std::uint8_t { View, Statistics };
    std::vector<TextLines::Splice> take_splices(Follower follower = Follower::View) {
        return std::exchange(m_splices[static_cast<std::size_t>(follower)], {});
    }

private:
    void edit(std::size_t start, std::size_t end, std::string_view with);
    void record(std::size_t at, std::string removed, std::string_view inserted, bool typing);
    // Takes the last step of `from` back (undo) or forth (redo) onto `to`.
    std::optional<std::size_t> travel(std::vector<EditStep>& from, std::vector<EditStep>& to, bool back);

    TextLines m_lines;
    std::uint64_t m_revision = 0;
    bool m_editable = true;
    std::vector<EditStep> m_undo, m_redo;
    bool m_sealed = true;
    std::array<std::vector<TextLines::Splice>, 2> m_splices;
    void splice(TextLines::Splice splice) {
        for (auto& log : m_splices)
            log.push_back(splice);
    }
};

} // namespace app::editor::plain

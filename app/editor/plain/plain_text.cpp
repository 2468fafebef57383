/*
 * Keeps a text as one UTF-8 string with the byte and character start of each line, and builds
 * undoable editing on top. A field edit passes through record(), which notes the undo step, and
 * then edit(), which changes the lines, logs the splice and advances the revision; undo and redo
 * call edit() directly. Edits are given in characters and TextLines turns them into bytes, helped
 * by m_hint. The line starts, m_chars and m_hint describe m_text and must be brought up to date
 * whenever it changes.
 */
#include "app/editor/plain/plain_text.hpp"

#include <algorithm>
#include <cstring>

#include "core/text/utf8.hpp"
#include "app/editor/story/story_buffer.hpp"

namespace app::editor::plain {
namespace {

namespace utf8 = core::text::utf8;

} // namespace

// The counters do not go back, so the offsets must ascend. For "aéb" with offsets 1, 2 and 5 the
// result is 1, 3 and 4: "é" takes two bytes, and 5 lies past the end.
std::vector<std::size_t> char_to_bytes(std::string_view text, std::span<const std::size_t> offsets) {
    std::vector<std::size_t> out;
    out.reserve(offsets.size());
    std::size_t byte = 0, chars = 0;
    for (const std::size_t offset : offsets) {
        while (chars < offset && byte < text.size()) {
            ++byte;
            while (byte < text.size() && utf8::is_continuation(text[byte]))
                ++byte;
            ++chars;
        }
        out.push_back(chars < offset ? text.size() : byte);
    }
    return out;
}

// ---- TextLines ----

TextLines::TextLines(std::string text) { assign(std::move(text)); }

void TextLines::assign(std::string text) {
    // The remembered pair belongs to the old text and would give wrong bytes in the new one.
    m_hint = {0, 0};
    m_text = std::move(text);
    m_byte.clear();
    m_char.clear();
    index(0, m_text.size(), 0, m_byte, m_char);
    m_chars = utf8::count_leads(m_text);
}

void TextLines::index(std::size_t from, std::size_t to, std::size_t chars, std::vector<std::size_t>& bytes,
                      std::vector<std::size_t>& char_starts) const {
    const char* data = m_text.data();
    std::size_t at = from;
    for (;;) {
        // An entry is added before looking for a line feed, so even an empty text has one line,
        // and "a\n" has two, starting at bytes 0 and 2. Other methods rely on there being at least
        // one.
        bytes.push_back(at);
        char_starts.push_back(chars);
        const void* lf = at < to ? std::memchr(data + at, '\n', to - at) : nullptr;
        if (!lf)
            return;
        const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - data);
        // The added 1 is the line feed, which counts as a character of the line it ends.
        chars += utf8::count_leads(std::string_view(data + at, end - at)) + 1;
        at = end + 1;
    }
}

std::size_t TextLines::line_bytes(std::size_t line) const {
    return (line + 1 < m_byte.size() ? m_byte[line + 1] - 1 : m_text.size()) - m_byte[line];
}

std::size_t TextLines::line_chars(std::size_t line) const {
    return (line + 1 < m_char.size() ? m_char[line + 1] - 1 : m_chars) - m_char[line];
}

std::size_t TextLines::line_of_char(std::size_t position) const {
    auto after = std::ranges::upper_bound(m_char, position);
    return static_cast<std::size_t>(after - m_char.begin()) - 1;
}

std::size_t TextLines::line_of_byte(std::size_t byte) const {
    // Line i ends where line i + 1 starts, less its LF.
    std::size_t low = 0, high = m_byte.size();
    // Narrows to the first line ending at or after the byte; if none does, low reaches the line
    // count and is clamped below.
    while (low < high) {
        const std::size_t mid = (low + high) / 2;
        if (m_byte[mid] + line_bytes(mid) >= byte)
            high = mid;
        else
            low = mid + 1;
    }
    return std::min(low, m_byte.size() - 1);
}

std::size_t TextLines::byte_of_char(std::size_t position) const {
    if (position >= m_chars)
        return m_text.size();
    const std::size_t line = line_of_char(position);
    // From the line's start or from the last answer in the same line, whichever is nearer:
    // windows read one after another along a long line cost their own length.
    std::size_t chars = m_char[line], byte = m_byte[line];
    const auto [hint_char, hint_byte] = m_hint;
    // The remembered pair is used if it lies in this line and is nearer than the line's start:
    // after an answer at character 9000, asking for 9010 walks 10 characters instead of 9010.
    if (hint_char >= chars && hint_char <= chars + line_chars(line) && hint_byte <= m_text.size() &&
        (hint_char > position ? hint_char - position : position - hint_char) < position - chars)
        chars = hint_char, byte = hint_byte;
    const std::string_view text(m_text);
    // Walks back when the remembered position is beyond the wanted one, skipping continuation
    // bytes so that byte stops on a character's first byte.
    while (chars > position) {
        --byte;
        while (byte > 0 && utf8::is_continuation(text[byte]))
            --byte;
        --chars;
    }
    byte += utf8::lead_offset(text.substr(byte), position - chars);
    m_hint = {position, byte};
    return byte;
}

std::u32string TextLines::chars(std::size_t from, std::size_t to) const {
    // The end is clamped first and the start against it, so a reversed or outside range gives an
    // empty string.
    to = std::min(to, m_chars);
    from = std::min(from, to);
    const std::size_t begin = byte_of_char(from);
    const std::size_t end = begin + utf8::lead_offset(std::string_view(m_text).substr(begin), to - from);
    return utf8::decode(std::string_view(m_text).substr(begin, end - begin));
}

TextLines::Splice TextLines::replace(std::size_t start, std::size_t end, std::string_view with) {
    end = std::min(end, m_chars);
    start = std::min(start, end);
    // Lines and byte offsets are looked up before m_text changes, because the index still
    // describes the old text.
    const std::size_t first = line_of_char(start), last = line_of_char(end);
    const std::size_t begin_byte = byte_of_char(start), end_byte = byte_of_char(end);
    const std::ptrdiff_t byte_delta = static_cast<std::ptrdiff_t>(with.size()) -
                                      static_cast<std::ptrdiff_t>(end_byte - begin_byte);
    const std::size_t with_chars = utf8::count_leads(with);
    const std::ptrdiff_t char_delta = static_cast<std::ptrdiff_t>(with_chars) -
                                      static_cast<std::ptrdiff_t>(end - start);
    m_text.replace(begin_byte, end_byte - begin_byte, with);
    m_hint = {0, 0};
    m_chars = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_chars) + char_delta);
    // The lines first..last are indexed again from the new text; those after move.
    const std::size_t region_end =
        (last + 1 < m_byte.size() ? m_byte[last + 1] - 1 : m_text.size() - byte_delta) + byte_delta;
    std::vector<std::size_t> bytes, chars;
    index(m_byte[first], region_end, m_char[first], bytes, chars);
    for (std::size_t line = last + 1; line < m_byte.size(); ++line) {
        m_byte[line] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_byte[line]) + byte_delta);
        m_char[line] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(m_char[line]) + char_delta);
    }
    const std::size_t removed = last - first + 1;
    m_byte.erase(m_byte.begin() + first, m_byte.begin() + first + removed);
    m_char.erase(m_char.begin() + first, m_char.begin() + first + removed);
    m_byte.insert(m_byte.begin() + first, bytes.begin(), bytes.end());
    m_char.insert(m_char.begin() + first, chars.begin(), chars.end());
    return {first, removed, bytes.size()};
}

// ---- PlainText ----

void PlainText::edit(std::size_t start, std::size_t end, std::string_view with) {
    splice(m_lines.replace(start, end, with));
    ++m_revision;
}

void PlainText::record(std::size_t at, std::string removed, std::string_view inserted, bool typing) {
    // Undone steps hold offsets into a text that this new edit leaves behind.
    m_redo.clear();
    // Joins a character to the open step if it lands right after it: a step at 5 holding "ab"
    // takes one typed at 7, while one typed at 5 starts its own step.
    if (typing && !m_sealed && !m_undo.empty() && m_undo.back().typing && removed.empty() &&
        m_undo.back().at + utf8::count_leads(m_undo.back().inserted) == at) {
        m_undo.back().inserted += inserted;
        return;
    }
    m_undo.push_back({at, std::move(removed), std::string(inserted), typing});
    m_sealed = !typing;
}

std::size_t PlainText::insert_text(std::string_view text, std::size_t at) {
    if (text.empty() || !m_editable)
        return 0;
    at = std::min(at, char_count());
    // Uses the clamped position, so the step stores the place where the text really goes in.
    record(at, {}, text, story::insert_kind(text) == 0);
    edit(at, at, text);
    return utf8::count_leads(text);
}

void PlainText::delete_char_range(std::size_t start, std::size_t end) {
    end = std::min(end, char_count());
    if (start >= end || !m_editable)
        return;
    const std::size_t from = m_lines.byte_of_char(start), to = m_lines.byte_of_char(end);
    // Must come before edit(), while the characters being removed can still be read.
    record(start, m_lines.text().substr(from, to - from), {}, false);
    edit(start, end, {});
}

void PlainText::replace(std::size_t start, std::size_t end, std::string_view with) {
    seal();
    edit(start, end, with);
    // Offsets the history holds no longer fit.
    m_undo.clear();
    m_redo.clear();
}

void PlainText::assign(std::string text) {
    // Read before the new text goes in, since the splice needs the old count: 3 lines replaced by
    // 10 are logged as {0, 3, 10}.
    const std::size_t before = m_lines.line_count();
    m_lines.assign(std::move(text));
    splice({0, before, m_lines.line_count()});
    ++m_revision;
    m_undo.clear();
    m_redo.clear();
    m_sealed = true;
}

// Serves both directions by swapping which string is in the text now. It calls edit() without
// record(), which would clear the redo steps. Undoing a step at 4 that turned "x" into "abc"
// replaces [4, 7) with "x" and returns caret 5.
std::optional<std::size_t> PlainText::travel(std::vector<EditStep>& from, std::vector<EditStep>& to, bool back) {
    if (from.empty() || !m_editable)
        return std::nullopt;
    EditStep step = std::move(from.back());
    from.pop_back();
    const std::string& now = back ? step.inserted : step.removed;
    const std::string& then = back ? step.removed : step.inserted;
    edit(step.at, step.at + utf8::count_leads(now), then);
    m_sealed = true;
    // Worked out before the step is moved away, because then refers to a string inside it.
    const std::size_t caret = step.at + utf8::count_leads(then);
    to.push_back(std::move(step));
    return caret;
}

std::optional<std::size_t> PlainText::undo() { return travel(m_undo, m_redo, true); }
std::optional<std::size_t> PlainText::redo() { return travel(m_redo, m_undo, false); }

} // namespace app::editor::plain

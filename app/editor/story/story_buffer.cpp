/*
 * Edits a story's paragraphs through character positions and keeps a flat UTF-8 copy of them for
 * reading. Each edit saves the paragraphs as they were, folds its kind into the model, changes the
 * paragraphs and then rebuilds the copy. The model is shared, so a change made to its paragraphs
 * elsewhere is not seen here until the next rebuild.
 */
#include "app/editor/story/story_buffer.hpp"

#include <algorithm>

#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace {

namespace utf8 = core::text::utf8;

// The Unicode White_Space property.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Edits of one kind keep it and a mixture becomes a command: deleting a selection (1) and then
// typing a letter (0) gives 2.
constexpr std::uint8_t join(std::uint8_t previous, std::uint8_t kind) {
    return previous == kind_none || previous == kind ? kind : doc::edit::edit_kind_command;
}

} // namespace

// Decoding one character and landing on the end of the text proves there was only one: "a" gives
// 0, while "ab" and " " give 2.
std::uint8_t insert_kind(std::string_view text) {
    std::size_t pos = 0;
    const char32_t first = utf8::next(text, pos);
    return pos == text.size() && !is_white_space(first) ? 0 : doc::edit::edit_kind_command;
}

StoryBuffer::StoryBuffer(std::shared_ptr<StoryModel> model, bool is_mutable)
    : m_model(std::move(model)), m_mutable(is_mutable) {
    rebuild();
}

// Must run before the paragraphs change. Later edits keep the first snapshot, so `before` spans
// them all.
void StoryBuffer::touch() {
    if (!m_model->before)
        m_model->before = m_model->paragraphs;
}

void StoryBuffer::rebuild() {
    m_text = doc::edit::flow_text(m_model->paragraphs);
    m_chars = utf8::length(m_text);
}

std::u32string StoryBuffer::chars(std::size_t from, std::size_t to) const {
    to = std::min(to, m_chars);
    from = std::min(from, to);
    // Positions count characters but the text is UTF-8, so both ends are converted to byte
    // offsets, the second by walking on from the first.
    const std::size_t begin = utf8::advance(m_text, 0, from);
    const std::size_t end = utf8::advance(m_text, begin, to - from);
    return utf8::decode(std::string_view(m_text).substr(begin, end - begin));
}

std::size_t StoryBuffer::insert_text(std::string_view text, std::size_t at) {
    if (text.empty() || !m_mutable)
        return 0;
    at = std::min(at, m_chars);
    touch();
    auto& model = *m_model;
    model.kind = join(model.kind, insert_kind(text));
    // A pending typing style is taken and cleared in one step; otherwise the style is read at the
    // position before the insertion alters it.
    const doc::RunStyle style = model.typing_style ? *std::exchange(model.typing_style, std::nullopt)
                                                   : doc::edit::style_at(model.paragraphs, at);
    const std::size_t after = doc::edit::insert(model.paragraphs, at, text, style, &model.splices);
    rebuild();
    return after - at;
}

void StoryBuffer::delete_char_range(std::size_t start, std::size_t end) {
    end = std::min(end, m_chars);
    if (start >= end || !m_mutable)
        return;
    touch();
    m_model->kind = join(m_model->kind, 1);
    doc::edit::delete_range(m_model->paragraphs, start, end, &m_model->splices);
    // Keeps at least one paragraph, so that later text has somewhere to go.
    if (m_model->paragraphs.empty())
        m_model->paragraphs.emplace_back();
    rebuild();
}

void StoryBuffer::replace_with(std::string_view text) {
    clear();
    insert_text(text, 0);
}

void StoryBuffer::clear() { delete_char_range(0, m_chars); }

std::string StoryBuffer::take() {
    // Copied first, because clearing rebuilds m_text.
    std::string text = m_text;
    clear();
    return text;
}

} // namespace app::editor::story

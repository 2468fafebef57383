#include "app/editor/story/body_view.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "app/editor/view/view.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/keys.hpp"
#include "core/text/utf8.hpp"

namespace app::editor::story {
namespace {

namespace typeset = core::typeset;
namespace utf8 = core::text::utf8;
using ui::Key;
using ui::Mods;

constexpr ImU32 caret_colour = IM_COL32(31, 35, 40, 255);
constexpr ImU32 selection_colour = IM_COL32(56, 117, 215, 80);

bool has(Mods mods, Mods bit) { return (static_cast<std::uint8_t>(mods) & static_cast<std::uint8_t>(bit)) != 0; }

// The typed characters of this frame as UTF-8, without control characters;
// 16-bit toolkit characters may come as surrogate pairs.
std::string typed(const ImGuiIO& io) {
    std::string out;
    char32_t high = 0;
    for (const ImWchar w : io.InputQueueCharacters) {
        char32_t c = w;
        if (c >= 0xD800 && c < 0xDC00) {
            high = c;
            continue;
        }
        if (c >= 0xDC00 && c < 0xE000) {
            if (!high)
                continue;
            c = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00);
        }
        high = 0;
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            continue;
        utf8::append(out, c);
    }
    return out;
}

// The flow a body block belongs to: the first block of its run of text paragraphs.
std::optional<std::size_t> flow_start(const core::document::Document& document, std::size_t block) {
    const auto& blocks = document.blocks;
    if (block >= blocks.size() || !core::document::edit::is_text_paragraph(blocks[block]))
        return std::nullopt;
    while (block > 0 && core::document::edit::is_text_paragraph(blocks[block - 1]))
        --block;
    return block;
}

} // namespace

const CaretMap& BodyView::map_of(rich::RichEditor& editor, const layout::DocumentLayout& layout, std::size_t start) {
    if (!m_cache || m_cache->start != start || m_cache->edits != editor.edit_count() ||
        m_cache->layout != layout.pages.data() || m_cache->pages != layout.count()) {
        Cached cached{start, editor.edit_count(), layout.pages.data(), layout.count(), {}, {}};
        cached.map = CaretMap::body_flow(layout, editor.document(), start);
        cached.text = utf8::decode(editor.story_text(Body{start}).value_or(""));
        m_cache = std::move(cached);
    }
    return m_cache->map;
}

std::optional<std::pair<std::size_t, std::size_t>> BodyView::hit(rich::RichEditor& editor,
                                                                 const layout::DocumentLayout& layout, float x, float y) {
    for (const auto& shown : m_pages) {
        if (shown.index >= layout.count())
            continue;
        const typeset::Page& page = layout[shown.index];
        const float px = (x - shown.x) / shown.k, py = (y - shown.y) / shown.k;
        if (px < 0 || py < 0 || px > page.width || py > page.height)
            continue;
        // The nearest body line of the page tells the flow.
        const typeset::PlacedLine* best = nearest_line(page.lines, py, [](const typeset::PlacedLine& line) {
            return line.source.story == typeset::Source::Story::Body && line.source.row == typeset::Source::none;
        });
        if (!best)
            return std::nullopt;
        const auto start = flow_start(editor.document(), best->source.block);
        if (!start)
            return std::nullopt;
        const auto position = map_of(editor, layout, *start).hit(shown.index, px, py);
        if (!position)
            return std::nullopt;
        return std::pair{*start, *position};
    }
    return std::nullopt;
}

void BodyView::input(rich::RichEditor& editor, const layout::DocumentLayout& layout, ImGuiIO& io, ui::KeyEvents& keys,
                     platform::Platform& platform, bool hovered) {
    // The pointer.
    if (hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        if (auto at = hit(editor, layout, io.MousePos.x, io.MousePos.y)) {
            const bool same = m_story == at->first && editor.caret_story() == StoryId{Body{at->first}};
            if (!same)
                m_state = {};
            m_story = at->first;
            const int clicks = ImGui::GetMouseClickedCount(ImGuiMouseButton_Left);
            click(m_state, m_cache->text, at->second, std::min(clicks, 3), same && io.KeyShift);
            m_focused = true;
            m_dragging = clicks == 1;
        } else {
            m_focused = false;
        }
    } else if (m_dragging && ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        if (auto at = hit(editor, layout, io.MousePos.x, io.MousePos.y); at && at->first == m_story)
            click(m_state, m_cache->text, at->second, 1, true);
    } else {
        m_dragging = false;
    }
    // A caret placed by a command (focus_start, undo, a table's Tab) follows the editor.
    if (!m_dragging)
        if (const auto* body = editor.caret_story() ? std::get_if<Body>(&*editor.caret_story()) : nullptr;
            body && m_story != body->start && !m_focused) {
            m_story = body->start;
            m_state = {editor.selection().start, editor.selection().end, std::nullopt};
        }
    if (!m_story)
        return;
    const StoryId id = Body{*m_story};
    // An undo or a command can leave no flow where the caret's began.
    if (!editor.story_window(id, {0, 0})) {
        m_story.reset();
        m_focused = m_dragging = false;
        return;
    }
    if (m_focused && keys.take_combination(Key::C, Mods::Ctrl))
        editor.copy(platform);
    bool cut = false;
    if (m_focused && keys.take_combination(Key::X, Mods::Ctrl)) {
        editor.copy(platform);
        cut = m_state.has_selection() && editor.editable();
    }
    std::optional<std::string> paste;
    if (m_focused && keys.take_combination(Key::V, Mods::Ctrl)) {
        editor.set_caret(id, m_state.range());
        if (!editor.paste(platform.clipboard(), rich::Focus::CaretStory))
            paste = platform.clipboard();
    }
    StoryInput story = editor.story_input(id, 0, 1);
    if (story.select) {
        m_state = {story.select->start, story.select->end, std::nullopt};
        m_focused = true;
    }
    if (!m_focused)
        return;

    const CaretMap& map = map_of(editor, layout, *m_story);
    const std::u32string& text = m_cache->text;
    m_state.anchor = std::min(m_state.anchor, text.size());
    m_state.caret = std::min(m_state.caret, text.size());

    // The story's paragraphs are copied only for a frame that edits it.
    std::shared_ptr<StoryModel> model;
    std::optional<StoryBuffer> buffer;
    auto edit = [&]() -> StoryBuffer& {
        if (!buffer) {
            model = std::make_shared<StoryModel>();
            model->paragraphs = editor.story_paragraphs(id).value_or(std::vector<doc::Paragraph>{});
            model->typing_style = story.typing_style;
            buffer.emplace(model, story.editable);
        }
        return *buffer;
    };
    if (cut)
        erase(m_state, edit(), Motion::Left);
    if (paste)
        type(m_state, edit(), std::string(*paste));

    for (const ui::KeyPress& press : std::vector<ui::KeyPress>(keys.presses().begin(), keys.presses().end())) {
        if (press.consumed)
            continue;
        const bool shift = has(press.mods, Mods::Shift), ctrl = has(press.mods, Mods::Ctrl);
        if (has(press.mods, Mods::Alt))
            continue;
        std::optional<Motion> motion;
        switch (press.key) {
        case Key::Left: motion = ctrl ? Motion::WordLeft : Motion::Left; break;
        case Key::Right: motion = ctrl ? Motion::WordRight : Motion::Right; break;
        case Key::Up: motion = Motion::Up; break;
        case Key::Down: motion = Motion::Down; break;
        case Key::Home: motion = ctrl ? Motion::StoryStart : Motion::LineStart; break;
        case Key::End: motion = ctrl ? Motion::StoryEnd : Motion::LineEnd; break;
        case Key::PageUp: motion = Motion::PageUp; break;
        case Key::PageDown: motion = Motion::PageDown; break;
        case Key::Backspace:
        case Key::Delete:
            if (!shift) {
                const bool back = press.key == Key::Backspace;
                erase(m_state, edit(), back ? (ctrl ? Motion::WordLeft : Motion::Left)
                                            : (ctrl ? Motion::WordRight : Motion::Right));
                keys.consume(press.key, press.mods);
            }
            continue;
        case Key::Enter:
        case Key::KeypadEnter:
            if (!ctrl) {
                type(m_state, edit(), "\n");
                keys.consume(press.key, press.mods);
            }
            continue;
        default: continue;
        }
        // Moves read the lines laid before this frame's edits; the edited text is the buffer's.
        const std::u32string edited = buffer ? utf8::decode(buffer->text()) : std::u32string();
        move(m_state, *motion, shift, buffer ? std::u32string_view(edited) : std::u32string_view(text), map);
        keys.consume(press.key, press.mods);
    }
    if (!io.KeyCtrl || io.KeyAlt)
        if (const std::string chars = typed(io); !chars.empty())
            for (std::size_t at = 0; at < chars.size();) {
                // One character at a time: each is its own insertion, as typing is.
                const std::size_t from = at;
                char32_t ignored = utf8::next(chars, at);
                (void)ignored;
                type(m_state, edit(), std::string_view(chars).substr(from, at - from));
            }
    io.InputQueueCharacters.resize(0);

    StoryOutput output;
    output.selection = m_state.range();
    output.focused = true;
    if (const auto line = map.line_of(m_state.caret))
        output.caret_page = map.lines()[*line].page;
    if (model) {
        output.paragraphs = std::move(model->paragraphs);
        output.before = std::move(model->before);
        output.kind = model->kind;
    }
    editor.finish_story(id, output);
    if (output.before && output.kind != kind_none)
        editor.splice_flow(*m_story, editor.commit_story(id, std::move(output)));
}

void BodyView::paint(rich::RichEditor& editor, const layout::DocumentLayout& layout, std::span<const ShownPage> pages,
                     ImDrawList& list) {
    m_pages.assign(pages.begin(), pages.end());
    if (m_spelling)
        for (const auto& shown : pages)
            for (const auto& rect : m_spelling->page_marks(layout, editor.document(), shown.index))
                view::squiggle(list, {{shown.x + rect.min.x * shown.k, shown.y + rect.min.y * shown.k},
                                      {shown.x + rect.max.x * shown.k, shown.y + rect.max.y * shown.k}});
    if (!m_story || !m_focused)
        return;
    const CaretMap& map = map_of(editor, layout, *m_story);
    const auto range = m_state.range();
    for (const auto& shown : pages) {
        for (const auto& line : map.lines()) {
            if (line.page != shown.index)
                continue;
            auto at = [&](float x, float y) { return ImVec2(shown.x + x * shown.k, shown.y + y * shown.k); };
            if (range.start < range.end && range.start <= line.end && range.end >= line.start) {
                const float left = line.x_of(std::max(range.start, line.start));
                float right = line.x_of(std::min(range.end, line.end));
                if (range.end > line.end)
                    right += 4;  // the paragraph end or line break is selected too
                if (right > left)
                    list.AddRectFilled(at(left, line.top), at(right, line.bottom), selection_colour);
            }
        }
        if (const auto line = map.line_of(m_state.caret); line && map.lines()[*line].page == shown.index) {
            const CaretLine& l = map.lines()[*line];
            const float x = std::round(shown.x + l.x_of(m_state.caret) * shown.k);
            list.AddLine(ImVec2(x, shown.y + l.top * shown.k), ImVec2(x, shown.y + l.bottom * shown.k), caret_colour,
                         std::max(1.0f, shown.k * 0.75f));
        }
    }
}

void BodyView::set_speller(std::shared_ptr<const core::spell::Speller> speller) {
    if (speller)
        m_spelling.emplace(std::move(speller));
    else
        m_spelling.reset();
}

std::optional<BodyView::Place> BodyView::caret_place(rich::RichEditor& editor, const layout::DocumentLayout& layout) {
    if (!m_story || !m_focused)
        return std::nullopt;
    const CaretMap& map = map_of(editor, layout, *m_story);
    const auto line = map.line_of(m_state.caret);
    if (!line)
        return std::nullopt;
    const CaretLine& l = map.lines()[*line];
    return Place{l.page, l.top, l.bottom};
}

} // namespace app::editor::story

// The editor's key bindings for one frame, and copy and paste.
#include "app/editor/rich/rich_editor.hpp"

#include "app/editor/shortcuts/shortcuts.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/keys.hpp"

namespace app::editor::rich {
namespace {

// Drops a carriage return only in front of a line feed; a lone one stays. This lets paste compare
// clipboard text with a clip even if the line ends were changed on the way.
std::string without_cr(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

} // namespace

void RichEditor::shortcuts(ui::KeyEvents& keys, Focus focus) {
    if (focus == Focus::Other)
        return;
    // Read once, before the commands run, because applying one can change the ribbon's format. Tab
    // is offered to the table only when the caret was outside a list.
    const bool in_list = m_ribbon_format.list.has_value();
    for (auto& command : shortcuts::commands(keys, in_list))
        apply(std::move(command));
    if (!in_list)
        table_tab(keys);
    // Enter on an empty item ends the list instead of starting another item.
    if (in_list && m_caret && m_selection.empty()) {
        auto window = story_window(*m_caret, m_selection);
        if (!window || window->paragraphs.empty())
            return;
        // Turns the caret's position into one within the window: 50 with a window starting at 45
        // is 5. The key is asked for only after the item proves empty, so any other Enter is left
        // for ordinary typing.
        auto at = doc::edit::locate(window->paragraphs, m_selection.start - std::min(m_selection.start, window->offset));
        if (at.paragraph < window->paragraphs.size() && window->paragraphs[at.paragraph].char_len() == 0 &&
            keys.take_combination(ui::Key::Enter, ui::Mods::None, ui::Repeats::Counted))
            apply(command::SetList{std::nullopt});
    }
}

// Returns whether Tab was used. Tab in the last cell adds a row, while Shift+Tab in the first cell
// stays there and selects its text.
bool RichEditor::table_tab(ui::KeyEvents& keys) {
    const auto* cell = m_caret ? std::get_if<story::Cell>(&*m_caret) : nullptr;
    if (!cell || cell->block >= m_document.blocks.size() ||
        !std::holds_alternative<doc::Table>(m_document.blocks[cell->block]))
        return false;
    // Tab moves between cells as typing moves the caret: a held key goes on.
    const bool back = keys.take_combination(ui::Key::Tab, ui::Mods::Shift, ui::Repeats::Counted);
    const bool forward = !back && keys.take_combination(ui::Key::Tab, ui::Mods::None, ui::Repeats::Counted);
    if (!back && !forward)
        return false;
    story::Cell at = *cell;
    // Looked up at each call, so no reference to the table is held while apply changes it.
    auto table = [&]() -> const doc::Table& { return std::get<doc::Table>(m_document.blocks[at.block]); };
    if (forward) {
        if (at.row < table().rows.size() && at.cell + 1 < table().rows[at.row].cells.size()) {
            ++at.cell;
        } else if (at.row + 1 < table().rows.size()) {
            ++at.row, at.cell = 0;
        } else {
            // Operation 1 adds a row below and leaves the caret in the old row, so the move into
            // the new row's first cell is made here.
            apply(command::Table{1});
            at = story::Cell{cell->block, at.row + 1, 0};
        }
    } else if (at.cell > 0) {
        --at.cell;
    } else if (at.row > 0) {
        --at.row;
        // A row without cells gives 0, as size() - 1 would wrap.
        at.cell = table().rows[at.row].cells.empty() ? 0 : table().rows[at.row].cells.size() - 1;
    }
    m_caret = at;
    // The cell's whole content is selected, so that typing replaces it.
    const std::size_t length = doc::edit::flow_len(story_paragraphs(at).value_or(std::vector<doc::Paragraph>{}));
    request_select(at, {0, length});
    refresh_ribbon();
    return true;
}

std::optional<Clip> RichEditor::selection_clip(const StoryId& story) const {
    auto window = story_window(story, m_selection);
    if (!window)
        return std::nullopt;
    // Both ends shift by the window's offset: a selection from 45 to 52 in a window starting at 40
    // is sliced from 5 to 12.
    const std::size_t offset = std::min(m_selection.start, window->offset);
    auto slice = doc::edit::slice(window->paragraphs, m_selection.start - offset, m_selection.end - offset);
    std::string text = doc::edit::flow_text(slice);
    return Clip{std::move(text), std::move(slice)};
}

// The clipboard gets plain text, while the styled paragraphs stay in m_clip for paste to recognise
// by that text.
void RichEditor::copy(platform::Platform& platform) {
    if (!m_caret || m_selection.empty())
        return;
    auto clip = selection_clip(*m_caret);
    if (!clip)
        return;
    m_copy_requested = true;
    platform.set_clipboard(clip->text);
    m_clip = std::move(clip);
}

// Inserts the kept paragraphs with their styles when the clipboard still holds the text of the
// last copy. Otherwise it returns false and changes nothing, so the caller can paste the text some
// other way.
bool RichEditor::paste(std::string_view text, Focus focus) {
    const std::string pasted = without_cr(text);
    if (focus != Focus::CaretStory || !m_caret || !m_clip || m_clip->text != pasted || !m_editable)
        return false;
    const doc::edit::Range selection = m_selection;
    std::size_t after = selection.start;
    if (change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices& splices) {
            // The selection goes first, so the fragment can be inserted at its start.
            doc::edit::delete_range(paragraphs, selection.start, selection.end, &splices);
            after = doc::edit::insert_fragment(paragraphs, selection.start, m_clip->paragraphs, &splices);
        }))
        request_select(*m_caret, {after, after});
    refresh_ribbon();
    return true;
}

} // namespace app::editor::rich

// RichEditor::apply and the character, paragraph and section commands.
#include "app/editor/rich/rich_editor.hpp"

#include <algorithm>

#include "core/variant/overloaded.hpp"

namespace app::editor::rich {
namespace {

constexpr float indent_step_points = 36.0f;

} // namespace

// The single entry for commands, which decides whether one may run and leaves the work to
// dispatch. Side by side, everything but the painter is dropped before any state is touched;
// picking up a format changes only m_painter, never the document.
void RichEditor::apply(Command command) {
    if (side_by_side() && !std::holds_alternative<command::FormatPainter>(command))
        return;
    if (std::holds_alternative<command::Undo>(command))
        undo();
    else if (std::holds_alternative<command::Redo>(command))
        redo();
    else if (std::holds_alternative<command::FormatPainter>(command))
        format_painter();
    else if (m_editable)
        dispatch(std::move(command));
    // Runs even when a read-only editor has dropped the command, since the painter, undo and redo
    // get here too.
    refresh_ribbon();
}

// Visits the command as an lvalue, which lets the InsertImage handler take a mutable reference and
// move the image bytes out instead of copying them. The command is spent afterwards.
void RichEditor::dispatch(Command&& command) {
    namespace c = command;
    namespace change = doc::edit::change;
    std::visit(core::Overloaded{
                   [&](const c::ToggleBold&) { toggle(&doc::RunStyle::bold); },
                   [&](const c::ToggleItalic&) { toggle(&doc::RunStyle::italic); },
                   [&](const c::ToggleUnderline&) { toggle(&doc::RunStyle::underline); },
                   [&](const c::ToggleStrike&) { toggle(&doc::RunStyle::strike); },
                   [&](const c::Style& style) { change_runs(style.change); },
                   [&](const c::FontStep& step) { font_step(step.grow); },
                   [&](const c::SetRole& role) { change_paragraphs([&](doc::ParagraphFormat& f) { f.role = role.role; }); },
                   [&](const c::SetList& list) {
                       change_paragraphs([&](doc::ParagraphFormat& f) {
                           // Setting a kind always starts at level 0, so a level 2 bullet that
                           // becomes a numbered item loses its depth.
                           if (list.kind)
                               f.list = doc::ListItem{.kind = *list.kind, .level = 0};
                           else
                               f.list.reset();
                       });
                   },
                   [&](const c::ShiftLevel& shift) { shift_level(shift.step); },
                   [&](const c::Align& align) { change_paragraphs([&](doc::ParagraphFormat& f) { f.align = align.align; }); },
                   [&](const c::LineSpacing& spacing) {
                       change_paragraphs([&](doc::ParagraphFormat& f) { f.line_spacing = spacing.multiple; });
                   },
                   [&](const c::SpaceBefore& space) {
                       change_paragraphs([&](doc::ParagraphFormat& f) { f.space_before = space.points; });
                   },
                   [&](const c::SpaceAfter& space) {
                       change_paragraphs([&](doc::ParagraphFormat& f) { f.space_after = space.points; });
                   },
                   [&](const c::Indents& indents) {
                       change_paragraphs([&](doc::ParagraphFormat& f) {
                           f.indent_left = indents.left;
                           f.indent_right = indents.right;
                           f.first_line_indent = indents.first_line;
                       });
                   },
                   [&](const c::IndentStep& step) {
                       change_paragraphs([&](doc::ParagraphFormat& f) {
                           // One step back from 20 points would give -16 and is held at 0; one
                           // step on from 20 gives 56.
                           f.indent_left = std::max(0.0f, f.indent_left + float(step.step) * indent_step_points);
                       });
                   },
                   [&](const c::InsertText& insert) { insert_text(insert.text); },
                   [&](const c::InsertBelow& insert) {
                       // Collapses the selection to its end first, so that the selected text is
                       // kept and not replaced by the insertion.
                       m_selection.start = m_selection.end;
                       insert_text("\n" + insert.text);
                   },
                   [&](const c::RemoveLink&) { change_runs(change::Link{std::nullopt}); },
                   [&](const c::SectionSetup& setup) { section_setup(setup.setup); },
                   [&](const c::DifferentFirstPage& first) { different_first_page(first.on); },
                   [&](const c::EditHeaderFooter&) { edit_header_footer(); },
                   [&](const c::Table& table) { table_command(table.operation); },
                   [&](c::InsertTable& table) { insert_block(doc::Table::grid(table.rows, table.columns)); },
                   [&](c::InsertImage& image) { insert_image(std::move(image.data), std::move(image.media_type)); },
                   [&](const c::InsertLink& link) { insert_link(link.text, link.address); },
                   [&](const c::PageBreak&) { insert_block(doc::PageBreak{}); },
                   [&](const c::HorizontalRule&) { insert_block(doc::Rule{}); },
                   [&](const c::InsertField& field) { insert_atom(doc::Run::field_atom(field.field)); },
                   [&](const c::InsertFootnote&) { insert_footnote(); },
                   // Undo, redo and the painter are taken before the editable check.
                   [&](const auto&) {},
               },
               command);
}

// The common path for edits to the text the caret is in. It runs `edit` and records one undo step,
// but only when edit_story succeeds and the document differs from the snapshot. Aligning left what
// is already left therefore adds no step. Without a caret nothing happens.
bool RichEditor::change_caret_story(const StoryEdit& edit) {
    if (!m_caret)
        return false;
    // Must be taken before the edit, as it serves both as the comparison and as the state that
    // undo goes back to.
    Snapshot before = snapshot_state();
    const bool changed = edit_story(*m_caret, edit) && !before.holds(m_document);
    if (changed) {
        // Moves the snapshot into the history, so `before` must not be read after this.
        m_history.record_with(kind_other, [&] { return std::move(before); });
        ++m_edits;
    }
    request_select(*m_caret, m_selection);
    return changed;
}

// Takes one new value from the selection's style and gives it to the whole selection, so runs that
// differed end up alike instead of each being flipped.
void RichEditor::toggle(bool doc::RunStyle::*flag) {
    namespace change = doc::edit::change;
    const bool on = !(selection_style().*flag);
    // The member pointer selects the matching change. Whatever is not bold, italic or underline
    // ends as strike, so a new flag needs its own branch.
    if (flag == &doc::RunStyle::bold)
        change_runs(change::Bold{on});
    else if (flag == &doc::RunStyle::italic)
        change_runs(change::Italic{on});
    else if (flag == &doc::RunStyle::underline)
        change_runs(change::Underline{on});
    else
        change_runs(change::Strike{on});
}

// Callers needn't check for a caret or a selection: without a caret this does nothing, and a
// selection goes through change_caret_story as one undo step.
void RichEditor::change_runs(const doc::edit::StyleChange& change) {
    if (!m_caret)
        return;
    if (!m_selection.empty()) {
        change_caret_story([&](auto& paragraphs, auto&) { doc::edit::apply(paragraphs, m_selection, change); });
        return;
    }
    // An empty selection changes what is typed next, not the document.
    doc::RunStyle style = selection_style();
    doc::edit::apply_change(change, style);
    // Keeps the complete style with the caret and position it was chosen for. No undo step is
    // recorded and m_edits stays, since the document is untouched.
    m_typing = PendingStyle{*m_caret, m_selection.start, style};
    request_select(*m_caret, m_selection);
}

// Splits like change_runs: selected text is resized in the document, while an empty selection only
// gets a pending style one point larger or smaller.
void RichEditor::font_step(bool grow) {
    if (!m_caret)
        return;
    const float step = grow ? 1.0f : -1.0f;
    if (!m_selection.empty()) {
        change_caret_story([&](auto& paragraphs, auto&) { doc::edit::step_size(paragraphs, m_selection, step); });
        return;
    }
    doc::RunStyle style = selection_style();
    doc::edit::step_size(m_ribbon_format, style, step);
    m_typing = PendingStyle{*m_caret, m_selection.start, style};
    request_select(*m_caret, m_selection);
}

// Applies `change` to the format of each paragraph the selection covers. All of them are changed
// within one story edit, so a single undo restores them together.
void RichEditor::change_paragraphs(const std::function<void(doc::ParagraphFormat&)>& change) {
    change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices&) {
        auto range = doc::edit::paragraphs_in(paragraphs, m_selection);
        // The end is exclusive and is cut to the list's size: a range of 2 to 5 over four
        // paragraphs changes 2 and 3.
        for (std::size_t i = range.start; i < std::min(range.end, paragraphs.size()); ++i)
            change(paragraphs[i].format);
    });
}

void RichEditor::shift_level(std::int8_t step) {
    change_caret_story([&](std::vector<doc::Paragraph>& paragraphs, doc::edit::Splices&) {
        doc::edit::shift_list_level(paragraphs, m_selection, step);
    });
}

// Page setup belongs to the document, not to a story, so this works without a caret and does its
// own recording. An equal setup returns early and leaves no empty undo step.
void RichEditor::section_setup(const doc::PageSetup& setup) {
    if (m_document.section.page == setup)
        return;
    // Comes before the assignment, so that the history gets the old page.
    record(kind_other);
    m_document.section.page = setup;
    ++m_edits;
}

void RichEditor::different_first_page(bool on) {
    auto& first = m_document.section.first;
    // The optional's presence is the setting itself, so asking for the state it already has must
    // stop here; otherwise emplace would replace the existing first-page content with an empty
    // one.
    if (first.has_value() == on)
        return;
    // Turning the option off discards that content, and this record, made beforehand, is what lets
    // undo bring it back.
    record(kind_other);
    if (on)
        first.emplace();
    else
        first.reset();
    ++m_edits;
}

// Picks the format up, or puts it down if one is already held. The style is a copy from this
// moment, so later edits to the source text don't alter it.
void RichEditor::format_painter() {
    if (m_painter)
        m_painter.reset();
    else
        m_painter = selection_style();
}

void RichEditor::paint_format() {
    if (!m_painter)
        return;
    // Empties m_painter before anything else, so a picked-up format serves one attempt, even when
    // nothing is selected.
    doc::RunStyle style = *std::exchange(m_painter, std::nullopt);
    // The selection check matters because change_runs would otherwise turn the painted style into
    // the style for the next typing.
    if (m_caret && !m_selection.empty())
        change_runs(doc::edit::change::Set{style});
}

// Replaces run texts throughout the document's blocks as one edit. Nothing is compared first, so
// each call records and counts, even with unchanged texts.
void RichEditor::update_texts(const std::vector<std::string>& texts) {
    record(kind_other);
    doc::edit::set_run_texts(m_document.blocks, texts);
    ++m_edits;
}

} // namespace app::editor::rich

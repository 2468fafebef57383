// Every edit of a rich document that is not plain typing, as one value: the
// key bindings, the ribbon, the context menu, the ruler and the screen's
// dialogs all produce these, and RichEditor::apply carries them out. The
// alternative's index is the command's tag (0..31), shared with the ribbon's
// actions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"

namespace app::editor::rich {

namespace command {
namespace doc = core::document;

#define RAVILO_COMMAND(T, ...)                 \
    struct T {                                 \
        __VA_ARGS__                            \
        bool operator==(const T&) const = default; \
    }

RAVILO_COMMAND(Undo);
RAVILO_COMMAND(Redo);
RAVILO_COMMAND(ToggleBold);
RAVILO_COMMAND(ToggleItalic);
RAVILO_COMMAND(ToggleUnderline);
RAVILO_COMMAND(ToggleStrike);
RAVILO_COMMAND(Style, doc::edit::StyleChange change;);
// One point up (true) or down, from the size the text shows.
RAVILO_COMMAND(FontStep, bool grow = true;);
RAVILO_COMMAND(SetRole, doc::Role role;);
// None takes the paragraphs out of their list.
RAVILO_COMMAND(SetList, std::optional<doc::ListKind> kind;);
RAVILO_COMMAND(ShiftLevel, std::int8_t step = 1;);
RAVILO_COMMAND(Align, doc::Align align = doc::Align::Left;);
RAVILO_COMMAND(LineSpacing, std::optional<float> multiple;);
RAVILO_COMMAND(SpaceBefore, std::optional<float> points;);
RAVILO_COMMAND(SpaceAfter, std::optional<float> points;);
// Points; a negative first line hangs.
RAVILO_COMMAND(Indents, float left = 0; float right = 0; float first_line = 0;);
// Steps of 36 points on the left indent, never below 0.
RAVILO_COMMAND(IndentStep, std::int8_t step = 1;);
RAVILO_COMMAND(InsertText, std::string text;);
// A new paragraph after the selection's end, starting with the text.
RAVILO_COMMAND(InsertBelow, std::string text;);
RAVILO_COMMAND(InsertTable, std::size_t rows = 1; std::size_t columns = 1;);
RAVILO_COMMAND(InsertImage, doc::Bytes data; std::string media_type;);
RAVILO_COMMAND(InsertLink, std::string text; std::string address;);
RAVILO_COMMAND(RemoveLink);
RAVILO_COMMAND(PageBreak);
RAVILO_COMMAND(HorizontalRule);
RAVILO_COMMAND(InsertField, doc::Field field = doc::Field::Page;);
RAVILO_COMMAND(InsertFootnote);
// 0 row above, 1 row below, 2 column left, 3 column right, 4 delete row,
// 5 delete column, 6 delete table, 7 merge right, 8 split; above 8 as 0.
RAVILO_COMMAND(Table, std::uint8_t operation = 0;);
RAVILO_COMMAND(SectionSetup, doc::PageSetup setup;);
RAVILO_COMMAND(DifferentFirstPage, bool on = false;);
RAVILO_COMMAND(EditHeaderFooter);
RAVILO_COMMAND(FormatPainter);

#undef RAVILO_COMMAND

} // namespace command

using Command =
    std::variant<command::Undo, command::Redo, command::ToggleBold, command::ToggleItalic, command::ToggleUnderline,
                 command::ToggleStrike, command::Style, command::FontStep, command::SetRole, command::SetList,
                 command::ShiftLevel, command::Align, command::LineSpacing, command::SpaceBefore,
                 command::SpaceAfter, command::Indents, command::IndentStep, command::InsertText,
                 command::InsertBelow, command::InsertTable, command::InsertImage, command::InsertLink,
                 command::RemoveLink, command::PageBreak, command::HorizontalRule, command::InsertField,
                 command::InsertFootnote, command::Table, command::SectionSetup, command::DifferentFirstPage,
                 command::EditHeaderFooter, command::FormatPainter>;

static_assert(std::variant_size_v<Command> == 32);

inline std::uint8_t tag(const Command& command) { return static_cast<std::uint8_t>(command.index()); }

} // namespace app::editor::rich

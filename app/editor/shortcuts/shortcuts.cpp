/*
 * Two ordered tables, one of editor commands and one of screen actions, are tried row by row
 * against the frame's key presses, and a matching row takes its press out of the events. The
 * tooltip lookups read the same tables the other way, from command or action to combination, and
 * `text` spells the result. Row order therefore decides both which row wins a press and which
 * combination is shown.
 */
#include "app/editor/shortcuts/shortcuts.hpp"

#include <algorithm>
#include <utility>

namespace app::editor::shortcuts {
namespace {

using ui::Key;
using ui::Mods;
namespace c = rich::command;

constexpr Mods ctrl = Mods::Ctrl;
constexpr Mods ctrl_shift = Mods::Ctrl | Mods::Shift;
constexpr Mods ctrl_alt = Mods::Ctrl | Mods::Alt;

// True when the two share a bit, so asking for `Mods::None` gives false.
bool has(Mods mods, Mods bit) { return (static_cast<std::uint8_t>(mods) & static_cast<std::uint8_t>(bit)) != 0; }

struct ScreenRow {
    Combination combination;
    ScreenAction action;
};

// Built once and returned by reference, so the iterators `screen_shortcut` compares come from one
// vector.
const std::vector<ScreenRow>& screen_rows() {
    // Ctrl+Alt+F must stay above Ctrl+F, which would otherwise take the press and report Find.
    // Ctrl+H is the first Replace row and so the one tooltips show.
    static const std::vector<ScreenRow> rows = {
        {{ctrl, Key::K}, ScreenAction::Link},
        {{ctrl, Key::P}, ScreenAction::Print},
        {{ctrl, Key::H}, ScreenAction::Replace},
        {{ctrl_alt, Key::F}, ScreenAction::Replace},
        {{ctrl, Key::F}, ScreenAction::Find},
    };
    return rows;
}

std::string key_name(Key key) {
    switch (key) {
    case Key::Space: return "Space";
    case Key::Comma: return "Comma";
    case Key::Period: return "Period";
    case Key::LeftBracket: return "OpenBracket";
    case Key::RightBracket: return "CloseBracket";
    case Key::Enter: return "Enter";
    case Key::Tab: return "Tab";
    default: break;
    }
    // Letters and digits need no table: their enum values are used directly as character codes.
    const auto code = static_cast<std::uint16_t>(key);
    if (code >= static_cast<std::uint16_t>(Key::A) && code <= static_cast<std::uint16_t>(Key::Z))
        return std::string(1, char(code));
    if (code >= static_cast<std::uint16_t>(Key::Digit0) && code <= static_cast<std::uint16_t>(Key::Digit9))
        return std::string(1, char(code));
    // A key bound without a name above would read as "Ctrl+?" in a tooltip.
    return "?";
}

} // namespace

// Redo has two rows; `shortcut_for` returns the first, Ctrl+Shift+Z.
std::vector<Binding> bindings() {
    return {
        {{ctrl_shift, Key::Z}, c::Redo{}},
        {{ctrl, Key::Y}, c::Redo{}},
        {{ctrl, Key::Z}, c::Undo{}},
        {{ctrl, Key::B}, c::ToggleBold{}},
        {{ctrl, Key::I}, c::ToggleItalic{}},
        {{ctrl, Key::U}, c::ToggleUnderline{}},
        {{ctrl, Key::E}, c::Align{core::document::Align::Center}},
        {{ctrl_shift, Key::L}, c::SetList{core::document::ListKind::Bullet}},
        {{ctrl, Key::L}, c::Align{core::document::Align::Left}},
        {{ctrl, Key::R}, c::Align{core::document::Align::Right}},
        {{ctrl, Key::J}, c::Align{core::document::Align::Justify}},
        {{ctrl_shift, Key::Period}, c::FontStep{true}},
        {{ctrl_shift, Key::Comma}, c::FontStep{false}},
        {{ctrl, Key::RightBracket}, c::FontStep{true}},
        {{ctrl, Key::LeftBracket}, c::FontStep{false}},
        {{ctrl, Key::Enter}, c::PageBreak{}},
        {{ctrl_shift, Key::C}, c::FormatPainter{}},
        {{ctrl, Key::Space}, c::Style{core::document::edit::change::Clear{}}},
    };
}

std::vector<rich::Command> commands(ui::KeyEvents& keys, bool in_list) {
    std::vector<rich::Command> out;
    for (auto& row : bindings())
        if (keys.take_combination(row.combination.key, row.combination.mods))
            out.push_back(std::move(row.command));
    if (in_list) {
        // Shift+Tab is tried first, since the plain Tab row would also match it and indent
        // instead. Outside a list both presses stay unconsumed for the text input.
        if (keys.take_combination(Key::Tab, Mods::Shift))
            out.push_back(c::ShiftLevel{-1});
        if (keys.take_combination(Key::Tab, Mods::None))
            out.push_back(c::ShiftLevel{1});
    }
    return out;
}

std::optional<Combination> shortcut_for(const rich::Command& command) {
    // Arguments count in the comparison: centre alignment finds Ctrl+E, while a command with
    // arguments no row has finds nothing.
    for (const auto& row : bindings())
        if (row.command == command)
            return row.combination;
    return std::nullopt;
}

std::vector<ScreenAction> screen_actions(ui::KeyEvents& keys) {
    std::vector<ScreenAction> out;
    for (const auto& row : screen_rows())
        if (keys.take_combination(row.combination.key, row.combination.mods))
            out.push_back(row.action);
    return out;
}

std::optional<Combination> screen_shortcut(ScreenAction action) {
    auto found = std::ranges::find(screen_rows(), action, &ScreenRow::action);
    // Each current action has a row; one added without a row ends here.
    if (found == screen_rows().end())
        return std::nullopt;
    return found->combination;
}

std::string text(const Combination& combination) {
    std::string out;
    if (has(combination.mods, Mods::Ctrl))
        out += "Ctrl+";
    if (has(combination.mods, Mods::Alt))
        out += "Alt+";
    if (has(combination.mods, Mods::Shift))
        out += "Shift+";
    return out + key_name(combination.key);
}

} // namespace app::editor::shortcuts

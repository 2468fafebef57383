// The rich editor's key map: combinations that produce editor commands, the
// editor screen's own shortcuts, and the combination bound to a command or
// action for tooltips. Ctrl stands for the platform's command key. Rows that
// name Shift or Alt come before the same combination without it, because a
// row matches a press with extra Shift or Alt held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/editor/rich/command.hpp"
#include "app/ui/keys.hpp"

namespace app::editor::shortcuts {

struct Combination {
    ui::Mods mods = ui::Mods::None;
    ui::Key key = ui::Key::Space;
    bool operator==(const Combination&) const = default;
};

struct Binding {
    Combination combination;
    rich::Command command;
};

enum class ScreenAction : std::uint8_t { Link = 0, Print = 1, Find = 2, Replace = 3 };

std::vector<Binding> bindings();
// This frame's commands in row order, consuming the presses; with `in_list`,
// then Shift+Tab and Tab as list level steps.
std::vector<rich::Command> commands(ui::KeyEvents& keys, bool in_list);
std::optional<Combination> shortcut_for(const rich::Command& command);
std::vector<ScreenAction> screen_actions(ui::KeyEvents& keys);
std::optional<Combination> screen_shortcut(ScreenAction action);
// "Ctrl+Shift+Z", "Ctrl+Alt+F", "Ctrl+OpenBracket".
std::string text(const Combination& combination);

} // namespace app::editor::shortcuts

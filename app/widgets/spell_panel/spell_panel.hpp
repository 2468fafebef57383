// The spelling section of the models screen: the switch, one row per catalog
// dictionary with its state, and the install, cancel, import, remove and
// use-for-spelling actions. Holds nothing between frames: every frame reads
// the spelling centre and calls it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/centres/spelling.hpp"

namespace app::context {
class AppCtx;
}
namespace app::ui {
class Ui;
}

namespace app::widgets::spell_panel {

enum class Action : std::uint8_t { Use = 0, Install = 1, Import = 2, Remove = 3, Cancel = 4, None = 255 };

void show(ui::Ui& ui, context::AppCtx& ctx);
void details(ui::Ui& ui, const context::AppCtx& ctx, const spell::DictionaryState& state);
Action controls(ui::Ui& ui, context::AppCtx& ctx, const spell::DictionaryState& state, spell::SpellStatus status);
// Exactly one .aff and one .dic among the paths (extension case ignored): (affix file, word list).
std::optional<std::pair<std::filesystem::path, std::filesystem::path>>
dictionary_pair(const std::vector<std::filesystem::path>& paths);

} // namespace app::widgets::spell_panel

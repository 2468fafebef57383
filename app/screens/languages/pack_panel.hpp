// The two buttons that take a language pack from disk: a ZIP archive or a
// folder, each through its own native dialog.
#pragma once

#include <filesystem>
#include <optional>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::pack_panel {

// The archive or folder chosen in this frame; none when nothing was chosen.
std::optional<std::filesystem::path> import_buttons(ui::Ui& ui, const i18n::I18n& i18n);

} // namespace app::widgets::pack_panel

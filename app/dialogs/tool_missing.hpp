// The notice a screen draws in place of a file it cannot show because an
// external program is missing: what is needed and why, the licence note, a
// download link, for DjVuLibre an install command to copy, and Check again.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "app/context/notices.hpp"
#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::dialogs {

// The command that installs the tool on this system, if it has one. On
// Debian the DjVuLibre tools come from their package.
std::optional<std::string_view> install_command(context::ToolDialog tool);
// Exactly "LibreOffice" or "DjVuLibre", as external-tool failures name them.
std::optional<context::ToolDialog> tool_from_name(std::string_view name);

struct ToolMissingChoice {
    bool download = false;    // open the tool's download page
    bool check_again = false; // the screen tries the file again
};
// Fills the available space. The copy button puts the command on the clipboard itself.
ToolMissingChoice tool_missing(ui::Ui& ui, const i18n::I18n& i18n, context::ToolDialog tool,
                               const std::filesystem::path& file);

} // namespace app::dialogs

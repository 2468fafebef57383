// The card a document screen shows while it has no document: icon, title and
// hint, the name and status of a file being opened, the open button, the
// drop hint and the recent files. The viewer, the OCR screen and the editor
// share it; each hands in its own texts, recent files and status line.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::viewer::chrome {

struct CardTexts {
    std::string_view icon;
    std::string_view title;
    std::string_view hint;
    std::string_view open;
    std::string_view recent;
};

// The file being opened and the screen's own status line under its name.
struct CardStatus {
    std::string name;
    std::function<void(ui::Ui&)> line;
};

struct PickOpen {};
struct PickRecent {
    std::filesystem::path path;
};
using EmptyPick = std::variant<PickOpen, PickRecent>;

// A recent file clicked in the same frame as the open button wins.
std::optional<EmptyPick> empty_card(ui::Ui& ui, const i18n::I18n& i18n, const CardTexts& texts,
                                    std::span<const std::filesystem::path> recent,
                                    const std::optional<CardStatus>& status);
// Nothing at all without paths.
std::optional<std::filesystem::path> recent_list(ui::Ui& ui, std::string_view title,
                                                 std::span<const std::filesystem::path> recent);

// The kind icon of a recent file: PDF, image or anything else.
std::string_view recent_icon(const std::filesystem::path& path);

} // namespace app::viewer::chrome

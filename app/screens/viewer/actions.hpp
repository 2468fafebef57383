// The row of document actions at the right of the viewer's toolbar: side by
// side, text recognition, the page-tools menu with "Edit in Word", the export
// menu, questions to the AI and translation. The bar does no document work:
// it names a route (and what that screen should preselect) for the action
// file, or asks for the side panel or the Word conversion.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"
#include "core/convert/format.hpp"

namespace app::viewer {

enum class Action : std::uint8_t { SideBySide, Ocr, Edit, Export, Ask, Translate };
inline constexpr std::array<Action, 6> all_actions{Action::SideBySide, Action::Ocr, Action::Edit,
                                                   Action::Export,     Action::Ask, Action::Translate};

// Icon, two blanks, label and the menu caret when labelled; icon and caret when compact.
std::string action_text(Action action, const i18n::I18n& i18n, bool labeled);

struct ActionWidth {
    float compact = 0;
    float full = 0;
    Action action = Action::SideBySide;
};

// In declaration order, measured in the current button font.
std::vector<ActionWidth> action_widths(const i18n::I18n& i18n);
// Labels granted in the order Translate, SideBySide, Edit, Export, Ocr, Ask while they fit.
std::vector<Action> labeled_actions(float available, std::span<const ActionWidth> widths);

// The routes the bar sends the action file to.
enum class ActionRoute : std::uint8_t { Ocr, Convert, Tools, TextTranslate, Ask };
// The tools flow's mode index: merge 0, split 1, rotate 2, delete 3, reorder 4, watermark 5, compress 6, images 7.
struct ToolIntent {
    std::uint8_t mode = 0;
    friend bool operator==(const ToolIntent&, const ToolIntent&) = default;
};
struct ConvertIntent {
    core::convert::Format format = core::convert::Format::Pdf;
    friend bool operator==(const ConvertIntent&, const ConvertIntent&) = default;
};
using ActionIntent = std::variant<std::monostate, ToolIntent, ConvertIntent>;

struct Go {
    ActionRoute route = ActionRoute::Ocr;
    ActionIntent intent;
    friend bool operator==(const Go&, const Go&) = default;
};
struct ToggleSideBySide {
    friend bool operator==(const ToggleSideBySide&, const ToggleSideBySide&) = default;
};
struct EditInWord {
    friend bool operator==(const EditInWord&, const EditInWord&) = default;
};
using Pick = std::variant<Go, ToggleSideBySide, EditInWord>;

struct MenuItem {
    std::string_view icon;
    std::string_view key;
    Pick pick;
};
std::span<const MenuItem> export_menu_items();
// The page tools; "Edit in Word" follows them after a separator.
std::span<const MenuItem> edit_menu_items();

enum class SideBySideOffer : std::uint8_t { No, Yes };

// Draws the bar from the cursor rightwards; the pick of this frame.
std::optional<Pick> action_bar(ui::Ui& ui, const i18n::I18n& i18n, bool side_by_side,
                               std::span<const Action> labeled, bool word_job_running,
                               SideBySideOffer side_by_side_offer = SideBySideOffer::Yes);

} // namespace app::viewer

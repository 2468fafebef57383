// What every dialog of the shell shares: the modal frame of the stack, a
// title, weak explanatory text and the spacing before the button row. Each
// dialog draws itself from state it is given and hands back what the user
// chose; the shell acts on the choice in the same frame.
#pragma once

#include <string_view>

#include "app/ui/ui.hpp"

namespace app::dialogs {

// Strong family at `points`.
void title(ui::Ui& ui, std::string_view id, std::string_view text, float points = 20);
// Wrapped at the dialog's width in the weak text colour.
void weak_text(ui::Ui& ui, std::string_view id, std::string_view text);
// Wrapped in the style's text colour.
void body_text(ui::Ui& ui, std::string_view id, std::string_view text);
void space(ui::Ui& ui, float points);

} // namespace app::dialogs

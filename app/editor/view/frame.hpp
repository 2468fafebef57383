// The editor frame's pieces around the pages: the view geometry of the fit
// modes, the context menu of a story and the comments panel.
#pragma once

#include <cstddef>

#include "app/editor/rich/rich_editor.hpp"

namespace app::i18n {
class I18n;
}
namespace app::ui {
class Ui;
}

namespace app::editor::view {

inline constexpr float comments_width = 260;

struct ViewGeometry {
    std::size_t columns = 1;
    float zoom = 1;
};

// Page columns and zoom for a region `width` px wide and a page `page_width`
// pt wide. Page width fits one page between 24 px borders; multiple pages
// keep the zoom while two fit side by side, else lower it so that two do,
// never below 0.5. Web layout and manual zoom show one column as they are.
ViewGeometry view_geometry(float width, float page_width, float zoom, rich::ZoomFit fit, bool web);

// The context menu's items for the editor's context target, top to bottom;
// an item that acts closes the popup.
void context_menu(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n);

// The comments, read-only, one card each; a picked card reveals its anchor.
void comments_panel(ui::Ui& ui, rich::RichEditor& editor, const i18n::I18n& i18n);

} // namespace app::editor::view

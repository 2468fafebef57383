// Modal dialogs of the application's own: each is a full-window backdrop
// (black, alpha 100, swallowing clicks) and a centred window, in front in
// the order drawn. Only the topmost (the last one drawn in the previous
// frame) sees Escape and backdrop clicks. Unlike ImGui's BeginPopupModal,
// windows drawn after the dialogs (toasts) stay clickable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app::ui {

class KeyEvents;
class Ui;

class ModalStack {
public:
    // Called by Ui::begin_frame: when a dialog was open last frame and no
    // popup list is open, Escape is taken for the topmost one.
    void begin_frame(KeyEvents& keys, bool popup_open);
    void end_frame();

    // Draws the backdrop and opens the dialog window, `width` points of
    // content wide. Always pair with end().
    void begin(Ui& ui, std::string_view id, float width);
    // Closes the dialog window; true when this dialog is the topmost and
    // Escape or a backdrop click asks it to close. The dialog decides
    // whether to honour that.
    bool end(Ui& ui);

    // Whether any dialog was drawn in the previous frame.
    bool any_open() const { return !m_previous.empty(); }
    const std::vector<std::string>& drawn_last_frame() const { return m_previous; }

private:
    std::vector<std::string> m_previous;
    std::vector<std::string> m_current;
    std::string m_open_id;
    bool m_open_backdrop_clicked = false;
    bool m_escape = false;
};

} // namespace app::ui

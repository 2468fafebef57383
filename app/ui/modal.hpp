// Modal dialogs of the application's own: each is a full-window backdrop
// (black, alpha 100, swallowing clicks) and a centred window, in front in
// the order drawn. Only the topmost (the last one drawn in the previous
// frame) sees Escape and backdrop clicks. Unlike ImGui's BeginPopupModal,
// windows drawn after the dialogs (toasts) stay clickable.
//
// Text typed while a dialog opens, before its field has the keyboard (the
// toolkit moves focus a frame or two after it is asked to, and a field drops
// the characters of the frame it takes focus in), is held and typed again
// until a field takes it or a few frames have passed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app::ui {

class KeyEvents;
class Ui;

class ModalStack {
public:
    // Called by Ui::begin_frame, after ImGui::NewFrame: when a dialog was
    // open last frame and no popup list is open, Escape is taken for the
    // topmost one; held text goes back in front of this frame's.
    void begin_frame(KeyEvents& keys, bool popup_open);
    // Called by Ui::end_frame, before ImGui::Render; true when text is held
    // for the next frame, which must then be drawn without waiting for input.
    bool end_frame();

    // Draws the backdrop and opens the dialog window, `width` points of
    // content wide. Always pair with end().
    void begin(Ui& ui, std::string_view id, float width);
    // Closes the dialog window; true when this dialog is the topmost and
    // Escape or a backdrop click asks it to close. The dialog decides
    // whether to honour that.
    bool end(Ui& ui);

    // Whether any dialog was drawn in the previous frame.
    bool any_open() const { return !m_previous.empty(); }

private:
    std::vector<std::string> m_previous;
    std::vector<std::string> m_current;
    std::vector<std::uint32_t> m_typed;  // this frame's characters, held ones first
    std::vector<std::uint32_t> m_held;
    bool m_field_had_keys = false;       // a text field had the keyboard as the frame began
    int m_opening_frames = 0;            // frames left in which typed text is held
    std::string m_open_id;
    bool m_open_backdrop_clicked = false;
    bool m_escape = false;
};

} // namespace app::ui

// The quit guard: a close of the main window, by the window manager or by
// the program, is held back while a screen has unsaved changes until the
// user confirms. Confirming is final for the run.
#pragma once

#include <cstdint>

#include "app/i18n/i18n.hpp"
#include "app/ui/ui.hpp"

namespace app::dialogs {

// Save stays too: the caller takes the user to the work and saves it there.
enum class QuitChoice : std::uint8_t { None, Stay, Quit, Save };

class QuitGuard {
public:
    // From the window's close hook: whether the window may close now. A
    // refused close opens the dialog.
    bool allow_close(bool any_unsaved);
    // Draws the dialog while it is open. Escape and a backdrop click stay.
    // After Quit the caller ends what the run leaves behind, then calls confirm.
    QuitChoice show(ui::Ui& ui, const i18n::I18n& i18n);
    // Closes the window for good: the next close is never held back.
    void confirm(ui::Ui& ui);

    bool open() const { return m_open; }
    bool confirmed() const { return m_confirmed; }

private:
    bool m_open = false;
    bool m_confirmed = false;
};

} // namespace app::dialogs

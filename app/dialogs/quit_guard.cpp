/*
 * Holds back a close by means of two flags. allow_close refuses and sets m_open, show draws the
 * dialog until a choice is made, and after Quit the caller calls confirm, which asks the platform
 * to close again; this time m_confirmed lets it through.
 */
#include "app/dialogs/quit_guard.hpp"

#include <imgui.h>

#include "app/dialogs/dialog.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"

namespace app::dialogs {

bool QuitGuard::allow_close(bool any_unsaved) {
    if (m_confirmed || !any_unsaved)
        return true;
    m_open = true;
    return false;
}

QuitChoice QuitGuard::show(ui::Ui& ui, const i18n::I18n& i18n) {
    if (!m_open)
        return QuitChoice::None;
    QuitChoice choice = QuitChoice::None;
    ui.modals().begin(ui, "quit_guard", 460);
    title(ui, "quit_guard.title", i18n.t("app.unsaved_title"));
    weak_text(ui, "quit_guard.hint", i18n.t("app.unsaved_hint"));
    space(ui, 12);
    const bool save = ui::button(ui, "quit_guard.save", i18n.t("app.save"));
    ImGui::SameLine();
    ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(0xDC, 0x26, 0x26, 0xFF));
    const bool quit = ui::button(ui, "quit_guard.quit", i18n.t("app.quit"));
    ImGui::PopStyleColor();
    ImGui::SameLine();
    const bool cancel = widgets::primary_button(ui, "quit_guard.cancel", i18n.t("common.cancel"));
    const bool close = ui.modals().end(ui);
    // A pressed button outranks a dismissal in the same frame, so close counts as Stay only when
    // neither Save nor Quit was pressed.
    if (save)
        choice = QuitChoice::Save;
    else if (quit)
        choice = QuitChoice::Quit;
    else if (cancel || close)
        choice = QuitChoice::Stay;
    if (choice != QuitChoice::None)
        m_open = false;
    return choice;
}

void QuitGuard::confirm(ui::Ui& ui) {
    m_open = false;
    // Set before the close is requested, so that allow_close already agrees if the platform asks
    // it straight away.
    m_confirmed = true;
    ui.platform().request_close();
}

} // namespace app::dialogs

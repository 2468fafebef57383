// The in-app sign-in dialog's look: the brand header, the three forms, the
// error line, the primary button and the browser providers. It changes only
// the typed texts and the reveal and focus flags; everything else comes back
// as the frame's action.
#pragma once

#include <chrono>
#include <optional>

#include <imgui.h>

#include "app/i18n/i18n.hpp"
#include "app/login/login_dialog.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::login_dialog {

// The fixed text for a failure; the e-mail code form has its own for wrong credentials.
std::string_view failure_key(const core::auth::AuthFailure& failure, login::LoginMode mode);

// "Resend in {seconds} s" counts a started second as a whole one.
long long resend_seconds(std::chrono::steady_clock::duration left);

struct Look {
    std::chrono::seconds resend_interval{60};
    std::optional<ImTextureID> logo;
};

// Inside the dialog window; the action of this frame, if any.
std::optional<login::LoginAction> login_dialog(ui::Ui& ui, const i18n::I18n& i18n, login::LoginDialog& dialog,
                                               const Look& look);

// The modal window 420 pt wide with the dialog; a click outside or Escape
// closes it only while no attempt runs.
std::optional<login::LoginAction> login_window(ui::Ui& ui, const i18n::I18n& i18n, login::LoginDialog& dialog,
                                               const Look& look);

} // namespace app::widgets::login_dialog

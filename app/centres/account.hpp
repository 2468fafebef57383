// Sign-in, the session and the account as the context and the shell use them.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/account/session.hpp"
#include "core/config/account_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::account {

struct AccountEvent {
    struct SignedIn {};
    struct BrowserSignInCancelled {};
    struct SignInFailed {
        jobs::JobError error;
    };
    // The server rejected the session and the centre signed out.
    struct SessionEnded {};
    std::variant<SignedIn, BrowserSignInCancelled, SignInFailed, SessionEnded> value;
};

class AccountCenter {
public:
    // Starts loading the stored session; `poll` takes its result.
    void load(const jobs::JobRunner& runner, core::secrets::SharedStore secrets);
    // Polls the session load, sign-in, profile sync and avatar jobs and starts due syncs.
    std::optional<AccountEvent> poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account);
    // Starts browser sign-in; the address to open in the browser.
    core::Result<std::string> sign_in(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                                      const i18n::I18n& i18n);
    // Cancels the account jobs and forgets the session locally, without a service call.
    core::Result<void> sign_out();
    // Makes the next profile sync due at once.
    void clear_last_sync() { m_last_sync.reset(); }
    // Takes the session of an in-app sign-in, dropping the previous one.
    void set_session(core::account::Session session) { m_session = std::move(session); }

    const std::optional<core::account::Session>& session() const { return m_session; }

    // Stand-in only: the events the next polls yield, oldest first; tests fill it.
    std::deque<AccountEvent> scripted;

private:
    std::optional<core::account::Session> m_session;
    std::optional<std::chrono::steady_clock::time_point> m_last_sync;
};

} // namespace app::account

namespace app::login {

enum class LoginMode : std::uint8_t { Password, EmailCode, SignUp };

// What the drawn sign-in dialog reports for one frame.
struct LoginAction {
    struct Mode {
        LoginMode mode;
    };
    struct Submit {};
    struct Resend {};
    struct PasswordHelp {};
    struct Browser {};
    struct Close {};
    std::variant<Mode, Submit, Resend, PasswordHelp, Browser, Close> value;
};

// The in-app sign-in dialog.
class LoginDialog {
public:
    void show();
    void close();
    void submit(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                core::secrets::SharedStore secrets);
    // Keeps the e-mail across the forms.
    void switch_mode(LoginMode mode);
    void resend();
    // The new session of a finished attempt; the dialog closes with it.
    std::optional<core::account::Session> poll();

    bool open = false;
    std::optional<jobs::JobHandle<core::account::Session>> attempt;
    LoginMode mode = LoginMode::Password;
    std::optional<std::string> message;
    // Stand-in only: the session the next poll yields; tests fill it.
    std::optional<core::account::Session> scripted;
};

} // namespace app::login

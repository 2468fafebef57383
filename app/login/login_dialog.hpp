// The in-app sign-in dialog's state: password, e-mail code and sign-up forms,
// the running attempt and the failure to show. Drawn by
// app/widgets/login_dialog; the context applies its actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/account/account_epoch.hpp"
#include "core/account/session.hpp"
#include "core/auth/auth.hpp"
#include "core/config/account_settings.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::login {

using core::auth::AuthFailure;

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

struct LoginForm {
    std::string email;
    std::string password;
    std::string code;
    core::auth::SignupForm signup;
    bool code_sent = false;
    LoginMode mode = LoginMode::Password;

    core::auth::Check validate() const;
};

// One attempt's success.
struct Step {
    struct CodeSent {};
    struct SignedIn {
        core::account::Session session;
    };
    std::variant<CodeSent, SignedIn> value;
};

using AttemptOutcome = std::expected<Step, AuthFailure>;

// The job body: one service call by the form's mode; a new session is saved
// under the epoch rule before it is handed back.
core::Result<AttemptOutcome> attempt(const LoginForm& form, const core::config::AccountSettings& account,
                                     const core::secrets::SecretStore& secrets, core::account::AccountEpoch& epoch,
                                     std::uint64_t started, const core::JobContext& context,
                                     core::runtime::Runtime& runtime);

class LoginDialog {
public:
    using Clock = std::chrono::steady_clock;

    void show();
    // Stops waiting for an attempt (which then saves nothing), closes, and
    // empties the password and code fields.
    void close();
    void submit(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                core::secrets::SharedStore secrets, std::shared_ptr<core::account::AccountEpoch> epoch);
    void switch_mode(LoginMode mode);
    void resend(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                core::secrets::SharedStore secrets, std::shared_ptr<core::account::AccountEpoch> epoch);
    // Left of the interval since the last code, or none once it passed.
    std::optional<Clock::duration> resend_wait(Clock::duration interval, Clock::time_point now = Clock::now()) const;
    // The new session of a finished attempt; the dialog closes with it.
    std::optional<core::account::Session> poll(Clock::time_point now = Clock::now());

    bool running() const { return attempt.has_value(); }

    struct Attempt {
        jobs::JobHandle<AttemptOutcome> job;
        std::shared_ptr<core::account::AccountEpoch> epoch;
    };
    std::optional<Attempt> attempt;
    LoginForm form;
    std::optional<AuthFailure> error;
    std::optional<Clock::time_point> code_sent_at;
    bool open = false;
    bool reveal = false;
    bool focus = false;
};

} // namespace app::login

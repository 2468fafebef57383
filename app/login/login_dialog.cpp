/*
 * Runs the sign-in dialog: checks the form, makes the service call in a job and applies its result
 * to the dialog. submit() validates and spawns attempt() with a copy of the form, and poll(),
 * called repeatedly, collects the result once the job finishes. An e-mail code sign-in passes
 * through this twice, first to send the code and then to verify it, with code_sent marking the
 * stage. The account epoch read at submit travels with the job and is handed to the step that
 * saves the session.
 */
#include "app/login/login_dialog.hpp"

#include "core/account/account_client.hpp"
#include "core/text/utf8.hpp"

namespace app::login {
namespace {

using core::account::AccountClient;
using core::account::ExchangeResponse;
using core::account::Message;
using core::text::utf8::trim_white_space;

std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

} // namespace

// An empty result means the form may be sent. Before a code was sent only the address is checked,
// since there is no code to enter yet.
core::auth::Check LoginForm::validate() const {
    switch (mode) {
    case LoginMode::Password:
        return core::auth::check_login(email, password);
    case LoginMode::EmailCode:
        return code_sent ? core::auth::check_login(email, code) : core::auth::check_email(email);
    case LoginMode::SignUp:
        return signup.validate();
    }
    return std::nullopt;
}

core::Result<AttemptOutcome> attempt(const LoginForm& form, const core::config::AccountSettings& account,
                                     const core::secrets::SecretStore& secrets, core::account::AccountEpoch& epoch,
                                     std::uint64_t started, const core::JobContext& context,
                                     core::runtime::Runtime& runtime) {
    const AccountClient client = TRY(AccountClient::from_settings(account));
    // Service failures become the inner AuthFailure, which the dialog shows as it is; errors
    // leaving through TRY end up in the outer Result instead.
    const auto failed = [](const core::CoreError& error) { return AttemptOutcome(std::unexpected(AuthFailure::from(error))); };
    std::string method;
    Message request;
    switch (form.mode) {
    case LoginMode::Password:
        method = "Login";
        // The address is trimmed but the password goes out as typed, as spaces may belong to it.
        request = {{"email", trimmed(form.email)}, {"password", form.password}};
        break;
    case LoginMode::EmailCode:
        // The first stage ends here without a session; verifying takes another submit with
        // code_sent set.
        if (!form.code_sent) {
            core::Result<core::account::Ack> sent = runtime.block_on(
                client.call<core::account::Ack>("ravilo.auth.v1.AuthService/PasswordlessSend",
                                                Message{{"email", trimmed(form.email)}}));
            if (!sent)
                return failed(sent.error());
            return AttemptOutcome(Step{Step::CodeSent{}});
        }
        method = "PasswordlessVerify";
        request = {{"email", trimmed(form.email)}, {"token", trimmed(form.code)}};
        break;
    case LoginMode::SignUp:
        method = "Signup";
        request = form.signup.body();
        break;
    }
    core::Result<ExchangeResponse> reply =
        runtime.block_on(client.call<ExchangeResponse>("ravilo.auth.v1.AuthService/" + method, std::move(request)));
    if (!reply)
        return failed(reply.error());
    core::account::Session session = core::account::Session::from_auth(std::move(reply->data));
    // Saving comes before the result is returned, so a failed save never reaches the dialog as
    // SignedIn.
    TRY(epoch.sign_in(secrets, session, started, context.cancel));
    return AttemptOutcome(Step{Step::SignedIn{std::move(session)}});
}

void LoginDialog::show() {
    open = true;
    error.reset();
    focus = true;
}

void LoginDialog::close() {
    // The cancel goes through the epoch kept with the attempt, and must come before the reset that
    // drops the job's handle.
    if (attempt)
        attempt->epoch->cancel(attempt->job.token());
    attempt.reset();
    open = false;
    error.reset();
    form.password.clear();
    form.code.clear();
    form.signup.password.clear();
    form.signup.confirm.clear();
}

void LoginDialog::submit(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                         core::secrets::SharedStore secrets, std::shared_ptr<core::account::AccountEpoch> epoch) {
    // One attempt at a time: a second submit is ignored until poll() or close() clears the first.
    if (attempt)
        return;
    if (core::auth::Check failure = form.validate()) {
        error = std::move(failure);
        return;
    }
    error.reset();
    // Read before the job starts, so that the save can tell whether the account state changed
    // while the call was under way.
    const std::uint64_t started = epoch->current().epoch;
    // The job works on copies of the form and settings and shares the store and epoch; the runtime
    // is a bare pointer and must outlive the job.
    auto job = runner.spawn([form = form, account, secrets, epoch, started,
                             runtime = &runner.runtime()](core::JobContext& context) {
        return login::attempt(form, account, *secrets, *epoch, started, context, *runtime);
    });
    attempt = Attempt{std::move(job), std::move(epoch)};
}

// The address follows the user between forms: leaving sign-up copies it back, while entering
// sign-up fills it only when empty. A code request under way in the form is forgotten, so e-mail
// code mode starts again at sending.
void LoginDialog::switch_mode(LoginMode next) {
    if (form.mode == LoginMode::SignUp && next != LoginMode::SignUp)
        form.email = form.signup.email;
    if (next == LoginMode::SignUp && form.signup.email.empty())
        form.signup.email = form.email;
    form.mode = next;
    form.code_sent = false;
    code_sent_at.reset();
    error.reset();
    focus = true;
}

void LoginDialog::resend(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                         core::secrets::SharedStore secrets, std::shared_ptr<core::account::AccountEpoch> epoch) {
    // With the flag cleared, validation asks for the address alone and attempt() sends a new code
    // instead of verifying.
    form.code_sent = false;
    form.code.clear();
    submit(runner, account, std::move(secrets), std::move(epoch));
}

// With a 60 s interval and a code sent 45 s ago this gives 15 s; at exactly 60 s it gives none.
std::optional<LoginDialog::Clock::duration> LoginDialog::resend_wait(Clock::duration interval,
                                                                     Clock::time_point now) const {
    if (!code_sent_at || now - *code_sent_at >= interval)
        return std::nullopt;
    return interval - (now - *code_sent_at);
}

std::optional<core::account::Session> LoginDialog::poll(Clock::time_point now) {
    if (!attempt)
        return std::nullopt;
    attempt->job.poll();
    if (!attempt->job.finished())
        return std::nullopt;
    std::optional<jobs::Outcome<AttemptOutcome>> outcome = attempt->job.take_result();
    // Cleared before the result is read, so the close() below finds no attempt to cancel and a
    // failure leaves the form ready for another submit.
    attempt.reset();
    if (!outcome)
        return std::nullopt;
    // The layers are peeled in turn: a job that failed outright gets a general message, a refused
    // attempt its own failure.
    if (!*outcome) {
        error = AuthFailure{AuthFailure::Message{}};
        return std::nullopt;
    }
    if (!**outcome) {
        error = (**outcome).error();
        return std::nullopt;
    }
    Step& step = ***outcome;
    if (std::holds_alternative<Step::CodeSent>(step.value)) {
        form.code_sent = true;
        code_sent_at = now;
        focus = true;
        return std::nullopt;
    }
    // Moved out first, because the step lives in the local outcome and the caller receives the
    // session after the dialog has closed.
    core::account::Session session = std::move(std::get<Step::SignedIn>(step.value).session);
    close();
    return session;
}

} // namespace app::login

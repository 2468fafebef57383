// Until sign-in is built: no session is ever stored, loaded or started.
#include "app/centres/account.hpp"

#include "app/centres/standin.hpp"

#include <utility>

namespace app::account {

// Does nothing, so no session comes out of the store and callers go on as signed out.
void AccountCenter::load(const jobs::JobRunner&, core::secrets::SharedStore) {}

std::optional<AccountEvent> AccountCenter::poll(const jobs::JobRunner&, const core::config::AccountSettings&) {
    // Scripted events leave the queue front first, one per call; an empty queue gives nullopt, not
    // an error.
    if (scripted.empty())
        return std::nullopt;
    // Moved out before the pop, because pop_front destroys the element that front() refers to.
    AccountEvent event = std::move(scripted.front());
    scripted.pop_front();
    return event;
}

core::Result<std::string> AccountCenter::sign_in(const jobs::JobRunner&, const core::config::AccountSettings&,
                                                 const i18n::I18n&) {
    return core::fail(centres::not_built("sign-in"));
}

core::Result<void> AccountCenter::sign_out() {
    // Succeeds without a session too; the sync time goes with it so that it can't outlive the
    // session it belongs to.
    m_session.reset();
    m_last_sync.reset();
    return {};
}

} // namespace app::account

namespace app::login {

void LoginDialog::show() {
    open = true;
    message.reset();
}

void LoginDialog::close() {
    open = false;
    // Cancelled while the attempt is still held, since the reset below gives up the means to do
    // it.
    if (attempt)
        attempt->cancel();
    attempt.reset();
    message.reset();
}

void LoginDialog::submit(const jobs::JobRunner&, const core::config::AccountSettings&, core::secrets::SharedStore) {
    message = centres::not_built("sign-in").text();
}

void LoginDialog::switch_mode(LoginMode next) { mode = next; }

void LoginDialog::resend() {}

std::optional<core::account::Session> LoginDialog::poll() {
    // The exchange empties the slot, so a session is handed over once and later polls leave `open`
    // alone.
    std::optional<core::account::Session> session = std::exchange(scripted, std::nullopt);
    if (session)
        open = false;
    return session;
}

} // namespace app::login

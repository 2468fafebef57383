#include "app/account/account_center.hpp"

#include <limits>

#include "core/account/loopback_login.hpp"

namespace app::account {
namespace {

using core::account::AccountClient;
using core::account::CallbackPage;
using core::account::LoopbackLogin;
using core::account::Pkce;

constexpr std::uint64_t fresh_margin = 3600;
constexpr auto sync_interval = std::chrono::seconds(300);

// The browser is answered exactly once whenever a callback was accepted.
core::Result<LoginOutcome> browser_sign_in(LoopbackLogin login, const Pkce& pkce, const CallbackPage& success,
                                           const CallbackPage& failure, const core::config::AccountSettings& account,
                                           const core::secrets::SharedStore& secrets,
                                           const std::shared_ptr<AccountEpoch>& epoch, std::uint64_t started,
                                           const core::JobContext& context, core::runtime::Runtime& runtime) {
    const std::uint16_t port = login.port();
    const auto timeout = std::chrono::seconds(std::min<std::uint64_t>(account.login_timeout_secs, 1u << 30));
    core::account::PendingCallback pending = TRY(std::move(login).wait(pkce.state, failure, timeout, context.cancel));
    if (!pending.code()) {
        std::move(pending).finish(failure);
        return LoginOutcome{LoginOutcome::Denied{}};
    }
    core::Result<LoginOutcome> outcome = [&]() -> core::Result<LoginOutcome> {
        const AccountClient client = TRY(AccountClient::from_settings(account));
        const core::account::Message request = {
            {"code", *pending.code()}, {"codeVerifier", pkce.verifier}, {"redirectPort", port}};
        core::account::ExchangeResponse reply = TRY(runtime.block_on(client.call<core::account::ExchangeResponse>(
            "ravilo.auth.v1.AuthService/ExchangeRovidizCode", request)));
        Session session = Session::from_auth(std::move(reply.data));
        const AccountEpoch::Mark mark = TRY(epoch->sign_in(*secrets, session, started, context.cancel));
        return LoginOutcome{LoginOutcome::SignedIn{std::move(session), mark}};
    }();
    std::move(pending).finish(outcome ? success : failure);
    return outcome;
}

} // namespace

bool should_sync(std::optional<std::uint64_t> expires_at, std::optional<Instant> last_sync, std::uint64_t unix_now,
                 Instant now) {
    if (!last_sync)
        return true;
    const std::uint64_t horizon =
        unix_now > std::numeric_limits<std::uint64_t>::max() - fresh_margin ? std::numeric_limits<std::uint64_t>::max()
                                                                            : unix_now + fresh_margin;
    if (expires_at && *expires_at > horizon)
        return false;
    return now - *last_sync >= sync_interval;
}

AccountCenter::AccountCenter() : AccountCenter(core::secrets::MemoryStore::shared()) {}

AccountCenter::AccountCenter(core::secrets::SharedStore secrets) : m_secrets(std::move(secrets)) {}

void AccountCenter::load(const jobs::JobRunner& runner, core::secrets::SharedStore secrets) {
    m_secrets = std::move(secrets);
    m_loading_epoch = m_epoch->current().epoch;
    m_loading = runner.spawn([store = m_secrets](core::JobContext&) { return Session::load(*store); });
}

void AccountCenter::take_session(Session session, AccountEpoch::Mark mark) {
    m_session = std::move(session);
    m_mark = mark;
    m_gate = std::make_shared<core::account::RefreshGate>(
        [epoch = m_epoch, secrets = m_secrets, mark](const Session& refreshed) {
            // At once: the old refresh token may be spent already.
            (void)epoch->save(*secrets, refreshed, mark);
        });
}

std::optional<AccountEvent> AccountCenter::poll(const jobs::JobRunner& runner,
                                                const core::config::AccountSettings& account) {
    std::optional<AccountEvent> event;
    if (m_loading) {
        m_loading->poll();
        if (m_loading->finished()) {
            auto outcome = m_loading->take_result();
            m_loading.reset();
            if (outcome && *outcome && **outcome) {
                if (std::optional<AccountEpoch::Mark> mark = m_epoch->adopt_loaded(***outcome, m_loading_epoch))
                    take_session(std::move(***outcome), *mark);
            }
        }
    }
    if (m_login) {
        m_login->job.poll();
        if (m_login->job.finished()) {
            std::optional<jobs::Outcome<LoginOutcome>> outcome = m_login->job.take_result();
            m_login.reset();
            if (outcome && *outcome) {
                if (auto* done = std::get_if<LoginOutcome::SignedIn>(&(*outcome)->value)) {
                    take_session(std::move(done->session), done->mark);
                    m_last_sync.reset();
                    event = AccountEvent{AccountEvent::SignedIn{}};
                } else {
                    event = AccountEvent{AccountEvent::BrowserSignInCancelled{}};
                }
            } else if (outcome) {
                event = AccountEvent{AccountEvent::SignInFailed{std::move(*outcome).error()}};
            }
        }
    }
    if (m_syncing) {
        m_syncing->handle.poll();
        if (m_syncing->handle.finished()) {
            std::optional<jobs::Outcome<Authorized<Profile>>> outcome = m_syncing->handle.take_result();
            const AccountEpoch::Mark mark = m_syncing->mark;
            m_syncing.reset();
            if (outcome && !*outcome) {
                m_sync_error = std::move(*outcome).error();
            } else if (outcome) {
                Authorized<Profile>& done = **outcome;
                if (done.session)
                    adopt(std::move(*done.session), mark);
                if (!done.value) {
                    jobs::JobError error = jobs::JobError::from(std::move(done.value).error());
                    if (error.is<jobs::JobError::Rejected>() && mark == m_mark) {
                        (void)sign_out();
                        event = AccountEvent{AccountEvent::SessionEnded{}};
                    } else {
                        m_sync_error = std::move(error);
                    }
                } else if (mark == m_mark) {
                    std::string avatar_url = done.value->details.user.avatar;
                    m_profile = std::move(*done.value);
                    if (!avatar_url.empty() && !m_avatar)
                        fetch_avatar(runner, account, std::move(avatar_url));
                }
            }
        }
    }
    if (m_avatar_job) {
        m_avatar_job->poll();
        if (m_avatar_job->finished()) {
            auto outcome = m_avatar_job->take_result();
            m_avatar_job.reset();
            m_avatar_image.reset();
            if (outcome && *outcome)
                m_avatar_image = std::move(**outcome);
        }
    }
    if (m_session && !m_syncing &&
        should_sync(m_session->expires_at, m_last_sync, core::account::unix_now(), std::chrono::steady_clock::now()))
        sync(runner, account);
    return event;
}

core::Result<std::string> AccountCenter::sign_in(const jobs::JobRunner& runner,
                                                 const core::config::AccountSettings& account,
                                                 const i18n::I18n& i18n) {
    cancel_login();
    const Pkce pkce = TRY(Pkce::generate());
    LoopbackLogin login = TRY(LoopbackLogin::bind());
    const std::string_view locale = i18n::locale_code(i18n.locale);
    std::string url = core::account::login_url(account.login_page, locale, login.port(), pkce);
    CallbackPage success{std::string(i18n.t("account.callback_title")), std::string(i18n.t("account.callback_body"))};
    CallbackPage failure{std::string(i18n.t("account.callback_failed_title")),
                         std::string(i18n.t("account.callback_failed_body"))};
    // The challenge went into the address; the job keeps the verifier and state only.
    Pkce kept{pkce.verifier, "", pkce.state};
    auto job = runner.spawn([login = std::move(login), kept = std::move(kept), success = std::move(success),
                             failure = std::move(failure), account, secrets = m_secrets, epoch = m_epoch,
                             started = m_epoch->current().epoch,
                             runtime = &runner.runtime()](core::JobContext& context) mutable {
        return browser_sign_in(std::move(login), kept, success, failure, account, secrets, epoch, started, context,
                               *runtime);
    });
    m_login = LoginAttempt{std::move(job), url};
    return url;
}

void AccountCenter::cancel_login() {
    if (m_login)
        m_epoch->cancel(m_login->job.token());
    m_login.reset();
}

void AccountCenter::reset() {
    m_session.reset();
    m_mark = m_epoch->current();
    m_gate.reset();
    m_loading.reset();
    m_profile.reset();
    m_sync_error.reset();
    m_last_sync.reset();
    m_avatar_job.reset();
    m_avatar_image.reset();
    m_avatar.reset();
}

core::Result<void> AccountCenter::sign_out() {
    cancel_login();
    if (m_syncing)
        m_syncing->cancel();
    m_syncing.reset();
    core::Result<void> forgotten = m_epoch->sign_out(*m_secrets);
    reset();
    return forgotten;
}

void AccountCenter::sync(const jobs::JobRunner& runner, const core::config::AccountSettings& account) {
    if (m_syncing || !m_session)
        return;
    m_syncing = spawn_authorized<Profile>(runner, account, [](const AccountClient& client, Session& session) {
        return client.profile(session, core::account::unix_now());
    });
    if (!m_syncing)
        return;
    m_last_sync = std::chrono::steady_clock::now();
    m_sync_error.reset();
}

void AccountCenter::signed_in(Session session) {
    // The attempt's save began the current epoch, unless a later sign-in did.
    const AccountEpoch::Mark current = m_epoch->current();
    if (current.user_id != session.user_id)
        return;
    take_session(std::move(session), current);
    m_last_sync.reset();
}

void AccountCenter::adopt(Session session, AccountEpoch::Mark mark) {
    if (!m_session || mark != m_mark || m_epoch->current() != mark || session.user_id != m_session->user_id)
        return;
    m_session = std::move(session);
}

void AccountCenter::fetch_avatar(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                                 std::string url) {
    m_avatar_job = runner.spawn([account, url = std::move(url),
                                 runtime = &runner.runtime()](core::JobContext&) -> core::Result<RgbaImage> {
        const AccountClient client = TRY(AccountClient::from_settings(account));
        const std::string bytes = TRY(runtime->block_on(client.avatar(url, core::picture::max_picture_bytes)));
        return core::picture::decode(std::as_bytes(std::span(bytes.data(), bytes.size())));
    });
}

const platform::Texture* AccountCenter::avatar_texture() {
    if (m_avatar_image) {
        m_avatar = std::make_shared<platform::Texture>(
            platform::Texture::upload_rgba(m_avatar_image->width, m_avatar_image->height, m_avatar_image->pixels));
        m_avatar_image.reset();
    }
    return m_avatar && *m_avatar ? m_avatar.get() : nullptr;
}

} // namespace app::account

// The application's one holder of the signed-in session: it loads the stored
// session, runs browser sign-in over a loopback callback, keeps the profile
// and avatar fresh, starts every signed-in background call and signs out.
// Lives on the UI thread; jobs hand their results back through handles.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <type_traits>
#include <variant>

#include "app/account/authorized.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/platform/texture.hpp"
#include "core/account/account_client.hpp"
#include "core/account/account_epoch.hpp"
#include "core/account/refresh_gate.hpp"
#include "core/account/session.hpp"
#include "core/config/account_settings.hpp"
#include "core/error/core_error.hpp"
#include "core/picture/picture.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::account {

using core::account::AccountEpoch;
using core::account::Profile;
using core::account::Session;
using core::picture::RgbaImage;
using Instant = std::chrono::steady_clock::time_point;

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

// The browser sign-in job's result.
struct LoginOutcome {
    struct SignedIn {
        Session session;
        AccountEpoch::Mark mark; // the epoch its save began
    };
    struct Denied {};
    std::variant<SignedIn, Denied> value;
};

struct LoginAttempt {
    jobs::JobHandle<LoginOutcome> job;
    std::string url;
};

// Whether a profile sync is due: always without a last sync; never on its own
// while the token holds for more than an hour; else every 300 s.
bool should_sync(std::optional<std::uint64_t> expires_at, std::optional<Instant> last_sync, std::uint64_t unix_now,
                 Instant now);

class AccountCenter {
public:
    AccountCenter();
    explicit AccountCenter(core::secrets::SharedStore secrets);

    // Starts loading the stored session; `poll` takes its result.
    void load(const jobs::JobRunner& runner, core::secrets::SharedStore secrets);
    // Polls the session load, sign-in, profile sync and avatar jobs and starts
    // a sync when one is due; at most one event.
    std::optional<AccountEvent> poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account);
    // Starts browser sign-in, replacing one under way; the address to open in the browser.
    core::Result<std::string> sign_in(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                                      const i18n::I18n& i18n);
    void cancel_login();
    // Cancels the centre's jobs and forgets the session, locally only: the
    // service offers no call that revokes a refresh token.
    core::Result<void> sign_out();
    // Starts a profile sync unless one runs or nobody is signed in.
    void sync(const jobs::JobRunner& runner, const core::config::AccountSettings& account);
    // The session of an in-app sign-in (already stored by its job); the next poll syncs.
    void signed_in(Session session);
    // A session an authorised job returned: taken only while the account it
    // worked for is still the one signed in.
    void adopt(Session session, AccountEpoch::Mark mark);
    // Uploads a freshly decoded avatar (UI thread, GL context current).
    const platform::Texture* avatar_texture();

    // Starts `work(client, session&)` → Task<Result<T>> with a copy of the
    // session, or `work(client, session&, cancel)` with the job's token; none,
    // starting nothing, while signed out.
    template <typename T, typename Work>
    std::optional<AuthorizedJob<T>> spawn_authorized(const jobs::JobRunner& runner,
                                                     const core::config::AccountSettings& account, Work work) const;

    const std::optional<Session>& session() const { return m_session; }
    const std::optional<Profile>& profile() const { return m_profile; }
    const std::optional<jobs::JobError>& sync_error() const { return m_sync_error; }
    const std::optional<LoginAttempt>& login() const { return m_login; }
    bool loading() const { return m_loading.has_value(); }
    bool syncing() const { return m_syncing.has_value(); }
    bool fetching_avatar() const { return m_avatar_job.has_value(); }
    const std::optional<RgbaImage>& avatar_image() const { return m_avatar_image; }
    const std::shared_ptr<AccountEpoch>& epoch() const { return m_epoch; }
    const core::secrets::SharedStore& secrets() const { return m_secrets; }
    AccountEpoch::Mark mark() const { return m_mark; }

private:
    void take_session(Session session, AccountEpoch::Mark mark);
    void reset();
    void fetch_avatar(const jobs::JobRunner& runner, const core::config::AccountSettings& account, std::string url);

    core::secrets::SharedStore m_secrets;
    std::shared_ptr<AccountEpoch> m_epoch = std::make_shared<AccountEpoch>();
    std::optional<Session> m_session;
    AccountEpoch::Mark m_mark;
    // One per signed-in account: jobs refreshing at once share one refresh.
    std::shared_ptr<core::account::RefreshGate> m_gate;
    std::optional<jobs::JobHandle<std::optional<Session>>> m_loading;
    std::uint64_t m_loading_epoch = 0;
    std::optional<LoginAttempt> m_login;
    std::optional<Profile> m_profile;
    std::optional<AuthorizedJob<Profile>> m_syncing;
    std::optional<jobs::JobError> m_sync_error;
    std::optional<Instant> m_last_sync;
    std::optional<jobs::JobHandle<RgbaImage>> m_avatar_job;
    std::optional<RgbaImage> m_avatar_image;
    std::shared_ptr<platform::Texture> m_avatar;
};

// Runs on the job thread: builds the client, runs the work on a second copy
// of the session, saves a changed session under the epoch rule.
template <typename T, typename Work>
std::optional<AuthorizedJob<T>> AccountCenter::spawn_authorized(const jobs::JobRunner& runner,
                                                                const core::config::AccountSettings& account,
                                                                Work work) const {
    if (!m_session)
        return std::nullopt;
    auto body = [start = *m_session, account, mark = m_mark, epoch = m_epoch, secrets = m_secrets, gate = m_gate,
                 runtime = &runner.runtime(),
                 work = std::move(work)](core::JobContext& context) mutable -> core::Result<Authorized<T>> {
        core::Result<core::account::AccountClient> client = core::account::AccountClient::from_settings(account, gate);
        if (!client)
            return Authorized<T>{std::nullopt, core::fail(std::move(client).error())};
        Session session = start;
        core::Result<T> value = [&] {
            // Work that can stop early takes the job's cancel token too.
            if constexpr (std::is_invocable_v<Work&, const core::account::AccountClient&, Session&,
                                              const core::CancelToken&>)
                return runtime->block_on(work(std::as_const(*client), session, std::as_const(context.cancel)));
            else
                return runtime->block_on(work(std::as_const(*client), session));
        }();
        if (session == start)
            return Authorized<T>{std::nullopt, std::move(value)};
        core::Result<void> saved = epoch->save(*secrets, session, mark, &context.cancel);
        if (!saved && !saved.error().is(core::ErrorKind::Cancelled) && value)
            value = core::fail(std::move(saved).error());
        return Authorized<T>{std::move(session), std::move(value)};
    };
    return AuthorizedJob<T>{runner.spawn(std::move(body)), m_mark, m_epoch};
}

} // namespace app::account

/*
 * Gathers the context for crash reports, records how the previous run ended and uploads stored
 * reports in the background. bootstrap must run first, because it builds the CrashCenter and ties
 * the fatal hook to the centre's shared context. From then on note_screen and note_state keep that
 * context current, while poll alternates between starting an upload job and handing its outcome to
 * finish, which sets the next attempt.
 */
#include "app/centres/crash.hpp"

#include "core/account/account_client.hpp"
#include "core/crash/crash_report.hpp"
#include "core/device/device.hpp"

namespace app::crash {

namespace {

CrashCenter::Clock::time_point after(CrashCenter::Clock::time_point now, std::uint64_t seconds) {
    // A huge setting waits "for ever" instead of wrapping round.
    const auto room = std::chrono::duration_cast<std::chrono::seconds>(CrashCenter::Clock::time_point::max() - now);
    // Compared as unsigned counts, so a setting too large for a signed duration is never
    // converted. With 100 s of room, 30 stays 30 and the largest 64-bit value becomes 100.
    const auto wait = static_cast<std::uint64_t>(room.count()) < seconds ? room : std::chrono::seconds(seconds);
    return now + wait;
}

} // namespace

core::runtime::Task<core::Result<UploadOutcome>> upload(core::crash::CrashStore store,
                                                        core::config::AccountSettings account,
                                                        std::optional<std::string> token,
                                                        std::set<std::filesystem::path> set_aside) {
    core::Result<core::account::AccountClient> client = core::account::AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    UploadOutcome outcome;
    for (auto& [path, report] : store.pending()) {
        if (set_aside.contains(path))
            continue;
        core::Result<bool> accepted = co_await client->report_crash(report.to_message(), token);
        // A failed call ends the run, but reports accepted before it are already deleted, so the
        // retry goes on with the rest.
        if (!accepted)
            co_return core::fail(std::move(accepted).error());
        // A declined report keeps its file and leaves `drained` false, so it is tried again after
        // the wait.
        if (!*accepted) {
            outcome.declined = path;
            co_return outcome;
        }
        // Deleted only after acceptance: an interruption in between can send a report twice but
        // not lose it.
        store.remove(path);
        ++outcome.sent;
    }
    // Reached as well when the reports left over were all set aside, which ends uploading for this
    // run.
    outcome.drained = true;
    co_return outcome;
}

CrashContext context(const core::paths::AppPaths& paths, const core::config::Settings& settings) {
    CrashContext out;
    core::Result<std::string> device = core::device::load_or_create(paths.device_id());
    // A device id that can't be read or created becomes empty, and start-up goes on.
    out.device_id = device ? *device : std::string();
    out.version = RAVILO_VERSION;
    out.os = std::string(core::device::os_name());
    out.os_version = core::device::os_version();
    out.arch = "x86_64";
    out.locale = settings.ui_language;
    out.offline_mode = settings.offline.enabled;
    return out;
}

CrashCenter::CrashCenter(const core::paths::AppPaths& paths, const core::config::Settings& settings,
                         CrashContext context)
    : m_store(paths.crashes(), core::crash::home_dir(), settings.crash),
      m_log(paths.app_log(), settings.crash.log_file_max_bytes),
      m_context(std::make_shared<core::crash::SharedContext>(std::move(context))) {}

void CrashCenter::note_screen(std::string_view route) {
    const bool changed = m_context->update([route](CrashContext& context) {
        if (context.screen == route)
            return false;
        context.screen = std::string(route);
        return true;
    });
    // Logged after update returns, outside the context's callback. A route repeated every frame
    // adds no further lines.
    if (changed)
        m_log.record(core::applog::Screen{route});
}

void CrashCenter::note_state(std::string_view locale, bool offline_enabled) {
    m_context->update([&](CrashContext& context) {
        if (context.locale != locale)
            context.locale = std::string(locale);
        context.offline_mode = offline_enabled;
    });
}

void CrashCenter::poll(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                       const core::config::Settings& settings, const std::optional<std::string>& token,
                       Clock::time_point now) {
    if (m_job) {
        m_job->poll();
        if (!m_job->finished())
            return;
        std::optional<jobs::Outcome<UploadOutcome>> outcome = m_job->take_result();
        // Released before finish, and the call returns afterwards, so a new upload starts in a
        // later poll at the earliest.
        m_job.reset();
        finish(outcome ? std::move(*outcome) : std::unexpected(jobs::JobError(jobs::JobError::Unavailable{})),
               settings, now);
        return;
    }
    // Once drained, no job starts again in this run, so a report saved later waits for the next
    // start.
    if (!settings.crash.report || m_drained || (m_retry_at && now < *m_retry_at))
        return;
    std::set<std::filesystem::path> set_aside;
    // The fifth decline puts a report on the list, so the next upload passes it over. The counts
    // live in memory and begin at zero in a new run.
    for (const auto& [path, declines] : m_declines)
        if (declines >= declines_before_set_aside)
            set_aside.insert(path);
    m_job.emplace(runner.spawn_async([store = m_store, account, token, set_aside](core::JobContext) mutable {
        return upload(std::move(store), std::move(account), std::move(token), std::move(set_aside));
    }));
}

void CrashCenter::finish(jobs::Outcome<UploadOutcome> outcome, const core::config::Settings& settings,
                         Clock::time_point now) {
    // Set before the outcome is looked at, so failure, decline and success all wait equally.
    m_retry_at = after(now, settings.crash.retry_secs);
    if (!outcome)
        return;
    m_drained = outcome->drained;
    if (outcome->declined)
        ++m_declines[*outcome->declined];
    if (outcome->sent > 0)
        m_log.record(core::applog::CrashReportsSent{outcome->sent});
}

Bootstrap bootstrap(const core::paths::AppPaths& paths, const core::config::Settings& settings) {
    CrashCenter centre(paths, settings, context(paths, settings));
    core::crash::SessionMarker marker = core::crash::SessionMarker::begin(paths.session_lock());
    if (marker.previous_unclean()) {
        (void)centre.store().save(core::crash::unclean_exit_report(centre.context(), centre.log(), settings.crash));
        centre.log().record(core::applog::UncleanExit{});
    }
    // The hook shares the context by pointer, so later updates reach it even though the centre is
    // moved into the result below.
    core::crash::install_fatal_hook(centre.shared_context(), centre.store(), centre.log(), settings.crash);
    centre.log().record(core::applog::SessionStarted{RAVILO_VERSION});
    return Bootstrap{std::move(centre), std::move(marker)};
}

} // namespace app::crash

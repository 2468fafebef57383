#include "app/context/heartbeat.hpp"

#include "core/account/account_client.hpp"
#include "core/http/http_client.hpp"
#include "core/text/ascii.hpp"

namespace app::context {

using core::account::HeartbeatReply;

bool trusted_service(std::string_view base_url) {
    constexpr std::string_view https = "https://";
    const bool secure = base_url.size() >= https.size() && core::text::equals_ignoring_ascii_case(base_url.substr(0, https.size()), https);
    return secure || core::http::is_loopback_url(base_url);
}

core::runtime::Task<core::Result<HeartbeatReply>> send_heartbeat(core::config::AccountSettings account,
                                                                  std::optional<std::string> token,
                                                                  core::device::DeviceReport report) {
    core::Result<core::account::AccountClient> client = core::account::AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    const bool trusted = trusted_service(client->base_url());
    if (!trusted)
        token.reset();
    core::Result<HeartbeatReply> reply =
        co_await client->call<HeartbeatReply>(std::string(heartbeat_path), core::device::to_json(report), std::move(token));
    if (reply && !trusted) {
        reply->min_supported_version.clear();
        reply->latest_version.clear();
        reply->update_message.clear();
    }
    co_return reply;
}

namespace {

// Now plus the interval, or the end of time when that cannot be represented.
Heartbeat::Clock::time_point due_after(Heartbeat::Clock::time_point now, std::uint64_t minutes) {
    using Clock = Heartbeat::Clock;
    const auto room = std::chrono::duration_cast<std::chrono::minutes>(Clock::time_point::max() - now).count();
    if (room < 0 || minutes >= static_cast<std::uint64_t>(room))
        return Clock::time_point::max();
    return now + std::chrono::minutes(static_cast<std::chrono::minutes::rep>(minutes));
}

} // namespace

std::optional<HeartbeatReply> Heartbeat::poll(Clock::time_point now, std::uint64_t interval_minutes,
                                              core::usage::UsageCounters& usage, const jobs::JobRunner& runner,
                                              const std::function<HeartbeatRequest()>& request) {
    if (!m_running && !(m_next && now < *m_next)) {
        m_next = due_after(now, interval_minutes);
        HeartbeatRequest r = request();
        core::device::DeviceReport report;
        report.device_id = std::move(r.device_id);
        report.version = RAVILO_VERSION;
        report.os = std::move(r.os);
        report.locale = std::move(r.locale);
        report.arch = "x86_64";
        report.usage = core::usage::to_json(usage);
        auto job = runner.spawn_async([account = std::move(r.account), token = std::move(r.token),
                                       report = std::move(report)](core::JobContext) mutable {
            return send_heartbeat(std::move(account), std::move(token), std::move(report));
        });
        m_running.emplace(Running{std::move(job), usage});
    }
    if (!m_running)
        return std::nullopt;
    m_running->job.poll();
    std::optional<jobs::Outcome<HeartbeatReply>> outcome = m_running->job.take_result();
    if (!outcome)
        return std::nullopt;
    const core::usage::UsageCounters snapshot = m_running->snapshot;
    m_running.reset();
    if (!*outcome)
        return std::nullopt;
    if ((*outcome)->ok)
        usage.acknowledge(snapshot);
    m_reply = std::move(**outcome);
    return m_reply;
}

} // namespace app::context

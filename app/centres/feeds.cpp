// The notification feed: fetched from the service on its schedule, merged
// into the list and the ledger's marks.
#include "app/centres/feeds.hpp"

#include <algorithm>
#include <utility>

#include "core/account/account_client.hpp"

namespace app::notifications {
namespace {

using core::notifications::RovidizNotification;

// Unary Connect call with the token unrefreshed: a rejected token fails the
// fetch like any other error status.
core::runtime::Task<core::Result<std::vector<RovidizNotification>>> list_notifications(
    core::config::AccountSettings account, core::notifications::NotificationQuery query,
    std::optional<std::string> token) {
    // A client that cannot be built from the settings ends the task here, before any request goes
    // out.
    core::Result<core::account::AccountClient> client = core::account::AccountClient::from_settings(account);
    if (!client)
        co_return core::fail(std::move(client).error());
    // The parameters are taken by value, so the coroutine frame owns them and they stay valid
    // across this suspension after the caller has returned. The reply is limited to
    // max_feed_bytes.
    core::Result<core::wire::Value> reply =
        co_await client->capped_call("ravilo.rovidiz.v1.RovidizService/ListNotifications", query.to_json(),
                                     std::move(token), core::notifications::max_feed_bytes);
    if (!reply)
        co_return core::fail(std::move(reply).error());
    co_return core::notifications::read_feed(*reply);
}

// Now plus the interval, or never when that is past what the clock holds.
std::chrono::steady_clock::time_point after(std::chrono::steady_clock::time_point now, std::uint64_t secs) {
    using Clock = std::chrono::steady_clock;
    // Measures the whole seconds left before the clock's maximum instead of adding first, since a
    // huge interval would overflow the signed count. With 100 seconds left, an interval of 100
    // gives the maximum, while 99 is still added normally.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - now).count();
    if (secs >= static_cast<std::uint64_t>(left))
        return Clock::time_point::max();
    return now + std::chrono::seconds(static_cast<std::int64_t>(secs));
}

} // namespace

// An unset next_fetch counts as reached, so the first fetch needs no preparation. A held job
// blocks another even after its time has come, until poll() has collected it.
bool NotificationCenter::due(const core::config::NotificationSettings& settings,
                             std::chrono::steady_clock::time_point now) const {
    return settings.enabled && !m_job && (!next_fetch || now >= *next_fetch);
}

void NotificationCenter::fetch(const jobs::JobRunner& runner, const core::config::AccountSettings& account,
                               const core::config::NotificationSettings& settings, FetchRequest request) {
    core::notifications::NotificationQuery query{std::to_string(core::notifications::newest(list)),
                                                 std::move(request.device_id), std::move(request.version),
                                                 std::move(request.os), std::move(request.locale)};
    // The interval runs from the start of the fetch, not its end, so a failed fetch waits as long
    // for its successor as a successful one.
    next_fetch = after(std::chrono::steady_clock::now(), settings.poll_secs);
    // Replaces whatever handle m_job holds without checking it, so callers ask due() or fetching()
    // first. The lambda is mutable because it moves its captured query and token into the
    // coroutine.
    m_job.emplace(runner.spawn_async(
        [account, query = std::move(query), token = std::move(request.token)](core::JobContext) mutable {
            return list_notifications(std::move(account), std::move(query), std::move(token));
        }));
}

// A failed fetch is dropped without a word; the next one follows at next_fetch.
std::vector<RovidizNotification> NotificationCenter::poll(core::notifications::NotificationLedger& record) {
    if (!m_job)
        return {};
    m_job->poll();
    if (!m_job->finished())
        return {};
    std::optional<jobs::Outcome<std::vector<RovidizNotification>>> outcome = m_job->take_result();
    // Releasing the handle, whatever the outcome, is what lets due() allow the next fetch.
    m_job.reset();
    std::vector<RovidizNotification> batch;
    // The first test asks whether there is an outcome, the second whether it succeeded; otherwise
    // the batch stays empty.
    if (outcome && *outcome)
        batch = std::move(**outcome);
    std::vector<RovidizNotification> fresh = core::notifications::merge(record, list, std::move(batch));
    // Critical notifications are copied into the queue because the caller gets the same ones in
    // the returned vector.
    for (const RovidizNotification& notification : fresh)
        if (notification.critical())
            critical_queue.push_back(notification);
    return fresh;
}

void NotificationCenter::dismiss_critical() {
    // Erasing begin() of an empty vector is undefined, so a dismissal with nothing queued does
    // nothing.
    if (!critical_queue.empty())
        critical_queue.erase(critical_queue.begin());
}

std::vector<RovidizNotification> to_announce(std::vector<RovidizNotification> fresh, std::int64_t seen_before) {
    // The size test also guarantees that index first_start_notices - 1 exists below.
    if (seen_before != 0 || fresh.size() <= first_start_notices)
        return fresh;
    std::vector<std::int64_t> ids;
    for (const RovidizNotification& notification : fresh)
        ids.push_back(notification.id);
    // Puts the third largest id at index 2 without sorting the rest. For ids 4, 9, 7, 1, 6 the
    // edge is 6, so 9, 7 and 6 are kept, in the order they had in fresh.
    std::ranges::nth_element(ids, ids.begin() + (first_start_notices - 1), std::ranges::greater{});
    const std::int64_t edge = ids[first_start_notices - 1];
    std::vector<RovidizNotification> newest;
    // The size limit matters when several notifications share the edge id: four with id 5 would
    // all pass the first test.
    for (RovidizNotification& notification : fresh)
        if (notification.id >= edge && newest.size() < first_start_notices)
            newest.push_back(std::move(notification));
    return newest;
}

} // namespace app::notifications

/*
 * Loads the account's device list and removes devices through two independent background jobs.
 * load_devices() and remove_device() start them with the account centre's authorisation, and
 * poll() moves finished results into the held list or into events for the caller. reset() drops
 * both jobs and the list together.
 */
#include "app/membership/membership.hpp"

namespace app::membership {
namespace {

using core::account::AccountClient;
using core::account::Session;

} // namespace

void Membership::load_devices(const account::AccountCenter& centre, const jobs::JobRunner& runner,
                              const core::config::AccountSettings& account) {
    if (devices_task.running())
        return;
    // The device id is copied into the job, which therefore never reads this object while it runs.
    devices_task.start(centre.spawn_authorized<DeviceList>(
        runner, account, [id = device_id](const AccountClient& client, Session& session) {
            return client.devices(session, id, core::account::unix_now());
        }));
}

void Membership::remove_device(const account::AccountCenter& centre, const jobs::JobRunner& runner,
                               const core::config::AccountSettings& account, std::string id) {
    if (removal_task.running())
        return;
    removal_task.start(centre.spawn_authorized<void>(
        runner, account,
        [id = std::move(id)](const AccountClient& client, Session& session) -> core::runtime::Task<core::Result<void>> {
            // The acknowledgement's content is not used; only success or the error is passed on.
            core::Result<core::account::Ack> ack = co_await client.remove_device(session, id, core::account::unix_now());
            if (!ack)
                co_return core::fail(std::move(ack).error());
            co_return core::Result<void>{};
        }));
}

void Membership::reset() {
    devices_task.cancel();
    removal_task.cancel();
    devices.reset();
}

// Both tasks are polled on each call, so one call can return two events. A new list makes no
// event, it just replaces the old one. A removal leaves the held list untouched, so the removed
// device stays in it until a later load succeeds.
std::vector<MembershipEvent> Membership::poll(account::AccountCenter& centre) {
    std::vector<MembershipEvent> events;
    if (std::optional<jobs::Outcome<DeviceList>> list = devices_task.poll_current(centre)) {
        if (*list)
            devices = std::move(**list);
        else
            events.push_back({MembershipEvent::Failed{std::move(*list).error()}});
    }
    if (std::optional<jobs::Outcome<void>> removed = removal_task.poll_current(centre)) {
        if (*removed)
            events.push_back({MembershipEvent::DeviceRemoved{}});
        else
            events.push_back({MembershipEvent::Failed{std::move(*removed).error()}});
    }
    return events;
}

} // namespace app::membership

// The computers the signed-in account is used on: the last list the service
// sent, the list and removal jobs (one of each at a time) and this
// computer's id. A result that arrives after sign-out or another sign-in is
// dropped.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account/account_center.hpp"
#include "app/account/account_task.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/account/replies.hpp"
#include "core/config/account_settings.hpp"

namespace app::membership {

using core::account::DeviceList;

struct MembershipEvent {
    struct Failed {
        jobs::JobError error;
    };
    struct DeviceRemoved {};
    std::variant<Failed, DeviceRemoved> value;
};

class Membership {
public:
    Membership() = default;
    explicit Membership(std::string device_id) : device_id(std::move(device_id)) {}

    // Nothing starts while signed out; a job already running goes on.
    void load_devices(const account::AccountCenter& centre, const jobs::JobRunner& runner,
                      const core::config::AccountSettings& account);
    void remove_device(const account::AccountCenter& centre, const jobs::JobRunner& runner,
                       const core::config::AccountSettings& account, std::string id);
    // Cancels both jobs and forgets the list; the device id stays.
    void reset();
    // A new list replaces the held one; failures leave it as it was.
    std::vector<MembershipEvent> poll(account::AccountCenter& centre);

    bool busy() const { return devices_task.running() || removal_task.running(); }

    std::string device_id; // empty when it could not be read or made
    account::AccountTask<DeviceList> devices_task;
    account::AccountTask<void> removal_task;
    std::optional<DeviceList> devices;
};

} // namespace app::membership

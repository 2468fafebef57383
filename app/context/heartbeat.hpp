// The periodic report to the service: device, version, interface language and
// the usage counts since they were last confirmed. One request at a time, as
// a job; the UI thread only starts it and collects it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/account/replies.hpp"
#include "core/config/account_settings.hpp"
#include "core/device/device.hpp"
#include "core/error/core_error.hpp"
#include "core/runtime/runtime.hpp"
#include "core/usage/usage_counters.hpp"

namespace app::context {

inline constexpr std::string_view heartbeat_path = "ravilo.rovidiz.v1.RovidizService/Heartbeat";

// What one heartbeat carries besides the usage snapshot; copied into the job.
struct HeartbeatRequest {
    core::config::AccountSettings account;
    std::optional<std::string> token; // the signed-in user's access token
    std::string device_id;
    std::string os;
    std::string locale;
};

// A token and the reply's version fields are trusted only from https or a
// loopback host: over plain http anyone on the way could read the one and
// forge the other.
bool trusted_service(std::string_view base_url);

// The job body. `report.usage` is sent as given.
core::runtime::Task<core::Result<core::account::HeartbeatReply>>
send_heartbeat(core::config::AccountSettings account, std::optional<std::string> token,
               core::device::DeviceReport report);

class Heartbeat {
public:
    using Clock = std::chrono::steady_clock;

    // Once a frame. Starts a heartbeat when one is due and none runs (the
    // interval counts from each start), then collects a finished one. A reply
    // with `ok` has its snapshot subtracted from `usage`; the reply is stored
    // and returned so that the caller saves the counts and acts on versions.
    // Failures are dropped without a word.
    std::optional<core::account::HeartbeatReply> poll(Clock::time_point now, std::uint64_t interval_minutes,
                                                      core::usage::UsageCounters& usage, const jobs::JobRunner& runner,
                                                      const std::function<HeartbeatRequest()>& request);

    const std::optional<core::account::HeartbeatReply>& reply() const { return m_reply; }
    const std::optional<Clock::time_point>& next() const { return m_next; }
    bool running() const { return m_running.has_value(); }

private:
    struct Running {
        jobs::JobHandle<core::account::HeartbeatReply> job;
        core::usage::UsageCounters snapshot;
    };

    std::optional<Clock::time_point> m_next;
    std::optional<Running> m_running;
    std::optional<core::account::HeartbeatReply> m_reply;
};

} // namespace app::context

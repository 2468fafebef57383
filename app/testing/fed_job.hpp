// A job handle whose events the test or scene sends itself, through the
// other end of the handle's channel: progress and outcome on cue, no thread.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "app/jobs/job_handle.hpp"

namespace app::testing {

template <typename T>
struct FedJob {
    std::optional<jobs::ChannelSender<jobs::JobEvent<T>>> sender; // reset: the job thread is gone
    jobs::JobHandle<T> handle;

    static FedJob make() {
        auto [s, r] = jobs::make_channel<jobs::JobEvent<T>>();
        return FedJob{std::move(s), jobs::JobHandle<T>(std::move(r), core::CancelToken())};
    }
    void report(std::uint64_t done, std::uint64_t total, core::ProgressKind kind = core::ProgressKind::Step,
                std::string label = {}) {
        (void)sender->send({core::Progress{std::move(label), done, total, kind}});
    }
    void finish(jobs::Outcome<T> outcome) { (void)sender->send({typename jobs::JobEvent<T>::Done{std::move(outcome)}}); }
};

} // namespace app::testing

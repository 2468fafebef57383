#include "app/centres/updates.hpp"

#include <utility>

#include <asio/experimental/awaitable_operators.hpp>

#include "core/notifications/notification.hpp"
#include "core/text/utf8.hpp"

namespace app::updates {
namespace {

using core::updates::UpdateReport;

core::runtime::Task<core::Result<std::vector<core::tessdata::UpdateCheck>>> model_checks(
    core::tessdata::ModelManager models) {
    co_return co_await models.check_updates();
}

core::runtime::Task<core::Result<core::release::ReleaseManifest>> manifest(std::string url,
                                                                          core::release::ManifestLimits limits) {
    co_return co_await core::release::fetch_manifest(std::move(url), limits);
}

core::runtime::Task<core::Result<UpdateReport>> checked(CheckSources sources) { co_return co_await check(std::move(sources)); }

} // namespace

core::runtime::Task<UpdateReport> check(CheckSources sources) {
    using namespace asio::experimental::awaitable_operators;
    auto [models, fetched] = co_await (model_checks(sources.models) &&
                                       manifest(sources.manifest_url, sources.manifest_limits));
    UpdateReport report;
    if (models)
        report.models = std::move(*models);
    report.reachable = fetched.has_value() || std::ranges::any_of(report.models, [](const auto& check) {
                           return check.status != core::downloads::UpdateStatus::Unknown;
                       });
    if (!fetched)
        co_return report;
    report.app = core::release::offer(*fetched, sources.running_version, core::release::platform_key(),
                                      sources.download_page);
    // The asset's address is opened in the browser: one that is no web
    // address is treated like a blank one, and the download page is offered.
    if (report.app && !core::notifications::safe_url(report.app->url)) {
        report.app->url = sources.download_page;
        report.app->size.reset();
    }
    if (fetched->notes)
        if (const std::string_view text = core::text::utf8::trim_white_space(*fetched->notes); !text.empty())
            report.notes = core::updates::ReleaseNotes{fetched->version, std::string(text)};
    report.min_supported_version = std::move(fetched->min_supported_version);
    co_return report;
}

void UpdateCenter::start_check(CheckSources sources, const jobs::JobRunner& runner, CheckOrigin origin,
                               std::uint64_t now) {
    if (m_running) {
        if (origin == CheckOrigin::Manual)
            m_running->origin = CheckOrigin::Manual;
        return;
    }
    ledger.last_check = now;
    m_running.emplace(Running{runner.spawn_async([sources = std::move(sources)](core::JobContext) mutable {
                                  return checked(std::move(sources));
                              }),
                              origin});
}

std::optional<CheckOrigin> UpdateCenter::running_origin() const {
    if (!m_running)
        return std::nullopt;
    return m_running->origin;
}

std::optional<CheckOutcome> UpdateCenter::poll() {
    if (!m_running)
        return std::nullopt;
    m_running->handle.poll();
    // Still running: the handle stays where it is.
    if (!m_running->handle.finished())
        return std::nullopt;
    Running done = std::move(*m_running);
    m_running.reset();
    const bool manual = done.origin == CheckOrigin::Manual;
    std::optional<jobs::Outcome<UpdateReport>> result = done.handle.take_result();
    if (!result)
        result.emplace(std::unexpected(jobs::JobError(jobs::JobError::Unavailable{})));
    if (!*result) {
        if (!manual)
            return std::nullopt;
        return CheckOutcome{CheckOutcome::Failed{std::move(result->error())}};
    }
    CheckOutcome outcome = accept(std::move(**result), manual);
    if (!manual && !std::holds_alternative<CheckOutcome::Available>(outcome.value))
        return std::nullopt;
    return outcome;
}

CheckOutcome UpdateCenter::accept(UpdateReport finished, bool manual) {
    UpdateReport offered = manual ? finished.outstanding() : ledger.pending(finished);
    CheckOutcome outcome{CheckOutcome::Available{}};
    if (offered.has_updates())
        prompt = std::move(offered);
    else if (finished.reachable)
        outcome.value = CheckOutcome::UpToDate{};
    else
        outcome.value = CheckOutcome::Unreachable{};
    report = std::move(finished);
    return outcome;
}

void UpdateCenter::mark_current(std::string_view key) {
    for (core::tessdata::UpdateCheck& check : report.models)
        if (check.key() == key)
            check.status = core::downloads::UpdateStatus::UpToDate;
}

void UpdateCenter::dismiss_prompt() {
    if (std::optional<UpdateReport> taken = std::exchange(prompt, std::nullopt))
        ledger.dismiss(*taken);
}

} // namespace app::updates

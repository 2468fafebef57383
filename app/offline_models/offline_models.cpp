/*
 * Keeps the UI-side state of the offline model in step with two background jobs. check and start
 * spawn a job and return at once; poll collects a finished job, updates remote, check_error and
 * clock, and hands back what happened as events. The questions below compare status, what is
 * installed, with remote, what is offered. A finished install can replace remote but leaves status
 * alone, so the installed side stays as it was until refresh runs.
 */
#include "app/offline_models/offline_models.hpp"

#include "app/offline_models/install_job.hpp"
#include "core/offline/model_transfer.hpp"

namespace app::offline_models {

namespace {

core::runtime::Task<core::Result<core::offline::RemoteManifest>> fetch_remote(kit::Kit kit) {
    const core::offline::ModelStore store = CO_TRY(kit.model_store());
    co_return co_await core::offline::fetch_manifest(store);
}

} // namespace

bool RecheckClock::is_due(Instant now, std::chrono::nanoseconds interval) const {
    if (interval <= std::chrono::nanoseconds::zero() || !last)
        return false;
    return now > *last && now - *last >= interval;
}

void OfflineModels::check(kit::Kit kit, const jobs::JobRunner& runner) {
    if (checking())
        return;
    check_error.reset();
    // A check counts from its start.
    clock.last = m_now();
    // kit is copied from the closure into the coroutine's parameter, so the running fetch does not
    // depend on the lambda staying alive.
    check_job.emplace(runner.spawn_async([kit = std::move(kit)](core::JobContext) { return fetch_remote(kit); }));
}

void OfflineModels::start(ModelTask task, kit::Kit kit, const jobs::JobRunner& runner) {
    if (installing())
        return;
    std::optional<std::string> code;
    // Copied out because task itself moves into install_job below; a Sync task leaves code empty.
    if (const auto* language = std::get_if<ModelTask::Language>(&task.value))
        code = language->code;
    auto handle = runner.spawn_async([kit = std::move(kit), code = std::move(code),
                                      version = m_app_version](core::JobContext ctx) {
        return install(kit, code, std::move(ctx), version);
    });
    install_job.emplace(InstallJob{std::move(handle), std::move(task)});
}

std::vector<ModelEvent> OfflineModels::poll() {
    std::vector<ModelEvent> events;
    if (check_job) {
        check_job->poll();
        if (check_job->finished()) {
            auto outcome = check_job->take_result();
            check_job.reset();
            // Two layers: the outer one is empty when the job ended without a result, the inner
            // one holds a manifest or an error. An ended check without a result changes neither
            // remote nor check_error.
            if (outcome && !*outcome) {
                check_error = std::move(outcome->error());
            } else if (outcome) {
                // Both answers are taken before remote changes, so an event marks only the step
                // from no to yes. With release A installed, the first check that finds a usable B
                // reports it; a recheck that finds B again is silent.
                const bool had_update = update_available();
                const bool had_requirement = app_required().has_value();
                remote = std::move(**outcome);
                if (!had_update && update_available())
                    events.push_back({ModelEvent::UpdateAvailable{}});
                if (!had_requirement && app_required())
                    events.push_back({ModelEvent::AppRequired{}});
            }
        }
    }
    if (install_job) {
        install_job->handle.poll();
        if (install_job->handle.finished()) {
            auto outcome = install_job->handle.take_result();
            // The task must be moved out before reset destroys the job that holds it; each of the
            // three outcomes hands it back in its event.
            ModelTask task = std::move(install_job->task);
            install_job.reset();
            if (!outcome) {
                events.push_back({ModelEvent::Failed{std::move(task), jobs::JobError(jobs::JobError::Unavailable{})}});
            } else if (!*outcome) {
                events.push_back({ModelEvent::Failed{std::move(task), std::move(outcome->error())}});
            } else {
                // An install may bring back the manifest it worked from. That counts as a fresh
                // check, so the recheck interval starts over.
                if (**outcome) {
                    remote = std::move(***outcome);
                    clock.last = m_now();
                }
                events.push_back({ModelEvent::Installed{std::move(task)}});
            }
        }
    }
    return events;
}

void OfflineModels::refresh(const kit::Kit& kit) {
    auto store = kit.model_store();
    if (!store) {
        status.reset();
        return;
    }
    auto read = store->status();
    // A status that cannot be read ends up empty, just like a store that reports none.
    status = read ? std::move(*read) : std::nullopt;
}

void OfflineModels::cancel() const {
    // The job stays in install_job after this; poll still collects its outcome and reports it.
    if (install_job)
        install_job->handle.cancel();
}

bool OfflineModels::update_available() const {
    return status && remote && status->core_id != remote->manifest.core_id &&
           !remote->manifest.requires_newer_app(m_app_version);
}

std::optional<std::string> OfflineModels::app_required() const {
    // Unlike update_available, this also answers when nothing is installed, so a first download
    // can be told that it needs a newer application.
    if (!remote || (status && status->core_id == remote->manifest.core_id))
        return std::nullopt;
    return remote->manifest.requires_newer_app(m_app_version);
}

std::optional<std::uint64_t> OfflineModels::download_size(const kit::Kit& kit) const {
    if (!remote)
        return std::nullopt;
    const std::vector<std::string> installed = status ? status->installed_codes() : std::vector<std::string>{};
    const auto size = remote->download_size(kit.model_selection(remote->manifest, installed));
    return size ? std::optional(*size) : std::nullopt;
}

bool OfflineModels::recheck_due(Instant now, std::chrono::nanoseconds interval) const {
    return !checking() && !installing() && clock.is_due(now, interval);
}

const std::string* OfflineModels::installing_language() const {
    if (!installing())
        return nullptr;
    // The pointer looks into install_job and dangles once poll resets it.
    const auto* language = std::get_if<ModelTask::Language>(&install_job->task.value);
    return language ? &language->code : nullptr;
}

} // namespace app::offline_models

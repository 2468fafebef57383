/*
 * Loads the translation language list as a job and names the engine the list belongs to.
 */
#include "app/translate_host/list_jobs.hpp"

namespace app::translate_host {
namespace {

// The kit is a parameter, so the coroutine frame owns it.
core::runtime::Task<core::Result<std::vector<core::translate::Language>>> languages_job(kit::Kit kit,
                                                                                        core::JobContext ctx) {
    auto chain = kit.translator_with_source(ctx);
    if (!chain)
        co_return core::fail(std::move(chain).error());
    co_return chain->first.engine->languages();
}

} // namespace

std::optional<std::string> engine_key_of(const context::AppCtx& ctx) {
    if (!ctx.settings.offline.enabled)
        return std::nullopt;
    const auto& status = ctx.offline_models.status;
    // No status gives an empty string, which stays distinct from the none that means offline
    // translation is off.
    return status ? status->core_id : std::string();
}

jobs::JobHandle<std::vector<core::translate::Language>> start_language_load(context::AppCtx& ctx) {
    // The kit is taken before the job starts, so the job itself never touches ctx.
    return ctx.jobs.spawn_async([kit = ctx.kit()](core::JobContext job) { return languages_job(kit, std::move(job)); });
}

} // namespace app::translate_host

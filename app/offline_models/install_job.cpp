/*
 * Brings the offline model up to the server's release or adds one language pack to the installed
 * one. install picks the path by whether a code is given, and both paths run their transfer
 * through with_retries with the kit's back-off settings. The inner tasks take kit and ctx by
 * reference, so a caller must keep both alive until they finish; install does so by holding them
 * by value in its coroutine frame.
 */
#include "app/offline_models/install_job.hpp"

#include "core/offline/model_transfer.hpp"
#include "core/retry/retry.hpp"
#include "core/text/ascii.hpp"
#include "core/translate/language_catalog.hpp"

namespace app::offline_models {

namespace {

using core::CoreError;
using core::ModelGap;
using core::Result;
using core::offline::ModelStore;
using core::offline::RemoteManifest;
using core::runtime::Task;

core::retry::RetryPolicy retry_policy(const kit::Kit& kit) {
    return {core::retry::Span::from_millis(kit.settings.offline.download_backoff_ms),
            kit.settings.offline.download_retries};
}

// One attempt from the start: the store's status and the server's manifest are read anew, so a
// retry works from what the previous attempt left.
Task<Result<RemoteManifest>> sync_once(const kit::Kit& kit, const core::JobContext& ctx, std::string app_version) {
    const ModelStore store = CO_TRY(kit.model_store());
    // Read before the update changes the store, both for the installed languages and to compare
    // releases afterwards.
    const std::optional<core::offline::ModelStatus> before = CO_TRY(store.status());
    const std::vector<std::string> installed = before ? before->installed_codes() : std::vector<std::string>{};
    Result<RemoteManifest> fetched = co_await core::offline::fetch_manifest(store);
    RemoteManifest remote = CO_TRY(std::move(fetched));
    std::vector<std::string> codes = kit.model_selection(remote.manifest, installed);
    Result<void> updated = co_await core::offline::update(store, remote, std::move(codes), ctx, std::move(app_version));
    CO_TRY(std::move(updated));
    // The next offline translation has to load the new release.
    if (before && before->core_id != remote.manifest.core_id)
        kit.engine_cache.clear();
    co_return remote;
}

} // namespace

const core::offline::ModelFile* matching_pack(const core::offline::ModelManifest& manifest, std::string_view code) {
    if (const auto* exact = manifest.pack(core::offline::catalog_to_model(code)))
        return exact;
    const std::string base = core::text::ascii_lower(core::translate::base_language(code));
    // Packs without a language are skipped. When several packs share the base language, the
    // manifest's order decides.
    for (const auto* pack : manifest.packs())
        if (pack->lang && core::text::ascii_lower(core::translate::base_language(*pack->lang)) == base)
            return pack;
    return nullptr;
}

Task<Result<RemoteManifest>> sync_offline_model(const kit::Kit& kit, const core::JobContext& ctx,
                                                std::string app_version) {
    // app_version is copied for each attempt, not moved, since a later attempt needs it again.
    co_return co_await core::retry::with_retries(
        retry_policy(kit), [&](std::uint32_t) { return sync_once(kit, ctx, app_version); },
        core::retry::TimerSleep{&ctx.cancel});
}

Task<Result<void>> add_offline_language(const kit::Kit& kit, std::string code, const core::JobContext& ctx) {
    const ModelStore store = CO_TRY(kit.model_store());
    // Recovery comes before the manifest is read, and its failure ends the job.
    CO_TRY(store.recover());
    const auto manifest = store.local();
    if (!manifest)
        co_return core::fail(CoreError::model({ModelGap::Core{}}));
    // The pack the release really lists, whatever code the picker knew the language by.
    const auto* pack = matching_pack(*manifest, code);
    const std::string model_code(pack ? *pack->lang : std::string(core::offline::catalog_to_model(code)));
    if (!pack)
        co_return core::fail(CoreError::model({ModelGap::Language{model_code}}));
    Result<void> added = co_await core::retry::with_retries(
        retry_policy(kit), [&](std::uint32_t) { return core::offline::ensure_language(store, model_code, ctx); },
        core::retry::TimerSleep{&ctx.cancel});
    // A network failure that outlasts the retries becomes a gap naming the language; other errors
    // pass through unchanged.
    if (!added && added.error().is(core::ErrorKind::Network))
        co_return core::fail(CoreError::model({ModelGap::Language{model_code}}));
    co_return added;
}

Task<Result<std::optional<RemoteManifest>>> install(kit::Kit kit, std::optional<std::string> code, core::JobContext ctx,
                                                    std::string app_version) {
    if (!code) {
        Result<RemoteManifest> installed = co_await sync_offline_model(kit, ctx, std::move(app_version));
        co_return std::optional<RemoteManifest>(CO_TRY(std::move(installed)));
    }
    Result<void> added = co_await add_offline_language(kit, std::move(*code), ctx);
    CO_TRY(std::move(added));
    // Adding a language yields no manifest, so success is an empty optional.
    co_return std::optional<RemoteManifest>{};
}

} // namespace app::offline_models

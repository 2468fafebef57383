// The translator chain: the plain online client when offline translation is
// off; otherwise the hybrid engine whose offline side is the fair-use guard
// over the on-demand pack installer over the one cached offline engine.
#include <memory>

#include "app/kit/kit.hpp"
#include "core/mt/mt_sys.hpp"
#include "core/offline/offline_engine.hpp"
#include "core/offline/on_demand_packs.hpp"
#include "core/translate/online_engine.hpp"

namespace app::kit {
namespace {

using core::translate::SharedEngine;

// Codes of the release's installed packs, then of those not installed yet:
// their packs are fetched on demand, so they count as offline-capable.
std::vector<std::string> release_codes(const core::offline::ModelStatus& status) {
    std::vector<std::string> codes;
    for (const auto& pack : status.installed)
        codes.push_back(pack.code);
    for (const auto& pack : status.missing)
        codes.push_back(pack.code);
    return codes;
}

} // namespace

core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>>
Kit::translator_with_source(const core::JobContext& ctx) const {
    core::hybrid::SourceProbe probe;
    if (!offline_active()) {
        probe.record(core::hybrid::Online{});
        auto client = TRY(core::translate::TranslateClient::online(settings.translate));
        return std::pair{std::move(client), std::move(probe)};
    }

    auto store = TRY(model_store());
    auto status = TRY(store.status());
    if (!status)
        return core::fail(core::CoreError::model(core::ModelGap{core::ModelGap::Core{}}));
    core::hybrid::OfflineLanguages languages(release_codes(*status));
    std::optional<std::string> label = status->name;

    const auto& offline = settings.offline;
    core::engine_cache::EngineTag tag{
        .model_dir = store.folder(),
        .core_id = status->core_id,
        .backend = offline.backend,
        .result_case = settings.translate.result_case,
        .beam = offline.beam,
        .batch = offline.batch,
    };
    // The slot stays locked from the comparison through the load, so jobs
    // that need one model load it once.
    auto engine = TRY(engine_cache.get_or_load(tag, [&](const core::engine_cache::EngineTag&) -> core::Result<SharedEngine> {
        core::mt_sys::silence_logs();
        return TRY(core::offline::OfflineEngine::load(model_key, store.folder(), core::offline::backend_code(offline.backend),
                                                      offline.beam, offline.batch, settings.translate.result_case));
    }));

    auto packs = std::make_shared<core::offline::OnDemandPacks>(std::move(engine), store, ctx);
    auto online = std::make_shared<core::translate::OnlineEngine>(TRY(core::translate::OnlineEngine::create(settings.translate)));
    auto guarded = fair_use.guard(std::move(packs), fair_rules());
    auto hybrid = std::make_shared<core::hybrid::HybridEngine>(std::move(languages), std::move(label), connectivity,
                                                               std::move(online), std::move(guarded), probe, offline.force);
    return std::pair{core::translate::TranslateClient(settings.translate, std::move(hybrid)), std::move(probe)};
}

core::Result<core::translate::TranslateClient> Kit::translator(const core::JobContext& ctx) const {
    auto chain = TRY(translator_with_source(ctx));
    return std::move(chain.first);
}

} // namespace app::kit

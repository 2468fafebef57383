/*
 * Builds the parts a TestCtx is made of: folders on disk, settings that point at loopback, and the
 * context wired to the watch's runner, an in-memory secret store and the manual clock.
 */
#include "tests/app/support/test_ctx.hpp"

#include <stdexcept>

#include "core/secrets/secret_store.hpp"

namespace app::testing {

core::paths::AppPaths temp_layout(const test_support::TempDir& dir) {
    core::paths::AppPaths paths = core::paths::AppPaths::rooted(dir / "data", dir / "config", dir / "cache");
    if (!paths.ensure())
        throw std::runtime_error("cannot create the test layout");
    return paths;
}

core::config::Settings test_settings() {
    core::config::Settings settings = core::config::Settings::defaults();
    settings.account.api_base_url = "http://127.0.0.1:9";
    settings.offline.models_url = "http://127.0.0.1:9/models";
    settings.updates.manifest_url = "http://127.0.0.1:9/rovidiz/latest.json";
    return settings;
}

TestCtx::TestCtx(core::config::Settings settings) : TestCtx(std::move(settings), [](const core::paths::AppPaths&) {}) {}

// The initialiser uses dir, watch and clock, so they must stay declared before ctx. prepare runs
// once the folders exist and before the context is created.
TestCtx::TestCtx(core::config::Settings settings, const std::function<void(const core::paths::AppPaths&)>& prepare)
    : ctx(context::AppCtx::create(
          [&] {
              core::paths::AppPaths paths = temp_layout(dir);
              prepare(paths);
              return paths;
          }(),
          std::move(settings), watch.runner(), core::secrets::MemoryStore::shared(), clock)) {}

// Without this call ctx, declared last, would be destroyed before the watch's own destructor
// waited for the jobs.
TestCtx::~TestCtx() { watch.end(); }

} // namespace app::testing

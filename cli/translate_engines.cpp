/*
 * Builds the two kinds of translation client from the user's saved settings. Both functions find
 * the application's folders and load the settings file first, so a failure there is returned
 * before any client is made. The online client differs from the settings only in its base URL; the
 * offline one wraps a loaded engine in a fair-use limit.
 */
#include "cli/translate_engines.hpp"

#include <memory>

#include "core/config/settings.hpp"
#include "core/mt/mt_sys.hpp"
#include "core/offline/fair_use_engine.hpp"
#include "core/offline/model_key.hpp"
#include "core/offline/offline_engine.hpp"
#include "core/paths/app_paths.hpp"

namespace cli {

core::Result<core::translate::TranslateClient> online_client(const std::string& base_url) {
    // The user's [translate] settings (timeout, path, chunking), as the window takes them; the URL given wins.
    auto paths = TRY(core::paths::AppPaths::discover());
    auto settings = TRY(core::config::Settings::load_from(paths.settings_file())).translate;
    settings.base_url = base_url;
    return core::translate::TranslateClient::online(settings);
}

core::Result<core::translate::TranslateClient> offline_client(const std::optional<std::filesystem::path>& store) {
    auto paths = TRY(core::paths::AppPaths::discover());
    auto settings = TRY(core::config::Settings::load_from(paths.settings_file()));
    // The settings choose the folder first; a folder given by the caller then replaces it, while
    // the other offline settings still apply.
    std::filesystem::path folder = core::config::model_store_folder(settings.offline, paths.data);
    if (store)
        folder = *store;
    // Failing to get the key does not end the function: the engine's load is then called with an
    // empty optional.
    auto key = core::model_crypto::embedded_key();
    std::optional<core::model_crypto::ModelKey> maybe_key;
    if (key)
        maybe_key = *key;
    core::mt_sys::silence_logs();
    auto engine = TRY(core::offline::OfflineEngine::load(maybe_key, folder, core::offline::backend_code(settings.offline.backend),
                                                         settings.offline.beam, settings.offline.batch,
                                                         settings.translate.result_case));
    core::offline::FairUseLimiter limiter(settings.offline.fair_chars_per_minute, settings.offline.fair_chars_per_day);
    // The engine is moved into the wrapper, so the client reaches it only through the limiter.
    return core::translate::TranslateClient(
        settings.translate, std::make_shared<core::offline::FairUseEngine>(std::move(engine), limiter));
}

} // namespace cli

/*
 * Builds the stores, engines and converters that jobs use from the Kit's settings and paths. The
 * stores and converters are made anew on each call, so they follow the settings held at that
 * moment. What must be shared is passed in or kept apart: the download locks go to each store, the
 * engine cache sits beside them, and the PDF library is bound once for the process. Failures come
 * back as results for the caller to pass on.
 */
#include "app/kit/kit.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <system_error>

#include "app/recommend/recommend.hpp"
#include "core/convert/ocr_recognizer.hpp"
#include "core/convert/soffice.hpp"
#include "core/config/offline_settings.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace app::kit {

OcrChoice OcrChoice::from_settings(const core::config::Settings& settings) {
    OcrChoice choice;
    if (!settings.ocr.languages.empty()) {
        choice.languages = settings.ocr.languages;
    } else {
        // With no languages chosen, the interface language decides. The span covers this one local
        // view, so it is valid only during the call.
        std::string_view ui = settings.ui_language;
        choice.languages = recommend::recommended_ocr(std::span<const std::string_view>(&ui, 1));
    }
    choice.variant = settings.ocr.variant;
    choice.dpi = settings.ocr.dpi;
    return choice;
}

FairRules Kit::fair_rules() const {
    return FairRules{
        .per_minute = settings.offline.fair_chars_per_minute,
        .per_day = settings.offline.fair_chars_per_day,
        .automation_divisor = settings.offline.automation_divisor,
        .chunk_chars = settings.translate.chunk_chars,
    };
}

std::optional<std::filesystem::path> Kit::pdfium_dir() const {
    return core::pdf::find_pdfium(core::pdf::pdfium_folders(paths.bundled_pdfium(), paths.pdfium(), setup_pdfium));
}

core::Result<core::pdf::PdfEngine*> Kit::pdf() const {
    // Nothing is remembered of a failed binding, so a later call (after a
    // download, say) binds afresh; once bound, the library stays.
    static std::mutex binding;
    // When the search finds no library, the bind is still tried in the app's own folder, so a
    // failure is reported by the bind itself.
    std::filesystem::path folder = pdfium_dir().value_or(paths.pdfium());
    // The mutex is static and thus common to all Kits. Check and bind happen under one lock, so
    // two threads cannot both find the library unbound and bind it twice.
    std::lock_guard lock(binding);
    if (!core::pdf::pdfium_bound())
        TRY(core::pdf::bind_pdfium(folder));
    return &core::pdf::PdfEngine::shared();
}

core::tessdata::ModelManager Kit::models() const {
    auto manager = core::tessdata::ModelManager::for_app(paths, settings.models).with_downloads(download_locks);
    if (system_tessdata.empty())
        return manager;
    return std::move(manager).with_system_tessdata(system_tessdata);
}

core::Result<core::offline::ModelStore> Kit::model_store() const {
    std::filesystem::path folder = core::config::model_store_folder(settings.offline, paths.data);
    // Without a key there is no store, so callers such as remove_offline_language stop here with a
    // config error.
    if (!model_key)
        return core::fail(core::CoreError::config("this build carries no offline model key"));
    return core::offline::ModelStore(std::move(folder), settings.offline.models_url, *model_key)
        .with_downloads(download_locks);
}

core::Result<std::uint64_t> Kit::remove_offline_language(std::string_view code) const {
    auto store = TRY(model_store());
    auto freed = TRY(store.remove_language(code));
    // Cleared after the removal, so later jobs do not get a cached engine from before it. A failed
    // removal returns earlier and leaves the cache as it was.
    engine_cache.clear();
    return freed;
}

core::spell::DictionaryStore Kit::dictionaries() const {
    return core::spell::DictionaryStore::for_app(paths).with_downloads(download_locks);
}

core::Result<core::ai::Provider> Kit::ai_provider(const core::secrets::SecretStore& secrets) const {
    return core::ai::Provider::from_settings(settings.ai, secrets);
}

core::translate::TranslateClient Kit::transliterator() const {
    return core::translate::TranslateClient::script_only(settings.translate);
}

std::optional<std::filesystem::path> Kit::soffice() const { return core::convert::find_soffice(settings.tools.soffice_path); }

// `pdf` is borrowed, not owned. A null `ocr` leaves the converter without a recognizer, which is
// enough for asking about targets or whether recognition is needed.
core::convert::Converter Kit::converter(core::pdf::PdfEngine* pdf, std::shared_ptr<const core::ocr::OcrEngine> ocr) const {
    core::convert::Converter converter{.soffice = soffice(), .engine = pdf, .ocr = nullptr};
    if (ocr)
        converter.ocr = std::make_shared<core::convert::OcrRecognizer>(std::move(ocr));
    return converter;
}

} // namespace app::kit

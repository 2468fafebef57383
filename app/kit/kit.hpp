// The per-job service kit: a copy of the paths and settings taken when a job
// starts, plus the shared handles every job of the process uses (download
// locks, the cached offline engine, fair use, connectivity) and the optional
// key of enciphered model packs. A job builds its services from it on its own
// thread, so a settings change made while it runs never reaches it.
#pragma once

#include <cstdint>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ai/provider.hpp"
#include "core/config/settings.hpp"
#include "core/convert/converter.hpp"
#include "core/convert/format.hpp"
#include "core/downloads/download_registry.hpp"
#include "core/engine_cache/engine_cache.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/ocr/ocr_engine.hpp"
#include "core/offline/fair_use_engine.hpp"
#include "core/offline/hybrid_engine.hpp"
#include "core/offline/model_key.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/offline/model_store.hpp"
#include "core/paths/app_paths.hpp"
#include "core/pdf/pdf_engine.hpp"
#include "core/pdf/pdfium_library.hpp"
#include "core/runtime/runtime.hpp"
#include "core/secrets/secret_store.hpp"
#include "core/tessdata/model_manager.hpp"
#include "core/translate/translate_client.hpp"

#include "app/centres/spelling.hpp"

namespace app::kit {

using FairRules = core::offline::FairRules;
using FairUse = core::offline::FairUse;
using core::convert::Format;

// Languages, model variant and resolution of one recognition run.
struct OcrChoice {
    std::vector<std::string> languages; // Tesseract codes, in order
    std::string variant;                // "best", "fast", …
    std::uint32_t dpi = 300;

    // ocr.languages, or those recommended for the interface language when that list is empty.
    static OcrChoice from_settings(const core::config::Settings& settings);
    friend bool operator==(const OcrChoice&, const OcrChoice&) = default;
};


class Kit {
public:
    core::paths::AppPaths paths;
    core::config::Settings settings;
    core::downloads::DownloadRegistry download_locks;
    core::engine_cache::EngineCache engine_cache;
    FairUse fair_use;
    core::hybrid::Connectivity connectivity{std::chrono::seconds(0)};
    std::optional<core::model_crypto::ModelKey> model_key;
    // The set-up prefix's PDFium folder; empty looks only in the program's own folders.
    std::filesystem::path setup_pdfium = core::pdf::setup_pdfium_folder();
    // Language data of the system, read where the store lacks a language; empty reads none.
    std::filesystem::path system_tessdata = core::tessdata::system_tessdata();

    // Small builders.
    FairRules fair_rules() const;
    bool offline_active() const { return settings.offline.enabled; }
    // The first of the resources' and the data folder's "pdfium" and the
    // set-up folder that holds the pinned library.
    std::optional<std::filesystem::path> pdfium_dir() const;
    // The process's PDF engine; PDFium is bound at most once per process, and
    // a failed binding is tried again by the next call.
    core::Result<core::pdf::PdfEngine*> pdf() const;
    core::tessdata::ModelManager models() const;
    // Config "this build carries no offline model key" without a key.
    core::Result<core::offline::ModelStore> model_store() const;
    // Bytes freed; the cached engine is dropped only after a removal that worked.
    core::Result<std::uint64_t> remove_offline_language(std::string_view code) const;
    core::spell::DictionaryStore dictionaries() const;
    // The [ai] provider with its key from the secret store.
    core::Result<core::ai::Provider> ai_provider(const core::secrets::SecretStore& secrets) const;
    core::translate::TranslateClient transliterator() const;
    std::optional<std::filesystem::path> soffice() const;
    core::convert::Converter converter(core::pdf::PdfEngine* pdf,
                                       std::shared_ptr<const core::ocr::OcrEngine> ocr = nullptr) const;

    // Translator chain: the online client when offline translation is off,
    // else the hybrid engine over the cached offline engine.
    core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>>
    translator_with_source(const core::JobContext& ctx) const;
    core::Result<core::translate::TranslateClient> translator(const core::JobContext& ctx) const;
    core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>>
    document_translator_with_source(const core::JobContext& ctx) const {
        return translator_with_source(ctx);
    }
    // The manifest's defaults among offline.default_languages, then the
    // requested codes it has a pack for, each once.
    std::vector<std::string> model_selection(const core::offline::ModelManifest& manifest,
                                             const std::vector<std::string>& requested) const;

    // Job bodies.
    core::runtime::Task<core::Result<core::ocr::OcrEngine>> ocr(OcrChoice choice, core::JobContext ctx) const;
    core::runtime::Task<core::Result<std::filesystem::path>> convert(std::filesystem::path source,
                                                                     std::filesystem::path folder, Format target,
                                                                     OcrChoice choice, core::JobContext ctx) const;
    // A converted text is kept in the cache's "extracted" folder unless `keep` is false.
    core::runtime::Task<core::Result<std::string>> extract_text(std::filesystem::path source, OcrChoice choice,
                                                                core::JobContext ctx, bool keep = true) const;
    core::Result<std::vector<Format>> targets(const std::filesystem::path& source) const;
    core::Result<bool> needs_ocr(const std::filesystem::path& source, Format target) const;
};

// A PDF turned into page images gives a folder.
bool produces_directory(const std::filesystem::path& source, Format target);
// The whole file as UTF-8 text; Io with the path otherwise.
core::Result<std::string> read_text(const std::filesystem::path& path);

} // namespace app::kit

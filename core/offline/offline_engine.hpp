// Translation on this machine with the local engine, from the installed
// offline pack: the core file is deciphered into a private temporary folder
// (removed with the engine) and loaded; a language's module is added the
// first time that language is used. Chunks are cut into sentence units of at
// most 500 characters; line breaks and their spacing never reach the model.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/mt/mt_sys.hpp"
#include "core/offline/model_key.hpp"
#include "core/offline/model_manifest.hpp"
#include "core/platform/temp_dir.hpp"
#include "core/translate/translation_engine.hpp"

namespace core::offline {

struct Unit {
    enum class Kind : std::uint8_t { Text, Gap };
    Kind kind;
    std::string text;
    friend bool operator==(const Unit&, const Unit&) = default;
};

// A text's units: sentences on one line packed up to `max_chars` characters,
// white space around line breaks as gaps.
std::vector<Unit> group_units(std::string_view text, std::size_t max_chars);

// The pack's files that the engine needs, and their deciphered copies.
struct Modules {
    Modules(std::filesystem::path folder, ModelManifest manifest, platform::TempDir plain,
            std::optional<model_crypto::ModelKey> key)
        : folder(std::move(folder)), manifest(std::move(manifest)), plain(std::move(plain)), key(key) {}

    ~Modules();

    std::filesystem::path folder;
    ModelManifest manifest;
    platform::TempDir plain;
    int in_use = -1; // a locked file in `plain`: the folder of a live engine is never swept
    std::optional<model_crypto::ModelKey> key;
    std::mutex lock; // the language lock
    std::set<std::string> loaded;
};

// A loadable path for a manifest file: the plain file in place, or a
// deciphered copy in `plain_folder`; none when it is not installed.
Result<std::optional<std::filesystem::path>> materialize(const std::filesystem::path& folder,
                                                         const std::filesystem::path& plain_folder,
                                                         const std::optional<model_crypto::ModelKey>& key,
                                                         const ModelFile& file);
// Removes deciphered copies that engines of crashed runs left in the
// temporary folder; folders of live engines stay.
void sweep_plain_folders();
// "cpu" → 1, "metal" → 2, anything else → 0.
int backend_code(std::string_view backend);
Result<mt_sys::Model> load_model(const std::filesystem::path& core, int backend);
Result<std::vector<translate::Language>> resolve_languages(const std::vector<std::string>& model_codes);

struct Session {
    std::string result_case; // "latin", "cyrill" or "native"
    std::shared_ptr<std::mutex> model_lock;
    std::shared_ptr<mt_sys::Model> model;
    std::shared_ptr<Modules> modules;
    std::int32_t beam = 1;
    std::int32_t batch = 1;

    // Once `abandon` fires, stops before the next model batch with Cancelled.
    Result<std::string> translate(std::string text, std::string_view source, std::string_view target,
                                  const CancelToken* abandon = nullptr) const;
    Result<std::vector<std::string>> translate_many(const std::vector<std::string>& texts, std::string_view source,
                                                    std::string_view target, const CancelToken* abandon = nullptr) const;
    // With the model lock held.
    Result<void> ensure_language(std::string_view code) const;
    std::string assemble(const std::vector<Unit>& units, std::vector<std::string>::const_iterator& next,
                         std::vector<std::string>::const_iterator end, std::string_view target) const;
};

class OfflineEngine final : public translate::TranslationEngine {
public:
    static Result<std::shared_ptr<OfflineEngine>> load(std::optional<model_crypto::ModelKey> key,
                                                       const std::filesystem::path& folder, int backend,
                                                       std::int32_t beam, std::int32_t batch, std::string result_case);
    static Result<std::shared_ptr<OfflineEngine>> from_parts(mt_sys::Model model, std::shared_ptr<Modules> modules,
                                                             std::optional<std::string> name,
                                                             std::vector<std::string> codes, std::int32_t beam,
                                                             std::int32_t batch, std::string result_case);

    Result<std::vector<translate::Language>> languages() const override { return m_languages; }
    Result<void> admit(std::uint64_t, std::string_view, std::string_view) const override { return {}; }
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;

    std::string backend_name() const;
    std::vector<std::string> model_languages() const { return m_codes; }
    const std::optional<std::string>& name() const { return m_name; }

private:
    OfflineEngine() = default;
    Session m_session;
    std::optional<std::string> m_name;
    std::vector<std::string> m_codes;
    std::vector<translate::Language> m_languages;
};

} // namespace core::offline

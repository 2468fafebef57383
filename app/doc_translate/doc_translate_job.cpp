/*
 * Prepares a document for translation and later writes its translated copy. prepare converts a
 * legacy file if needed and extracts its segments; translate_document reads the prepared file
 * again, extracts it against the earlier digest, translates the selected segments, applies them to
 * the bytes in memory and writes the output last. Each step returns at once on failure, so an
 * error before the write leaves no output.
 */
#include "app/doc_translate/doc_translate_job.hpp"

#include <span>
#include <system_error>

#include "app/files/files.hpp"
#include "core/doc_translate/import.hpp"
#include "core/doc_translate/output_name.hpp"

namespace app::doc_translate {
namespace {

namespace fs = std::filesystem;
using core::translate::TranslateClient;

core::Result<fs::path> import_copy(const fs::path& path, const fs::path& converter, const fs::path& imports,
                                   const core::JobContext& ctx) {
    std::error_code ec;
    fs::create_directories(imports, ec);
    if (ec)
        return core::fail(core::CoreError::io(imports, ec));
    // Absolute, so that a name starting with "-" never reads as a converter option.
    const fs::path source = fs::absolute(path, ec);
    if (ec)
        return core::fail(core::CoreError::io(path, ec));
    // Named after the file without its extension: "report.doc" asks for "report" below `imports`.
    const fs::path folder = files::claim_path(imports / path.stem(), files::Claim::Folder);
    return doc::import_legacy(converter, source, folder, ctx);
}

} // namespace

// A file that needs no import passes through under its own path, and a missing converter matters
// only for one that does.
core::Result<Prepared> prepare(const fs::path& path, const std::optional<fs::path>& converter, const fs::path& imports,
                               const core::JobContext& ctx) {
    fs::path extracted = path;
    if (doc::needs_import(path)) {
        // The name must stay exactly this, since tool_from_name recognises the tool by it.
        if (!converter)
            return core::fail(core::CoreError::tool_missing("LibreOffice", ""));
        extracted = TRY(import_copy(path, *converter, imports, ctx));
    }
    // Conversion may have taken a while, so a cancelled job stops here before extracting.
    TRY(ctx.cancel.check());
    auto extraction = TRY(doc::extract_file(extracted));
    return Prepared{std::move(extracted), std::move(extraction)};
}

// `from` is the script the text is in now, so the copy is named after the other one.
std::string suffix_code(const std::optional<core::translate::Transliteration>& transliteration,
                        const std::string& target) {
    if (!transliteration)
        return target;
    return core::translate::translit_code(transliteration->language,
                                          core::translate::other_script(transliteration->from));
}

// Parameters are taken by value because the coroutine frame must own them across suspension;
// references could dangle.
core::runtime::Task<core::Result<Finished>> translate_document(TranslatorBuilder build,
                                                               core::translate::TranslateSettings settings,
                                                               core::JobContext ctx, TranslateRequest request) {
    // Both live in the frame for the whole run. The probe stays empty for a transliteration, which
    // then reports no source.
    std::optional<core::hybrid::SourceProbe> probe;
    std::optional<TranslateClient> client;
    if (request.transliteration) {
        client.emplace(TranslateClient::script_only(std::move(settings)));
    } else {
        auto built = build(ctx);
        if (!built)
            co_return core::fail(std::move(built).error());
        client.emplace(std::move(built->first));
        probe.emplace(std::move(built->second));
    }
    const auto translator =
        request.transliteration
            ? doc::engine::ClientTranslator::transliteration(*client, *request.transliteration)
            : doc::engine::ClientTranslator::translation(*client, request.source, request.target);
    const auto format = doc::detect_format(request.input);
    if (!format)
        co_return core::fail(format.error());
    // Extraction and apply work on this one read, so the segment ids and the bytes they are
    // applied to belong together.
    const auto bytes = doc::read_source(request.input);
    if (!bytes)
        co_return core::fail(bytes.error());
    // Ids name segments of the prepared bytes only: a file changed since is refused.
    const auto extraction = doc::extract(*bytes, *format, request.digest);
    if (!extraction)
        co_return core::fail(extraction.error());
    auto translations = co_await doc::translate_selected(*extraction, request.selected, translator, ctx);
    if (!translations)
        co_return core::fail(std::move(translations).error());
    auto applied = doc::apply(*bytes, *format, *translations);
    if (!applied)
        co_return core::fail(std::move(applied).error());
    // Only a view: `applied` must stay alive until the copy is written.
    const auto copy = std::as_bytes(std::span(applied->bytes.data(), applied->bytes.size()));
    auto written = doc::write_copy(request.output, copy);
    if (!written)
        co_return core::fail(std::move(written).error());
    co_return Finished{std::move(*written), applied->report, probe ? probe->get() : std::nullopt};
}

} // namespace app::doc_translate

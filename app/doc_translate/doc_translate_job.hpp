// The two jobs of the document translation panel: preparing a document (a
// legacy file converted by LibreOffice first, then its segments extracted)
// and translating the selected segments into a copy beside it. Both run on
// job threads over copies; neither ever writes the document itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/doc_translate/apply.hpp"
#include "core/doc_translate/pipeline.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/offline/hybrid_engine.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/script.hpp"
#include "core/translate/translate_client.hpp"

namespace app::doc_translate {

namespace doc = core::doc_translate;

struct Prepared {
    std::filesystem::path path; // the document, or its converted copy
    doc::Extraction extraction;
};

// A legacy file is converted into a folder of its own below `imports`, so
// two documents of one name never share a converted copy.
core::Result<Prepared> prepare(const std::filesystem::path& path, const std::optional<std::filesystem::path>& converter,
                               const std::filesystem::path& imports, const core::JobContext& ctx);

struct TranslateRequest {
    std::filesystem::path input;  // the prepared file
    std::filesystem::path output; // wanted name; the job claims the free variant of it
    doc::Selection selected;
    std::string digest; // the prepared file's, so a file changed since is refused
    std::optional<core::translate::Transliteration> transliteration;
    std::string source, target;
};

struct Finished {
    std::filesystem::path output;
    doc::TranslationReport report;
    std::optional<core::hybrid::Source> source;
};

// The code named in the copy: the target, or the table code of the script converted to.
std::string suffix_code(const std::optional<core::translate::Transliteration>& transliteration,
                        const std::string& target);

// Builds the configured translator chain on the job's thread.
using TranslatorBuilder = std::function<core::Result<std::pair<core::translate::TranslateClient, core::hybrid::SourceProbe>>(
    const core::JobContext&)>;

// One translator call per unit, 1000 progress steps per unit. The copy is
// written by core::disk::replace_file onto an exclusively claimed name,
// after the last cancel check: a cancelled run leaves no file.
// A transliteration needs no engine: it converts through the script tables.
core::runtime::Task<core::Result<Finished>> translate_document(TranslatorBuilder build,
                                                               core::translate::TranslateSettings settings,
                                                               core::JobContext ctx, TranslateRequest request);

} // namespace app::doc_translate

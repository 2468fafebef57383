// The one front for translating texts: script pairs are converted by
// transliteration without the engine; everything else is segmented, admitted
// once by the engine and sent as chunks, a bounded number at a time, and
// joined back in order with the whitespace around the chunks kept exactly.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/script.hpp"
#include "core/translate/translate_settings.hpp"
#include "core/translate/translation_engine.hpp"

namespace core::translate {

class TranslateClient {
public:
    TranslateClient(TranslateSettings settings, SharedEngine engine);

    // A client over the online engine; fails only when its HTTP client cannot be built.
    static Result<TranslateClient> online(TranslateSettings settings);
    // A client whose engine refuses everything: for script pairs only.
    static TranslateClient script_only(TranslateSettings settings);

    // One output per text, in order, or the first error in list order.
    // `texts`, `ctx` and the client must outlive the awaiting.
    runtime::Task<Result<std::vector<std::string>>> translate_many(std::span<const std::string> texts,
                                                                   std::string from, std::string to,
                                                                   const JobContext& ctx) const;
    // One text with a silent job context.
    runtime::Task<Result<std::string>> translate(std::string text, std::string from, std::string to) const;
    runtime::Task<Result<std::string>> transliterate(std::string text, Transliteration transliteration) const;

    TranslateSettings settings;
    // Shared so that pieces abandoned after a failure can finish safely.
    SharedEngine engine;
};

} // namespace core::translate

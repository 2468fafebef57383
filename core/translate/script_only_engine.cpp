/*
 * Answers each admission or chunk request with a configuration error naming the language pair, yet
 * still lists the whole language catalog. TranslateClient calls `admit` first, so its request ends
 * there, before a chunk is started.
 */
#include "core/translate/script_only_engine.hpp"

#include <fmt/format.h>

#include "core/translate/language_catalog.hpp"

namespace core::translate {
namespace {

CoreError refusal(std::string_view from, std::string_view to) {
    return CoreError::config(
        fmt::format("this translator only converts between scripts; {} to {} is not a script conversion", from, to));
}

// The strings are taken by value so that they live in the coroutine frame, since the body may run
// after the caller's own arguments are gone.
runtime::Task<Result<std::string>> refuse(std::string from, std::string to) { co_return fail(refusal(from, to)); }

} // namespace

Result<std::vector<Language>> ScriptOnlyEngine::languages() const {
    const auto catalog = language_catalog();
    return std::vector<Language>(catalog.begin(), catalog.end());
}

Result<void> ScriptOnlyEngine::admit(std::uint64_t, std::string_view from, std::string_view to) const {
    return fail(refusal(from, to));
}

runtime::Task<Result<std::string>> ScriptOnlyEngine::translate_chunk(std::string, std::string from, std::string to,
                                                                     CancelToken) const {
    return refuse(std::move(from), std::move(to));
}

} // namespace core::translate

// The engine of clients that only convert between scripts: it translates
// nothing, and refuses every request that reaches it.
#pragma once

#include "core/translate/translation_engine.hpp"

namespace core::translate {

class ScriptOnlyEngine final : public TranslationEngine {
public:
    Result<std::vector<Language>> languages() const override;
    Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const override;
    runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                       CancelToken abandon) const override;
};

} // namespace core::translate

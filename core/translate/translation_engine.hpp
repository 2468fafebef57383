// The interface every way of translating implements. Engines are shared
// between threads and must be safe for concurrent calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"

namespace core::translate {

struct Language {
    std::string code;
    std::string name;
    friend bool operator==(const Language&, const Language&) = default;
};

class TranslationEngine {
public:
    virtual ~TranslationEngine() = default;
    // The languages this engine can translate.
    virtual Result<std::vector<Language>> languages() const = 0;
    // The volume check run once before a request's chunks are sent; `chars`
    // counts Unicode scalar values.
    virtual Result<void> admit(std::uint64_t chars, std::string_view from, std::string_view to) const = 0;
    // Translates one chunk. The strings are copied into the task; the engine
    // must outlive it. `abandon` fires once the caller no longer wants the
    // result: the engine then stops its work at the next point it can.
    virtual runtime::Task<Result<std::string>> translate_chunk(std::string text, std::string from, std::string to,
                                                               CancelToken abandon) const = 0;
};

using SharedEngine = std::shared_ptr<const TranslationEngine>;

} // namespace core::translate

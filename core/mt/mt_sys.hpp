// The offline translation engine as the rest of core uses it: one owned
// engine handle per loaded model, texts in and out as UTF-8, every engine
// failure as a CoreError::convert whose text (as_text()) is the engine's own.
// Not locked: callers keep one Model under their own lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

struct mt_model;

namespace core::mt_sys {

enum class Backend : std::int32_t { Automatic = 0, CpuOnly = 1 };

class Model {
public:
    // Core file(s) and any language-module files, in any order.
    static Result<Model> load(const std::vector<std::filesystem::path>& paths, Backend backend);

    Result<void> add_files(const std::vector<std::filesystem::path>& paths);
    // One translation per text, same order. An empty list never reaches the engine.
    // Once `abandon` fires the run stops before its next batch with Cancelled.
    Result<std::vector<std::string>> translate(const std::vector<std::string>& texts, std::string_view source,
                                               std::string_view target, std::int32_t beam_size,
                                               std::int32_t batch_size, const CancelToken* abandon = nullptr);
    std::vector<std::string> languages() const;
    bool has_language(std::string_view code) const;
    std::string core_id() const;
    std::string backend_name() const;

private:
    struct Free {
        void operator()(mt_model* handle) const noexcept;
    };
    explicit Model(mt_model* handle) : m_handle(handle) {}

    std::unique_ptr<mt_model, Free> m_handle;
};

// Copies that hold no NUL byte, or "string contains NUL".
Result<std::vector<std::string>> to_cstrings(const std::vector<std::string>& texts);
std::vector<const char*> as_ptrs(const std::vector<std::string>& texts);
// The calling thread's engine error text, or "unknown mt-engine error".
std::string last_error();
void silence_logs();
// Bytes read as UTF-8; each invalid sequence becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace core::mt_sys

// Shared helpers of the engine tests: a private temporary folder, a generated
// tiny model, and an owning handle.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mt.h"
#include "mt_testkit.hpp"

namespace test_support {

// Owns one folder for as long as the object lives: the constructor creates it and the destructor
// deletes it with everything inside, so a path taken from path() is usable only during that time.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "mt-engine-XXXXXX").string();
        // mkdtemp overwrites the trailing X characters in place, so it needs the mutable buffer,
        // and m_path can be set only afterwards.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

struct ModelFree {
    void operator()(mt_model* model) const noexcept { mt_free(model); }
};
using Handle = std::unique_ptr<mt_model, ModelFree>;

// The pointers borrow from `texts`, which must outlive the result and stay unchanged meanwhile.
inline std::vector<const char*> pointers(const std::vector<std::string>& texts) {
    std::vector<const char*> out;
    for (const auto& text : texts)
        out.push_back(text.c_str());
    return out;
}

inline Handle load(const std::vector<std::string>& paths, const mt_load_params* params = nullptr) {
    const auto ptrs = pointers(paths);
    return Handle(mt_load(ptrs.data(), ptrs.size(), params));
}

inline mt_load_params cpu_params(int flash = 0, int mmap = 1) {
    mt_load_params params;
    mt_load_default_params(&params);
    params.backend = 1;
    params.n_threads = 2;
    params.flash_attn = flash;
    params.use_mmap = mmap;
    return params;
}

struct Translation {
    int code = 0;
    std::vector<std::string> texts;
    std::uint64_t source_tokens = 0;
    std::uint64_t target_tokens = 0;
};

inline Translation translate(mt_model* model, const std::vector<std::string>& texts, const char* from, const char* to,
                             int beam = 1, int batch = 8) {
    mt_translate_params params;
    mt_translate_default_params(&params);
    params.beam_size = beam;
    params.batch = batch;
    // Starts zeroed, so a call that fails without filling it leaves count at 0 and the loop below
    // copies nothing.
    mt_translations out{};
    const auto ptrs = pointers(texts);
    Translation result;
    result.code = mt_translate(model, ptrs.data(), ptrs.size(), from, to, &params, &out);
    // Each text is copied into a std::string before mt_translations_free releases `out`. The
    // result code is handed to the caller unchecked, beside whatever texts there were.
    for (std::uint64_t i = 0; i < out.count; ++i)
        result.texts.emplace_back(out.texts[i]);
    result.source_tokens = out.source_tokens;
    result.target_tokens = out.target_tokens;
    mt_translations_free(&out);
    return result;
}

} // namespace test_support

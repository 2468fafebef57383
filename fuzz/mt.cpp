// GGUF files through the engine's loader: the input alone as a core (modular
// or with its own language table), and as a language module beside a tiny
// generated core.
#include <filesystem>
#include <string>

#include "fuzz/fuzz_input.hpp"
#include "mt.h"
#include "mt_testkit.hpp"

namespace {

std::filesystem::path g_core;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const auto dir = fuzz::scratch() / "core";
    std::filesystem::create_directories(dir);
    g_core = mt_testkit::write_modular(dir, mt_testkit::TinySpec{}).core_path;
    mt_log_set(nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::scratch_file("input.gguf", data, size);
    mt_load_params params;
    mt_load_default_params(&params);
    params.backend = 1;
    params.n_threads = 1;
    const std::string input = file.string();
    const std::string core = g_core.string();
    const char* alone[] = {input.c_str()};
    if (auto* model = mt_load(alone, 1, &params)) {
        for (std::uint64_t i = 0; i < mt_language_count(model); ++i)
            (void)mt_language_code(model, i);
        mt_free(model);
    }
    const char* beside[] = {core.c_str(), input.c_str()};
    if (auto* model = mt_load(beside, 2, &params))
        mt_free(model);
    return 0;
}

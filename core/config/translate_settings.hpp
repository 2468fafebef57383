// [translate]: the online translation endpoint, default languages, result
// script, piece size, parallelism and request time-out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/config/record.hpp"

namespace core::config {

struct TranslateSettings {
    std::string base_url;       // trailing "/" removed before translate_path is appended
    std::string translate_path; // appended unchanged
    std::string default_source;
    std::string default_target;
    std::string result_case; // "latin" or "cyrill" are understood
    std::size_t chunk_chars = 0;
    std::size_t parallel_requests = 0;
    std::uint64_t timeout_secs = 0;
    friend bool operator==(const TranslateSettings&, const TranslateSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(TranslateSettings);

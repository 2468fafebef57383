// The fields of the [translate] settings table that translation reads.
#pragma once

#include <cstdint>
#include <string>

namespace core::translate {

struct TranslateSettings {
    std::string base_url; // the service's address; a deployment value
    std::string translate_path = "/api/v1/translate";
    std::string default_source = "uzn_Latn";
    std::string default_target = "kaa";
    std::string result_case = "latin"; // "cyrill" asks for Cyrillic, "native" for the model's own script
    std::uint64_t chunk_chars = 1800;  // characters, not bytes
    std::uint64_t parallel_requests = 4; // 0 counts as 1
    std::uint64_t timeout_secs = 90;
};

} // namespace core::translate

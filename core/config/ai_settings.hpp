// [ai] and [spelling]: the AI provider's addresses and models, and the spell checker.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/config/record.hpp"

namespace core::config {

struct AiSettings {
    std::string provider; // "anthropic", "openai_compatible" or "local", exactly
    std::string base_url;
    std::string model;
    std::uint32_t max_tokens = 0;
    float temperature = 0;
    std::string local_base_url;
    std::string local_model;
    friend bool operator==(const AiSettings&, const AiSettings&) = default;
};

struct SpellingSettings {
    bool enabled = false;
    std::optional<std::string> language; // none: the interface language
    friend bool operator==(const SpellingSettings&, const SpellingSettings&) = default;
};

} // namespace core::config

CONFIG_RECORD(AiSettings);
CONFIG_RECORD(SpellingSettings);

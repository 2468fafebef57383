// The AI provider kinds as the settings name them.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/error/core_error.hpp"

namespace core::ai {

enum class ProviderKind : std::uint8_t { Anthropic, OpenAiCompatible, Local };

// "anthropic", "openai_compatible" or "local", exactly; anything else fails
// with Config "unknown ai provider: " and the text.
Result<ProviderKind> parse_provider_kind(std::string_view text);
// The secret-store entry of the kind's API key: the same three names.
std::string_view secret_name(ProviderKind kind);

} // namespace core::ai

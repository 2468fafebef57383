#include "core/ai/provider_kind.hpp"

#include <array>
#include <string>

namespace core::ai {
namespace {

constexpr std::array<std::string_view, 3> names = {"anthropic", "openai_compatible", "local"};

} // namespace

Result<ProviderKind> parse_provider_kind(std::string_view text) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<ProviderKind>(i);
    return fail(CoreError::config("unknown ai provider: " + std::string(text)));
}

std::string_view secret_name(ProviderKind kind) { return names[static_cast<std::size_t>(kind)]; }

} // namespace core::ai

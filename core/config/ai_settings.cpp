/*
 * Binds the [ai] and [spelling] keys to their two records, each with its own table, and limits the
 * provider to a fixed list of names.
 */
#include "core/config/ai_settings.hpp"

#include <array>
#include <string_view>

namespace core::config {
namespace {

struct ProviderKinds {
    static constexpr std::array<std::string_view, 3> values{"anthropic", "openai_compatible", "local"};
    // Names must match to the letter: "anthropic" is accepted, "Anthropic" is not.
    static constexpr bool folded = false;
};

} // namespace

std::span<const Field<AiSettings>> RecordInfo<AiSettings>::fields() {
    static const Field<AiSettings> table[] = {
        choice_field<&AiSettings::provider, ProviderKinds>("provider"),
        field<&AiSettings::base_url>("base_url"),
        field<&AiSettings::model>("model"),
        positive_field<&AiSettings::max_tokens>("max_tokens"),
        field<&AiSettings::temperature>("temperature"),
        field<&AiSettings::local_base_url>("local_base_url"),
        field<&AiSettings::local_model>("local_model"),
    };
    return table;
}

std::span<const Field<SpellingSettings>> RecordInfo<SpellingSettings>::fields() {
    // The language member is optional and the built-in defaults leave its key out, so it stays
    // none, meaning the interface language, until a user sets it.
    static const Field<SpellingSettings> table[] = {
        field<&SpellingSettings::enabled>("enabled"),
        field<&SpellingSettings::language>("language"),
    };
    return table;
}

} // namespace core::config

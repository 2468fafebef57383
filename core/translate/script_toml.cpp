/*
 * Writes a Transliteration as two names and reads it back through the matching lookups, so what is
 * written can be read again. Reading checks that both keys are present and hold strings before it
 * interprets either name, and stops at the first failure.
 */
#include "core/translate/script_toml.hpp"

#include <string>

#include <fmt/format.h>

namespace core::translate {
namespace {

Result<std::string> required_text(const toml::table& table, std::string_view key) {
    const auto* node = table.get(key);
    if (!node)
        return fail(CoreError::config(fmt::format("missing field `{}`", key)));
    // A node of another type, as in `from = 1`, gives no string here and is reported as a wrong
    // type, not as a missing field.
    const auto text = node->value<std::string>();
    if (!text)
        return fail(CoreError::config(fmt::format("invalid type for `{}`: expected a string", key)));
    return *text;
}

} // namespace

toml::table transliteration_to_toml(const Transliteration& transliteration) {
    toml::table table;
    table.insert("language", std::string(script_language_name(transliteration.language)));
    table.insert("from", std::string(script_name(transliteration.from)));
    return table;
}

Result<Transliteration> transliteration_from_toml(const toml::table& table) {
    // The order decides which error is seen: with both keys missing, the one naming `language` is
    // returned.
    const auto language_name = TRY(required_text(table, "language"));
    const auto from_name = TRY(required_text(table, "from"));
    const auto language = script_language_from_name(language_name);
    if (!language)
        return fail(CoreError::config(
            fmt::format("unknown variant `{}` for `language`, expected `Uzbek` or `Karakalpak`", language_name)));
    const auto from = script_from_name(from_name);
    if (!from)
        return fail(CoreError::config(
            fmt::format("unknown variant `{}` for `from`, expected `Latin` or `Cyrillic`", from_name)));
    return Transliteration{*language, *from};
}

} // namespace core::translate

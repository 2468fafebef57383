// The small types of a Latin/Cyrillic conversion of Uzbek or Karakalpak text,
// and the transliteration codes ("uz_latin", "kaa_cyrillic", …) they map to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace core::translate {

enum class Script : std::uint8_t { Latin, Cyrillic };

// "latin" and "cyrill" exactly; anything else (also "native") gives nothing.
std::optional<Script> script_from_result_case(std::string_view result_case);
Script other_script(Script script);
// The TOML form: "Latin" or "Cyrillic".
std::string_view script_name(Script script);
std::optional<Script> script_from_name(std::string_view name);

enum class ScriptLanguage : std::uint8_t { Uzbek, Karakalpak };

// Uzbek for "uz", "uzn_Latn", "uzb_Cyrl"; Karakalpak for "kaa", "kaa_Latn", "kaa_Cyrl".
std::optional<ScriptLanguage> script_language_of_code(std::string_view code);
// "uz_latin", "uz_cyrillic", "kaa_latin" or "kaa_cyrillic".
std::string translit_code(ScriptLanguage language, Script script);
// The TOML form: "Uzbek" or "Karakalpak".
std::string_view script_language_name(ScriptLanguage language);
std::optional<ScriptLanguage> script_language_from_name(std::string_view name);

// Text of `language` written in `from`, to be converted into the other script.
struct Transliteration {
    ScriptLanguage language = ScriptLanguage::Uzbek;
    Script from = Script::Latin;

    // (source code, target code), a pair the translation client converts itself.
    std::pair<std::string, std::string> codes() const;
    friend bool operator==(const Transliteration&, const Transliteration&) = default;
};

} // namespace core::translate

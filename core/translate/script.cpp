/*
 * Exact, case-sensitive lookups between strings and the two enums. Each parsing function gives
 * nullopt for a string it does not know and leaves the error to its caller. The name functions and
 * their `from_name` partners must keep the same spellings, or a name written by one is no longer
 * read by the other.
 */
#include "core/translate/script.hpp"

namespace core::translate {

std::optional<Script> script_from_result_case(std::string_view result_case) {
    if (result_case == "latin")
        return Script::Latin;
    if (result_case == "cyrill")
        return Script::Cyrillic;
    return std::nullopt;
}

Script other_script(Script script) { return script == Script::Latin ? Script::Cyrillic : Script::Latin; }

std::string_view script_name(Script script) { return script == Script::Latin ? "Latin" : "Cyrillic"; }

std::optional<Script> script_from_name(std::string_view name) {
    if (name == "Latin")
        return Script::Latin;
    if (name == "Cyrillic")
        return Script::Cyrillic;
    return std::nullopt;
}

std::optional<ScriptLanguage> script_language_of_code(std::string_view code) {
    // Codes of either script give the same language, so the script itself is lost here and has to
    // come from elsewhere.
    if (code == "uz" || code == "uzn_Latn" || code == "uzb_Cyrl")
        return ScriptLanguage::Uzbek;
    if (code == "kaa" || code == "kaa_Latn" || code == "kaa_Cyrl")
        return ScriptLanguage::Karakalpak;
    return std::nullopt;
}

std::string translit_code(ScriptLanguage language, Script script) {
    std::string code = language == ScriptLanguage::Uzbek ? "uz" : "kaa";
    code += script == Script::Latin ? "_latin" : "_cyrillic";
    return code;
}

std::string_view script_language_name(ScriptLanguage language) {
    return language == ScriptLanguage::Uzbek ? "Uzbek" : "Karakalpak";
}

std::optional<ScriptLanguage> script_language_from_name(std::string_view name) {
    if (name == "Uzbek")
        return ScriptLanguage::Uzbek;
    if (name == "Karakalpak")
        return ScriptLanguage::Karakalpak;
    return std::nullopt;
}

// The target is the opposite script of the same language: Uzbek from Cyrillic gives
// {"uz_cyrillic", "uz_latin"}.
std::pair<std::string, std::string> Transliteration::codes() const {
    return {translit_code(language, from), translit_code(language, other_script(from))};
}

} // namespace core::translate

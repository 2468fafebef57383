/*
 * Turns recognition codes into an ordered list of script directions, builds their labels and
 * converts texts in a job. transliteration_choices merges two constant tables so that the result
 * holds each direction once. transliterate_texts takes one such direction and runs the whole batch
 * through a client set up for script conversion only.
 */
#include "app/widgets/script.hpp"

#include <algorithm>
#include <string_view>

#include "app/widgets/region.hpp"
#include "core/translate/translate_client.hpp"

namespace app::widgets::script {
namespace {

using core::translate::Script;
using core::translate::ScriptLanguage;

struct Suggestion {
    std::string_view code;
    Transliteration direction;
};

// The order here sets the order of the choices, whatever the order of the codes passed in. Codes
// are compared with case: kaa_latn would match nothing.
constexpr Suggestion suggestions[] = {
    {"kaa_cyrl", {ScriptLanguage::Karakalpak, Script::Cyrillic}},
    {"kaa_Latn", {ScriptLanguage::Karakalpak, Script::Latin}},
    {"uzb_cyrl", {ScriptLanguage::Uzbek, Script::Cyrillic}},
    {"uzb", {ScriptLanguage::Uzbek, Script::Latin}},
};

constexpr Transliteration defaults[] = {
    {ScriptLanguage::Uzbek, Script::Latin},
    {ScriptLanguage::Uzbek, Script::Cyrillic},
    {ScriptLanguage::Karakalpak, Script::Latin},
    {ScriptLanguage::Karakalpak, Script::Cyrillic},
};

} // namespace

std::vector<Transliteration> transliteration_choices(const std::vector<std::string>& codes) {
    std::vector<Transliteration> out;
    auto add = [&](const Transliteration& direction) {
        if (std::find(out.begin(), out.end(), direction) == out.end())
            out.push_back(direction);
    };
    for (const auto& suggestion : suggestions)
        if (std::find(codes.begin(), codes.end(), suggestion.code) != codes.end())
            add(suggestion.direction);
    // For kaa_Latn alone, Karakalpak Latin is already in, so the list is Karakalpak Latin, Uzbek
    // Latin, Uzbek Cyrillic, Karakalpak Cyrillic.
    for (const auto& direction : defaults)
        add(direction);
    return out;
}

std::string script_name(const i18n::I18n& i18n, Script script) {
    return std::string(i18n.t(script == Script::Latin ? "script.latin" : "script.cyrillic"));
}

std::string direction_label(const i18n::I18n& i18n, ScriptLanguage language, Script from) {
    const std::string name(i18n.t(language == ScriptLanguage::Uzbek ? "script.language_uz" : "script.language_kaa"));
    return name + ": " + script_name(i18n, from) + " " + glyph(0xE06C) + " " +
           script_name(i18n, core::translate::other_script(from));
}

// Arguments come by value so that the coroutine frame owns them while it is suspended; the
// caller's objects may be gone by then.
core::runtime::Task<core::Result<std::vector<std::string>>>
transliterate_texts(core::translate::TranslateSettings settings, core::JobContext ctx, std::vector<std::string> texts,
                    Transliteration direction) {
    const auto client = core::translate::TranslateClient::script_only(std::move(settings));
    auto [from, to] = direction.codes();
    co_return co_await client.translate_many(texts, std::move(from), std::move(to), ctx);
}

} // namespace app::widgets::script

// What a screen needs to offer a change of script for the two languages
// written in both Latin and Cyrillic: the directions to offer, their labels,
// and the job body converting a batch of texts without any engine.
#pragma once

#include <string>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"
#include "core/runtime/runtime.hpp"
#include "core/translate/script.hpp"
#include "core/translate/translate_settings.hpp"

namespace app::widgets::script {

using core::translate::Transliteration;

// Always all four: first those the recognition codes suggest (table order,
// exact codes), then Uzbek Latin, Uzbek Cyrillic, Karakalpak Latin, Karakalpak Cyrillic.
std::vector<Transliteration> transliteration_choices(const std::vector<std::string>& codes);
// "Uzbek: Latin → Cyrillic" with the arrow glyph, names from the catalog.
std::string direction_label(const i18n::I18n& i18n, core::translate::ScriptLanguage language,
                            core::translate::Script from);
std::string script_name(const i18n::I18n& i18n, core::translate::Script script);

// One output per text, in order, through the script tables only.
core::runtime::Task<core::Result<std::vector<std::string>>>
transliterate_texts(core::translate::TranslateSettings settings, core::JobContext ctx, std::vector<std::string> texts,
                    Transliteration direction);

} // namespace app::widgets::script

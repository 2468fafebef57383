// Checks a catalog against the English one: the same keys, the same
// placeholders, real translations in the right script. Each problem is one
// line naming its key, so a failing run says what to fix.
#pragma once

#include <string>
#include <vector>

#include "app/i18n/i18n.hpp"

namespace app::i18n::testing {

// Problems of the English catalog itself: missing sections, composed keys and
// unknown placeholder names.
std::vector<std::string> check_english(const Catalog& english);

// Problems of another locale's catalog measured against English.
std::vector<std::string> check_translation(Locale locale, const Catalog& catalog, const Catalog& english);

} // namespace app::i18n::testing

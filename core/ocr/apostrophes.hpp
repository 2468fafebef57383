// Uzbek's o‘ and g‘ reach us as U+2018, U+2019, U+02BB, U+02BC or ASCII "'"
// depending on keyboard and recogniser (Tesseract's model emits U+02BB where
// the page shows U+2018); compared words treat them as one.
#pragma once

#include <string>
#include <string_view>

namespace core::ocr {

// Every apostrophe variant replaced by ASCII "'".
std::string fold_apostrophes(std::string_view text);

} // namespace core::ocr

// Test-only: the settings the OCR tests start from.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/config/settings.hpp"
#include "tests/app/support/test_ctx.hpp"

namespace app::testing {

// The test defaults with these recognition languages, the best models at 300 dpi.
inline core::config::Settings ocr_settings(std::vector<std::string> languages) {
    auto settings = test_settings();
    settings.ocr.languages = std::move(languages);
    settings.ocr.variant = "best";
    settings.ocr.dpi = 300;
    return settings;
}

} // namespace app::testing

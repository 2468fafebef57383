// Test-only: a text as its sequence of words (letters of any script, "‘"
// included for Uzbek Latin), for comparing what different programs print of
// one document without their bullets, numbers, rules and spacing.
#pragma once

#include <unicode/uchar.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/text/utf8.hpp"

namespace test_support {

inline std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string word;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = core::text::utf8::next(text, i);
        if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) || c == U'\u2018') {
            word.append(text.substr(start, i - start));
        } else if (!word.empty()) {
            out.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        out.push_back(word);
    return out;
}

} // namespace test_support

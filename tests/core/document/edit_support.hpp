// Builders for flows in the editing tests.
#pragma once

#include <string>
#include <vector>

#include "core/document/edit.hpp"

namespace core::document::testing_support {

inline RunStyle bold_style() {
    RunStyle style;
    style.bold = true;
    return style;
}

inline RunStyle italic_style() {
    RunStyle style;
    style.italic = true;
    return style;
}

// Each text becomes one paragraph, in order, so an empty string still gives an empty paragraph.
inline std::vector<Paragraph> flow_of(std::initializer_list<const char*> texts) {
    std::vector<Paragraph> out;
    for (const char* text : texts)
        out.push_back(Paragraph::plain(text));
    return out;
}

// Shows where the runs are divided, which the paragraph's joined text would hide: "a", "b" and
// "ab" read alike once joined.
inline std::vector<std::string> run_texts_of(const Paragraph& paragraph) {
    std::vector<std::string> out;
    for (const auto& run : paragraph.runs)
        out.push_back(run.text);
    return out;
}

// One string for each paragraph, with run boundaries lost.
inline std::vector<std::string> texts_of(const std::vector<Paragraph>& paragraphs) {
    std::vector<std::string> out;
    for (const auto& p : paragraphs)
        out.push_back(p.text());
    return out;
}

using Texts = std::vector<std::string>;

} // namespace core::document::testing_support

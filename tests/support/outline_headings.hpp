// Test-only: headings numbered as list items, and the documents whose
// headings are no outline of their own, which writers keep as lists.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/model.hpp"

namespace test_support {

// A heading of `level`, numbered at `list_level` (its own level by default) with `label`.
inline core::document::Paragraph numbered_heading(std::string_view text, std::uint8_t level, std::optional<std::string> label,
                                                  std::optional<std::uint8_t> list_level = std::nullopt) {
    using namespace core::document;
    Paragraph paragraph = Paragraph::plain(text);
    paragraph.format.role = Role::heading(level);
    if (label)
        paragraph.format.list = ListItem{.kind = ListKind::Numbered,
                                         .level = list_level.value_or(static_cast<std::uint8_t>(level - 1)),
                                         .number_style = NumberStyle::Decimal, .label = *label};
    return paragraph;
}

struct NotAnOutline {
    const char* name;
    std::vector<core::document::Block> blocks;
};

inline std::vector<NotAnOutline> not_an_outline() {
    using namespace core::document;
    Paragraph item = Paragraph::plain("item");
    item.format.list = ListItem{.kind = ListKind::Numbered, .level = 0};
    return {
        {"unnumbered heading", {numbered_heading("One", 1, "%1"), numbered_heading("Two", 1, std::nullopt)}},
        {"item beside a heading", {numbered_heading("One", 1, "%1"), item}},
        {"heading off its list level", {numbered_heading("One", 2, "%1", 0), numbered_heading("Two", 2, "%1", 0)}},
        // The model shows 1 and 1: an outline would count 1 and 2.
        {"count the outline would not give", {numbered_heading("One", 1, "%1"), Paragraph::plain("text"), numbered_heading("Two", 1, "%1")}},
    };
}

} // namespace test_support

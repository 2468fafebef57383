// The HTML5 named character references, sorted by name (without the ";").
#pragma once

#include <cstddef>
#include <string_view>

namespace core::text {

struct NamedReference {
    std::string_view name;
    std::string_view text;  // UTF-8; a few names stand for two characters
};

extern const NamedReference named_references[];
extern const std::size_t named_reference_count;

} // namespace core::text

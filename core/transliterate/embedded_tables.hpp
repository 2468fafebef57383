// The conversion tables linked into the program, in the order they are loaded.
#pragma once

#include <span>
#include <string_view>

namespace core::transliterate {

struct EmbeddedTable {
    const char* from;
    const char* to;
    const char* begin; // JSON text, not NUL-terminated
    const char* end;
    std::string_view json() const { return {begin, static_cast<std::size_t>(end - begin)}; }
};

std::span<const EmbeddedTable> embedded_tables();

} // namespace core::transliterate

#include "core/document/links.hpp"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/text/ascii.hpp"

namespace core::document {

bool link_allowed(std::string_view target) {
    // As a browser reads it: leading controls and spaces go, tabs and line
    // breaks inside vanish ("java\tscript:" is a script link).
    std::string cleaned;
    for (char c : target) {
        if (c == '\t' || c == '\n' || c == '\r')
            continue;
        if (cleaned.empty() && static_cast<unsigned char>(c) <= 0x20)
            continue;
        cleaned += c;
    }
    std::size_t i = 0;
    auto is_alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (cleaned.empty() || !is_alpha(cleaned[0]))
        return true;  // relative, "#fragment", "/path", "//host"
    while (i < cleaned.size() &&
           (is_alpha(cleaned[i]) || (cleaned[i] >= '0' && cleaned[i] <= '9') || cleaned[i] == '+' || cleaned[i] == '-' ||
            cleaned[i] == '.'))
        ++i;
    if (i == cleaned.size() || cleaned[i] != ':')
        return true;  // no scheme: a relative path such as "docs/a.md"
    const std::string scheme = text::ascii_lower(std::string_view(cleaned).substr(0, i));
    // What runs script, shows bytes the link itself holds, reads a file or
    // package of this machine, or starts a program of the system.
    static constexpr std::string_view refused[] = {"javascript", "vbscript", "livescript", "data",   "file",
                                                   "blob",       "filesystem", "jar",      "view-source", "about",
                                                   "chrome",     "resource",  "res",        "mhtml",  "ms-its",
                                                   "mk",         "its",       "shell",      "search", "search-ms"};
    if (scheme.starts_with("ms-"))
        return false;
    return std::ranges::find(refused, scheme) == std::end(refused);
}

} // namespace core::document

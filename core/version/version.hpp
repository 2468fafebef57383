// Release versions ("1.4.0", "v2.0.0-beta.2+build") parsed and ordered the
// way release manifests compare them.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core {

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    // Numeric or alphanumeric identifiers after "-"; empty for a release.
    std::vector<std::variant<std::uint64_t, std::string>> pre;

    // Trims white space, drops one leading "v" and any "+build"; none for anything else.
    static std::optional<Version> parse(std::string_view text);
    // Numbers first; a release orders above its pre-releases.
    friend std::strong_ordering operator<=>(const Version& a, const Version& b);
    friend bool operator==(const Version& a, const Version& b) { return (a <=> b) == 0; }
};

} // namespace core

/*
 * Turns single values into TOML literals and joins finished literals into an array. The functions
 * share no state, and toml_array does no quoting, so its items must already have been through one
 * of the others.
 */
#include "core/config/toml_writer.hpp"

#include <limits>

#include <fmt/format.h>

#include "core/config/read_error.hpp"

namespace core::config {

std::string toml_string(std::string_view text) {
    std::string out = "\"";
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass the test for
    // control characters; they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += fmt::format("\\u{:04X}", c);
            else
                out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string toml_integer(std::int64_t value) { return fmt::format("{}", value); }

std::string toml_integer(std::uint64_t value) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return fmt::format("{}", value > largest ? largest : value);
}

std::string toml_float(float value) { return shortest_decimal(value); }

std::string toml_array(const std::vector<std::string>& items) {
    if (items.empty())
        return "[]";
    if (items.size() == 1)
        return "[" + items.front() + "]";
    std::string out = "[\n";
    for (const auto& item : items)
        out += "    " + item + ",\n";
    return out + "]";
}

} // namespace core::config

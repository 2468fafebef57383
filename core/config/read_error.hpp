// Why a settings record could not be read from a TOML value: the message, the
// keys from the top down to the failing one, and where it stands in the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/toml_value.hpp"

namespace core::config {

struct ReadError {
    std::string message;
    std::vector<std::string> key_path; // outermost first
    std::optional<Span> span;          // into the user's document, when known

    // The message and a line feed, then "in `a.b`" and a line feed when the path is not empty.
    std::string text() const;
    // Where the span lies in `document`, shown as the syntax errors are but
    // headed "invalid value", then text().
    std::string display(std::string_view document) const;

    friend bool operator==(const ReadError&, const ReadError&) = default;
};

// How a found value is named in "invalid type" and "invalid value" messages.
std::string describe(const Value& value);

ReadError invalid_type(const Value& found, std::string_view expected);
ReadError invalid_value(const Value& found, std::string_view expected);
ReadError invalid_length(std::size_t length, std::string_view expected);
ReadError missing_field(std::string_view key);

// Shortest decimal that reads back to the value, always with a decimal point;
// nan, inf and -inf (capitalised NaN in messages) have no decimal form.
std::string shortest_decimal(double value);
std::string shortest_decimal(float value);

} // namespace core::config

// Spreadsheet number-format codes turned into the text a grid cell shows, the
// General and formula number-to-text forms, decimal rounding and today's
// serial date. Nothing fails: a code it cannot render falls back to General.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace core::workbook::numfmt {

enum class Unit : std::uint8_t { Year, Month, Day, Hour, Minute, Second };

// One token of a format section.
struct Piece {
    // Literal text: a quoted string, an escaped character, an underscore's space.
    struct Text {
        std::string text;
        friend bool operator==(const Text&, const Text&) = default;
    };
    // One character of the code as it stands.
    struct Char {
        char32_t c;
        friend bool operator==(const Char&, const Char&) = default;
    };
    // An elapsed-time marker "[h]", "[mm]", "[ss]": whole units of the value.
    struct Elapsed {
        Unit unit; // Hour, Minute or Second
        unsigned count;
        friend bool operator==(const Elapsed&, const Elapsed&) = default;
    };
    std::variant<Text, Char, Elapsed> value;
    friend bool operator==(const Piece&, const Piece&) = default;
};

// Where serial day 0 lies: 1899-12-31 (with the day 1900-02-29 the calendar
// lacks as serial 60), or 1904-01-01 in workbooks flagged date1904.
enum class Dates : std::uint8_t { From1900, From1904 };
// Days from serial 0 of the 1900 system to serial 0 of the 1904 system.
inline constexpr double days_1900_to_1904 = 1462;

// `code` absent renders as General. Codes are parsed once and cached.
std::string format(double value, std::optional<std::string_view> code, Dates dates = Dates::From1900);
std::string general(double value);
// The number-to-text form of formulas: fifteen significant digits.
std::string text_of(double value);
std::string scientific(double value, unsigned decimals, bool keep_zeros);
// Halves away from zero after cleaning binary noise to fifteen digits.
// Gives x itself when n > 308 or the scaled value is not finite, and 0 with
// x's sign when n < -308.
double round_half_away(double x, std::int32_t n);
std::string trim_fraction(std::string_view decimal);
std::string pad(std::uint64_t number, unsigned width);
// Whole days since 1899-12-30 of the local date now.
double today_serial();
// The clock today_serial reads: local date and time as seconds since
// 1970-01-01 00:00, zone applied. Tests replace it; an empty function
// restores the system clock.
void set_clock(std::function<std::int64_t()> local_seconds);
std::optional<std::string_view> builtin(std::uint32_t id);
std::vector<Piece> pieces(std::string_view section);

} // namespace core::workbook::numfmt

namespace core::workbook::style {
// A numeric attribute of a styles element: trimmed, an optional "+", decimal.
std::optional<std::uint64_t> number(std::string_view text);
} // namespace core::workbook::style

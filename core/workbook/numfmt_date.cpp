/*
 * Renders a serial number as date and time text following one section of a number format. The
 * section's pieces become tokens, each either a date or time unit with its letter count or literal
 * text, and mark_minutes then settles which m runs are minutes. render_date tokenizes twice: first
 * to learn how finely to round, then with the rounded time to choose between the AM and PM texts.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "core/workbook/numfmt_section.hpp"
#include "core/workbook/unicode.hpp"

namespace core::workbook::numfmt {
namespace {

constexpr std::string_view month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                            "July",    "August",   "September", "October", "November", "December"};
// Starts at Sunday to match the numbering of weekday_of.
constexpr std::string_view weekday_names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Plain numbers, so it can also carry 1900-02-29, which a real calendar date could not.
struct Date {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Proleptic Gregorian date of a day count from 1970-01-01.
Date civil_from_days(std::int64_t days) {
    const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(days))};
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
}

// Serial 60 is the 1900-02-29 the calendar lacks; serial 0 is 1899-12-31.
// The 1904 system counts plain days from 1904-01-01.
Date date_of_serial(std::int64_t days, Dates dates) {
    if (dates == Dates::From1904)
        return civil_from_days(-24107 + days); // 1904-01-01 counted from 1970-01-01
    if (days == 60)
        return {1900, 2, 29};
    constexpr std::int64_t day_zero = -25568; // 1899-12-31 counted from 1970-01-01
    // Serials after 60 step back one day to make up for the false leap day: serial 1 is 1900-01-01
    // and serial 61 is 1900-03-01.
    return civil_from_days(day_zero + (days > 60 ? days - 1 : days));
}

// 0 for Sunday. The 1900 system counts its missing leap day, so its serial 1
// is a Sunday; 1904-01-01 was a Friday.
std::int64_t weekday_of(std::int64_t days, Dates dates) {
    // The remainder of a negative number is negative or zero, so 7 is added and the remainder
    // taken again. Serial 1 gives -25564 % 7 = 0, Sunday; day 0 of the 1904 system gives 5,
    // Friday.
    return dates == Dates::From1904 ? (days + 5) % 7 : ((days - 25565) % 7 + 7) % 7;
}

// Without a unit the token is text to copy; with one, count is the number of letters in its run
// and selects the form shown.
struct Token {
    std::optional<Unit> unit;
    unsigned count = 0;
    bool elapsed = false;
    std::string text;
    // Digits of a fraction of a second: the zeros of "ss.00".
    unsigned fraction = 0;
};

bool is_zero(const Piece& piece) {
    const auto* c = std::get_if<Piece::Char>(&piece.value);
    return c && c->c == '0';
}

// Looks back past literal tokens to the nearest unit, elapsed ones included, so that ".00" is read
// as a fraction only when seconds came last.
bool after_seconds(const std::vector<Token>& tokens) {
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it)
        if (it->unit)
            return it->unit == Unit::Second;
    return false;
}

// Setting bit 0x20 folds ASCII letters to lower case; anything from 0x80 up matches no unit.
std::optional<Unit> unit_of(char32_t c) {
    switch (c < 0x80 ? char(c | 0x20) : 0) {
    case 'y': return Unit::Year;
    case 'm': return Unit::Month;
    case 'd': return Unit::Day;
    case 'h': return Unit::Hour;
    case 's': return Unit::Second;
    default: return std::nullopt;
    }
}

// Reads just far enough to recognize AM/PM. Quoted text or an elapsed marker ends the run, so a
// marker cannot match across it.
std::string upper_run(const std::vector<Piece>& pieces, std::size_t from) {
    std::string run;
    for (std::size_t i = from; i < pieces.size() && run.size() < 5; ++i) {
        const auto* c = std::get_if<Piece::Char>(&pieces[i].value);
        if (!c)
            break;
        unicode::append(run, c->c);
    }
    return unicode::upper(run);
}

// before_noon affects only the text of the AM/PM and A/P markers; units, counts and fractions come
// out the same either way.
std::vector<Token> tokens_of(const std::vector<Piece>& pieces, bool before_noon) {
    std::vector<Token> tokens;
    for (std::size_t i = 0; i < pieces.size();) {
        const Piece& piece = pieces[i];
        if (const auto* elapsed = std::get_if<Piece::Elapsed>(&piece.value)) {
            tokens.push_back({elapsed->unit, elapsed->count, true, {}});
            ++i;
            continue;
        }
        const auto* c = std::get_if<Piece::Char>(&piece.value);
        if (!c) {
            tokens.push_back({std::nullopt, 0, false, std::get<Piece::Text>(piece.value).text});
            ++i;
            continue;
        }
        const std::string run = upper_run(pieces, i);
        // The marker is consumed whole, which keeps its M from being read as a month.
        if (run.starts_with("AM/PM")) {
            tokens.push_back({std::nullopt, 0, false, before_noon ? "AM" : "PM"});
            i += 5;
        } else if (run.starts_with("A/P")) {
            tokens.push_back({std::nullopt, 0, false, before_noon ? "A" : "P"});
            i += 3;
        } else if (auto unit = unit_of(c->c)) {
            unsigned count = 0;
            while (i < pieces.size()) {
                const auto* next = std::get_if<Piece::Char>(&pieces[i].value);
                // Upper and lower case belong to the same run, so "Mm" counts as two.
                if (!next || next->c >= 0x80 || (next->c | 0x20) != (c->c | 0x20))
                    break;
                ++count;
                ++i;
            }
            tokens.push_back({unit, count, false, {}});
        } else if (c->c == '.' && i + 1 < pieces.size() && is_zero(pieces[i + 1]) && after_seconds(tokens)) {
            unsigned zeros = 0;
            // All the zeros are consumed, but at most three digits are shown: "ss.0000" prints
            // milliseconds.
            for (++i; i < pieces.size() && is_zero(pieces[i]); ++i)
                ++zeros;
            tokens.push_back({std::nullopt, 0, false, ".", std::min(zeros, 3U)});
        } else {
            std::string text;
            unicode::append(text, c->c);
            tokens.push_back({std::nullopt, 0, false, std::move(text)});
            ++i;
        }
    }
    return tokens;
}

// A month run of one or two letters next to hours or seconds means minutes.
void mark_minutes(std::vector<Token>& tokens) {
    // Holds only the positions of unit tokens, so separators such as ":" do not hide a neighbour.
    std::vector<std::size_t> units;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].unit)
            units.push_back(i);
    for (std::size_t k = 0; k < units.size(); ++k) {
        Token& token = tokens[units[k]];
        // Runs of three or more letters are month names and are never minutes.
        if (token.unit != Unit::Month || token.count > 2 || token.elapsed)
            continue;
        // In "m/d/yyyy h:mm" the first run stays a month, as its neighbour is a day, while the
        // second follows an hour and becomes minutes. In "mm:ss" the seconds after it decide.
        const bool after_hour = k > 0 && tokens[units[k - 1]].unit == Unit::Hour;
        const bool before_second = k + 1 < units.size() && tokens[units[k + 1]].unit == Unit::Second;
        if (after_hour || before_second)
            token.unit = Unit::Minute;
    }
}

} // namespace

// value is what gets rendered; original is used only for the General form returned when value is
// negative or above 2147483647.
std::string render_date(const Section& section, double value, double original, Dates dates) {
    if (value < 0 || value > 2147483647)
        return general(original);
    // Only the fraction lengths are read from this pass, so the before_noon argument does not
    // matter yet.
    std::vector<Token> tokens = tokens_of(section.pieces, true);
    unsigned decimals = 0;
    for (const Token& token : tokens)
        decimals = std::max(decimals, token.fraction);
    // The time is rounded once, to the finest unit the code shows.
    const std::int64_t scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    // Rounding before the split lets a carry reach every field. With whole seconds, 1.999999 is
    // 172799.9 seconds, rounds to 172800 and shows midnight of day 2, not 23:59:60 of day 1.
    const auto ticks = static_cast<std::int64_t>(std::round(value * 86400 * double(scale)));
    const std::int64_t seconds = ticks / scale;
    // Padded with leading zeros to the finest precision: 5 hundredths become "05".
    const std::string fraction = fmt::format("{:0{}}", ticks % scale, decimals);
    const std::int64_t days = seconds / 86400;
    const std::int64_t time = seconds % 86400;
    const Date date = date_of_serial(days, dates);
    const std::int64_t weekday = weekday_of(days, dates);
    const std::int64_t hour = time / 3600;
    const std::int64_t minute = time % 3600 / 60;
    const std::int64_t second = time % 60;

    // The noon test uses the rounded time, so a value that rounds up to 12:00:00 shows PM.
    tokens = tokens_of(section.pieces, time < 43200);
    mark_minutes(tokens);
    std::string out;
    for (const Token& token : tokens) {
        if (!token.unit) {
            out += token.text;
            // A token with fewer digits than the finest one shows the leading digits, cut and not
            // rounded again.
            if (token.fraction > 0)
                out += fraction.substr(0, token.fraction);
            continue;
        }
        const unsigned n = token.count;
        const auto two = [&](std::int64_t x) { return n >= 2 ? fmt::format("{:02}", x) : fmt::format("{}", x); };
        if (token.elapsed) {
            // Counts from serial 0 without wrapping at a day, so 1.5 under [h] shows 36.
            const std::int64_t whole = token.unit == Unit::Hour ? seconds / 3600
                                       : token.unit == Unit::Minute ? seconds / 60
                                                                    : seconds;
            out += two(whole);
            continue;
        }
        switch (*token.unit) {
        // One or two letters give the last two digits of the year, three or more the full year.
        case Unit::Year: out += n <= 2 ? fmt::format("{:02}", date.year % 100) : fmt::format("{:04}", date.year); break;
        // Up to two letters give the number, three the short name, four the full name, and five or
        // more just the first letter.
        case Unit::Month:
            if (n <= 2)
                out += two(date.month);
            else if (n == 3)
                out += month_names[date.month - 1].substr(0, 3);
            else if (n == 4)
                out += month_names[date.month - 1];
            else
                out += month_names[date.month - 1].substr(0, 1);
            break;
        case Unit::Day:
            // Three letters give the short weekday name, four or more the full one.
            if (n <= 2)
                out += two(date.day);
            else
                out += n == 3 ? weekday_names[weekday].substr(0, 3) : weekday_names[weekday];
            break;
        case Unit::Hour: {
            std::int64_t shown = hour;
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            if (section.twelve_hour)
                shown = hour % 12 == 0 ? 12 : hour % 12;
            out += two(shown);
            break;
        }
        case Unit::Minute: out += two(minute); break;
        case Unit::Second: out += two(second); break;
        }
    }
    return out;
}

} // namespace core::workbook::numfmt

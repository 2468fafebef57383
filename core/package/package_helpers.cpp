/*
 * Provides media types, timestamps and paragraph markers for package readers and writers.
 * Extension handling lower-cases ASCII letters only, so it does not depend on the locale.
 * Timestamps are computed with integer arithmetic alone, without the system's time zone. Markers
 * are taken apart around a separator element and written back in the same shape, with the element
 * copied each way.
 */
#include "core/package/package_helpers.hpp"

#include <fmt/format.h>

namespace core::document::package {
namespace {

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (the inverse of
// days-from-civil: eras of 146097 days, years starting in March).
Civil civil_from_days(std::int64_t days) {
    // Moves day 0 to 1 March of year 0, so a leap day falls at the end of a year. Day 0 becomes
    // 719468: era 4, day 135080 of the era, year 369 of it, day 306 of that year, which comes out
    // as 1970-01-01.
    days += 719468;
    // Division truncates toward zero, so the shifted count must not be negative; iso_timestamp
    // passes in counts from 0 up.
    std::int64_t era = days / 146097;
    auto day_of_era = static_cast<std::uint64_t>(days - era * 146097);
    auto year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    auto day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    // From March on, each five months have 153 days (31, 30, 31, 30, 31), which lets integer
    // division find the month without a table.
    auto month_from_march = (5 * day_of_year + 2) / 153;
    auto day = static_cast<unsigned>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    // Counted from March, 0 to 9 are March to December, while 10 and 11 are January and February
    // of the next calendar year, hence the added 1 below.
    auto month = static_cast<unsigned>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    std::int64_t year = static_cast<std::int64_t>(year_of_era) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day};
}

} // namespace

std::string_view media_type(std::string_view extension) {
    static constexpr std::pair<std::string_view, std::string_view> table[] = {
        {"png", "image/png"},      {"jpg", "image/jpeg"},     {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},      {"bmp", "image/bmp"},      {"tif", "image/tiff"},
        {"tiff", "image/tiff"},    {"svg", "image/svg+xml"},  {"emf", "image/x-emf"},
        {"wmf", "image/x-wmf"},    {"webp", "image/webp"},
    };
    // The table is in lower case, so the key has to be too. The returned view refers to a literal
    // and outlives the call.
    auto key = ascii_lower(extension);
    for (auto [ext, type] : table) {
        if (ext == key)
            return type;
    }
    return "application/octet-stream";
}

std::string extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string{} : ascii_lower(name.substr(dot + 1));
}

bool is_zip(std::string_view bytes) { return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] == 'K'; }

std::string iso_timestamp(std::uint64_t seconds) {
    // 90061 seconds are 1 day and 3661 seconds, giving "1970-01-02T01:01:01".
    auto days = static_cast<std::int64_t>(seconds / 86400);
    auto of_day = seconds % 86400;
    auto date = civil_from_days(days);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", date.year, date.month, date.day, of_day / 3600,
                       of_day / 60 % 60, of_day % 60);
}

void Markers::push(xml::Element element, bool at_end) {
    (at_end ? end : start).push_back(std::move(element));
}

// Without a separator everything goes to start. Later separators are dropped as well and do not
// switch back.
Markers Markers::split(std::span<const xml::Element* const> elements, std::string_view separator) {
    Markers markers;
    bool after = false;
    for (const auto* element : elements) {
        if (element->name == separator) {
            after = true;
            continue;
        }
        (after ? markers.end : markers.start).push_back(*element);
    }
    return markers;
}

// Collects pointers so that the elements are copied just once, in the other overload.
Markers Markers::split(std::span<const xml::Element> elements, std::string_view separator) {
    std::vector<const xml::Element*> pointers;
    for (const auto& element : elements)
        pointers.push_back(&element);
    return split(std::span<const xml::Element* const>(pointers), separator);
}

void Markers::write_into(xml::Element& parent, std::string_view separator) const {
    for (const auto& element : start)
        parent.children.emplace_back(element);
    // Leaving out the separator loses nothing, since split() puts everything into start when it
    // finds none. The round trip holds as long as no marker itself bears the separator's name.
    if (end.empty())
        return;
    parent.children.emplace_back(xml::Element(std::string(separator)));
    for (const auto& element : end)
        parent.children.emplace_back(element);
}

} // namespace core::document::package

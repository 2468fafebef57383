// Small helpers the package-based format readers and writers share: media
// types of image extensions, revision timestamps, the zip sniff, and the
// marker elements (bookmarks, comment ranges) around a paragraph's content.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/package/xml_element.hpp"

namespace core::document::package {

// Media type of a file extension (any case); "application/octet-stream" when unknown.
std::string_view media_type(std::string_view extension);
// Lower-case text after the last '.' of the whole name (a '.' in a folder
// counts too); empty without one.
std::string extension_of(std::string_view name);
// At least two bytes and they are "PK".
bool is_zip(std::string_view bytes);
// "YYYY-MM-DDTHH:MM:SS" (UTC, no zone suffix) of seconds since 1970.
std::string iso_timestamp(std::uint64_t seconds);

// Markers of one paragraph: those that open before its content and those that
// close after it.
struct Markers {
    std::vector<xml::Element> start;
    std::vector<xml::Element> end;

    void push(xml::Element element, bool at_end);
    // Elements before the first one named exactly `separator` go to start, the
    // ones after it to end; elements with that name are dropped.
    static Markers split(std::span<const xml::Element> elements, std::string_view separator);
    static Markers split(std::span<const xml::Element* const> elements, std::string_view separator);
    // Appends start, then (only when end is not empty) an empty `separator`
    // element and end: the shape split takes apart.
    void write_into(xml::Element& parent, std::string_view separator) const;

    friend bool operator==(const Markers&, const Markers&) = default;
};

} // namespace core::document::package

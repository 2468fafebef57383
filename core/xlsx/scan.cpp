/*
 * Turns workbook XML into a flat run of tag events and reads names, attributes and numbers out of
 * single tags, without building a tree. Both walks hand events to a callback, and the callback can
 * pass an event's tag on to the attribute helpers. Those scan the tag's raw text, and normalized()
 * decodes the values they return. The numeric parsers take such decoded text and answer none for
 * what they cannot read in full. No state is kept between calls, and the string views returned
 * point into the caller's text, which must outlive them.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "core/package/xml_events.hpp"
#include "core/text/utf8.hpp"
#include "core/xlsx/attributes.hpp"
#include "core/xlsx/plain_xml.hpp"

namespace core::workbook::scan {
namespace utf8 = core::text::utf8;

namespace {

CoreError malformed(std::string_view reason) { return CoreError::convert(fmt::format("malformed workbook xml: {}", reason)); }

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The declared encoding of the XML declaration, when there is one.
std::optional<std::string> declared_encoding(std::string_view xml) {
    // The UTF-8 byte order mark is dropped first, since the declaration is looked for at the very
    // start of the text.
    if (xml.starts_with("\xEF\xBB\xBF"))
        xml.remove_prefix(3);
    if (!xml.starts_with("<?xml"))
        return std::nullopt;
    std::size_t end = xml.find("?>");
    // The 5 skips "<?xml". When "?>" is absent, the rest of the text is searched as the
    // declaration.
    std::string_view declaration = xml.substr(5, end == std::string_view::npos ? xml.size() : end - 5);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos)
        return std::nullopt;
    // The value closes at the same kind of quote that opened it.
    std::size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string name(declaration.substr(quote + 1, close - quote - 1));
    // Lowercased so that the caller's "utf-16" prefix test also matches "UTF-16" and "UTF-16LE".
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

} // namespace

Result<void> walk(std::string_view xml, const std::function<void(const Event&)>& handler) {
    return walk_scanned(xml, [&](const ScanEvent& e) { handler(e); });
}

// Rejects UTF-16 up front, by byte order mark or by declaration, then maps the reader's events to
// Event. The handler returns nothing, so it cannot stop the walk.
Result<void> walk_general(std::string_view xml, const std::function<void(const Event&)>& handler) {
    if (xml.starts_with("\xFE\xFF") || xml.starts_with("\xFF\xFE"))
        return std::unexpected(malformed("UTF-16 parts are not read"));
    if (auto encoding = declared_encoding(xml); encoding && encoding->starts_with("utf-16"))
        return std::unexpected(malformed(fmt::format("the part declares {}", *encoding)));
    namespace xml_events = core::document::xml;
    xml_events::EventOptions options;
    // Prefixes are not resolved to namespaces here: a start event's tag keeps its prefix as
    // written, and an end event's name has it cut off.
    options.namespaces = false;
    options.value_ranges = false;
    options.error_prefix = "malformed workbook xml: ";
    std::size_t depth = 0;
    return xml_events::read_events(
        xml,
        [&](const xml_events::Event& e) -> Result<void> {
            using Kind = xml_events::Event::Kind;
            // Only tags reach the handler; other events are passed over and leave the depth alone.
            if (e.kind != Kind::Start && e.kind != Kind::Empty && e.kind != Kind::End)
                return {};
            Event event;
            event.start = e.range.begin;
            event.after = e.range.end;
            if (e.kind == Kind::End) {
                // Lowered before the event is reported, so an end carries the depth of its start:
                // in <a><b/></a>, a opens at 0, b is at 1 and a closes at 0. The test keeps the
                // unsigned count from wrapping below zero.
                if (depth > 0)
                    --depth;
                event.end = true;
                event.depth = depth;
                event.tag = local_name(e.name.qualified);
                handler(event);
                return {};
            }
            event.empty = e.kind == Kind::Empty;
            event.depth = depth;
            // A start or empty event's tag is the whole source slice with its attributes, while an
            // end event's tag is just the local name.
            event.tag = xml.substr(event.start, event.after - event.start);
            handler(event);
            if (!event.empty)
                ++depth;
            return {};
        },
        options);
}

std::string_view local_name(std::string_view name) {
    std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The name as written, prefix included: "<x:c r=..." gives "x:c". A closing tag such as "</c>"
// gives an empty name, because the scan stops at the slash.
std::string_view tag_qname(std::string_view tag) {
    std::size_t i = 0;
    while (i < tag.size() && (tag[i] == '<'))
        ++i;
    std::size_t start = i;
    while (i < tag.size() && !is_xml_space(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    return tag.substr(start, i - start);
}

// Gives an attribute's value with references decoded and raw tabs and line breaks turned into
// spaces, or none for invalid UTF-8 or a bad reference.
std::optional<std::string> normalized(std::string_view raw) {
    // Printable ASCII without references, as most values are, stays as written.
    if (std::ranges::all_of(raw, [](char c) { return c >= 0x20 && c < 0x7F && c != '&'; }))
        return std::string(raw);
    if (!utf8::is_valid(raw))
        return std::nullopt;
    std::string value;
    value.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '&') {
            std::size_t semi = raw.find(';', i + 1);
            if (semi == std::string_view::npos)
                return std::nullopt;
            std::string_view reference = raw.substr(i, semi - i + 1);
            std::string decoded = xmltext::unescaped(reference);
            // A reference that comes back unchanged was not decoded, so the whole value is
            // refused. A decoded one is appended as it is, past the whitespace replacement below.
            if (decoded == reference)
                return std::nullopt;
            value += decoded;
            i = semi;
        } else if (c == '\t' || c == '\n' || c == '\r') {
            value += ' ';
        } else {
            value += c;
        }
    }
    return value;
}

// The first attribute of that name decides: if its value does not read, the result is none even
// when a later duplicate would.
std::optional<std::string> attr(std::string_view tag, std::string_view name) {
    std::optional<std::string> found;
    bool done = false;
    attributes::for_each(attributes::of_tag(tag), [&](std::string_view attribute, std::string_view raw) {
        if (done || attribute != name)
            return;
        if (auto value = normalized(raw)) {
            found = std::move(value);
        }
        done = true;
    });
    return found;
}

void attrs(std::string_view tag, std::span<const std::string_view> names, std::span<std::optional<std::string>> found) {
    // Each name's first attribute counts, as attr() finds it.
    std::uint64_t seen = 0;
    attributes::for_each(attributes::of_tag(tag), [&](std::string_view attribute, std::string_view raw) {
        // One bit of `seen` stands for each name, hence the limit of 64; names past it are not
        // looked up. Slots whose attribute is absent keep what the caller put there.
        for (std::size_t i = 0; i < names.size() && i < found.size() && i < 64; ++i)
            if (!(seen >> i & 1) && attribute == names[i]) {
                seen |= std::uint64_t(1) << i;
                found[i] = normalized(raw);
                return;
            }
    });
}

// Finds an "id" attribute under any prefix but xmlns, so r:id="x" gives ("r", "x"). Unlike attr(),
// one whose value does not read is passed over and the search goes on.
std::optional<std::pair<std::string, std::string>> prefixed_attr(std::string_view tag) {
    std::optional<std::pair<std::string, std::string>> found;
    attributes::for_each(attributes::of_tag(tag), [&](std::string_view attribute, std::string_view raw) {
        if (found)
            return;
        std::size_t colon = attribute.find(':');
        if (colon == std::string_view::npos || colon == 0 || attribute.substr(colon + 1) != "id" ||
            attribute.substr(0, colon) == "xmlns")
            return;
        if (auto value = normalized(raw))
            found.emplace(std::string(attribute.substr(0, colon)), std::move(*value));
    });
    return found;
}

std::string_view prefix_of(std::string_view tag) {
    std::string_view name = tag_qname(tag);
    std::size_t colon = name.find(':');
    // The colon is kept, so the result can be put straight before a local name: "x:" or nothing.
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

std::optional<std::uint32_t> number(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    // Up to nine digits alone, as writers give them, cannot overflow.
    if (!text->empty() && text->size() <= 9 &&
        std::ranges::all_of(*text, [](char c) { return c >= '0' && c <= '9'; })) {
        // The largest such value, 999999999, is below the 32-bit limit of 4294967295.
        std::uint32_t result = 0;
        for (char c : *text)
            result = result * 10 + std::uint32_t(c - '0');
        return result;
    }
    std::string_view value = utf8::trim_white_space(*text);
    // from_chars accepts no leading plus, so one is taken off here.
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty())
        return std::nullopt;
    std::uint32_t result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    // The whole text must be consumed: "12.5" stops at the point and gives none, as does a value
    // past 32 bits.
    if (error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return result;
}

std::optional<float> real(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::string_view value = utf8::trim_white_space(*text);
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty() || value.starts_with('+'))
        return std::nullopt;
    float result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
    if (end != value.data() + value.size())
        return std::nullopt;
    // Text that is well formed but outside float's range, such as 1e39, ends here.
    if (error != std::errc())
        return std::nullopt;
    return result;
}

} // namespace core::workbook::scan

// The walk of workbook parts, for readers that take their events without a
// std::function in between: the plain form most writers produce read in one
// pass, the general XML reader for the rest. Internal.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/xlsx/attributes.hpp"
#include "core/xlsx/xlsx.hpp"

namespace core::workbook::scan {

// One attribute of a start tag as written.
struct RawAttribute {
    std::string_view name;
    std::string_view raw;
    // Printable ASCII without references: the value is the raw text.
    bool simple = false;
};

// An event with what the walk saw of the tag on its way.
struct ScanEvent : Event {
    // The element's local name, of start and end tags alike.
    std::string_view local;
    // A start tag's attributes in order.
    std::span<const RawAttribute> attributes;
};

// XML attribute-value normalisation for CDATA attributes; none when the raw
// value does not read.
std::optional<std::string> normalized(std::string_view raw);

// The value attr() gives of `a`: a view of the raw text, or of `store`.
inline std::optional<std::string_view> value_of(const RawAttribute& a, std::string& store) {
    if (a.simple)
        return a.raw;
    auto value = normalized(a.raw);
    if (!value)
        return std::nullopt;
    store = std::move(*value);
    return std::string_view(store);
}

namespace plain {

inline bool equals_folded(std::string_view text, std::string_view ascii) {
    return std::ranges::equal(text, ascii, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
    });
}

// What each byte can be in the plain form, looked up once per byte.
enum ByteClass : std::uint8_t { NameStart = 1, NameChar = 2, Plain = 4, Simple = 8 };

inline constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Characters of text and attribute values that need no second look.
        const bool plain = ((c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r') && c != '<' && c != '&' &&
                           c != '>' && c != '"' && c != '\'';
        // Of those, the ones an attribute value keeps as written.
        const bool simple = plain && c >= 0x20 && c < 0x7F;
        classes[std::size_t(c)] = std::uint8_t((start ? NameStart : 0) | (name ? NameChar : 0) | (plain ? Plain : 0) |
                                               (simple ? Simple : 0));
    }
    return classes;
}();

inline bool is_name_start(unsigned char c) { return byte_classes[c] & NameStart; }
inline bool is_name_char(unsigned char c) { return byte_classes[c] & NameChar; }
inline bool is_plain(unsigned char c) { return byte_classes[c] & Plain; }

// Names are short: a plain loop beats a call to memchr or memcmp.
inline std::string_view local_part(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':')
            return name.substr(i + 1);
    return name;
}

inline bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The parts nearly every writer produces, read without the general XML reader:
// ASCII names, no comments, instructions, CDATA sections or document types,
// only predefined and character references, and a declaration, if any, of
// version 1.0 in UTF-8. Each tag is checked before its event is given, so
// the events given before the reader stops are those the general reader
// gives first.
class PlainXml {
public:
    explicit PlainXml(std::string_view xml) : m_xml(xml) {}

    // False when the part is not of that form or not well-formed.
    template <typename Emit>
    bool read(Emit&& emit) {
        return begin() && rest(emit);
    }

    // The part from its start up to the first tag after which `stop()` holds,
    // the element of that tag still open; the reader then stands past it.
    template <typename Emit, typename Stop>
    bool read_until(Emit&& emit, Stop&& stop) {
        if (!begin())
            return false;
        while (true) {
            if (m_at >= m_xml.size() || m_xml[m_at] != '<' || !tag(emit) || m_depth == 0)
                return false;
            if (stop())
                return true;
            if (!text())
                return false;
        }
    }

    // The content [from, to) inside the elements open now: true when it is
    // text and whole elements alone, as it would read in the part. Copies of
    // the reader read pieces of one content each on its own.
    template <typename Emit>
    bool read_inside(std::size_t from, std::size_t to, Emit&& emit) {
        const std::size_t floor = m_depth;
        m_at = from;
        while (true) {
            if (!text())
                return false;
            if (m_at >= to)
                return m_at == to && m_depth == floor;
            if (!tag(emit) || m_depth < floor)
                return false;
        }
    }

    // The rest of the part from the tag at `from`, after read_until and the
    // content read by read_inside.
    template <typename Emit>
    bool read_from(std::size_t from, Emit&& emit) {
        m_at = from;
        return rest(emit);
    }

private:
    // Past the declaration, at the root's start tag.
    bool begin() {
        m_at = 0;
        m_depth = 0;
        if (!declaration())
            return false;
        spaces();
        return at('<') && m_at + 1 < m_xml.size() && is_name_start(byte(m_at + 1));
    }
    // From a tag at m_at to the end of the part.
    template <typename Emit>
    bool rest(Emit& emit) {
        while (true) {
            if (m_at >= m_xml.size() || m_xml[m_at] != '<')
                return false;
            if (!tag(emit))
                return false;
            if (m_depth == 0)
                break;
            if (!text())
                return false;
        }
        spaces();
        return m_at == m_xml.size();
    }
    // Deeper parts are left to the general reader and its own limit.
    static constexpr std::size_t plain_depth = 256;

    unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(m_xml[i]); }
    bool at(char c) const { return m_at < m_xml.size() && m_xml[m_at] == c; }
    bool at(std::string_view text) const { return m_xml.substr(m_at).starts_with(text); }
    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool spaces() {
        const std::size_t from = m_at;
        while (m_at < m_xml.size() && is_space(m_xml[m_at]))
            ++m_at;
        return m_at > from;
    }
    std::string_view name() {
        const std::size_t from = m_at;
        if (m_at < m_xml.size() && is_name_start(byte(m_at)))
            m_at = past_run(m_at + 1, NameChar);
        return m_xml.substr(from, m_at - from);
    }
    // Past the bytes from `at` on that all have the class; the hot loops run
    // on locals, with m_at stored once.
    std::size_t past_run(std::size_t at, std::uint8_t which) const {
        const char* data = m_xml.data();
        const std::size_t size = m_xml.size();
        while (at < size && (byte_classes[static_cast<unsigned char>(data[at])] & which))
            ++at;
        return at;
    }
    // S? "=" S? and an opening quote; the quote, or 0 when not there.
    char value_open() {
        spaces();
        if (!at('='))
            return 0;
        ++m_at;
        spaces();
        if (!at('"') && !at('\''))
            return 0;
        return m_xml[m_at++];
    }
    // One of the given quoted values, after S? "=" S?.
    bool pseudo_value(std::initializer_list<std::string_view> allowed, bool fold) {
        const char quote = value_open();
        if (quote == 0)
            return false;
        const std::size_t end = m_xml.find(quote, m_at);
        if (end == std::string_view::npos)
            return false;
        const std::string_view value = m_xml.substr(m_at, end - m_at);
        m_at = end + 1;
        for (std::string_view candidate : allowed)
            if (fold ? equals_folded(value, candidate) : value == candidate)
                return true;
        return false;
    }
    bool declaration() {
        if (!at("<?xml"))
            return !at("<?");
        m_at += 5;
        if (!spaces() || !at("version") || (m_at += 7, !pseudo_value({"1.0"}, false)))
            return false;
        bool spaced = spaces();
        if (spaced && at("encoding")) {
            m_at += 8;
            if (!pseudo_value({"UTF-8"}, true))
                return false;
            spaced = spaces();
        }
        if (spaced && at("standalone")) {
            m_at += 10;
            if (!pseudo_value({"yes", "no"}, false))
                return false;
            spaces();
        }
        if (!at("?>"))
            return false;
        m_at += 2;
        return true;
    }
    // One character at m_at outside markup, that XML allows; moves past it.
    bool character() {
        const unsigned char c = byte(m_at);
        if (c < 0x80) {
            ++m_at;
            return c >= 0x20 || c == '\t' || c == '\n' || c == '\r';
        }
        std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || c > 0xF4 || m_at + length > m_xml.size())
            return false;
        std::uint32_t code = c & (0xFF >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = byte(m_at + i);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        m_at += length;
        static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        return code >= least[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
               code != 0xFFFF;
    }
    // A predefined or character reference at m_at ("&"); moves past it.
    bool reference() {
        const std::size_t semicolon = m_xml.find(';', m_at);
        if (semicolon == std::string_view::npos || semicolon - m_at > 12)
            return false;
        const std::string_view body = m_xml.substr(m_at + 1, semicolon - m_at - 1);
        m_at = semicolon + 1;
        if (body == "lt" || body == "gt" || body == "amp" || body == "apos" || body == "quot")
            return true;
        if (!body.starts_with('#') || body.size() < 2)
            return false;
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || digits[0] == '+' ||
            digits[0] == '-')
            return false;
        return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
               (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
    }
    // Character data up to the next tag.
    bool text() {
        while (true) {
            m_at = past_run(m_at, Plain);
            if (m_at >= m_xml.size() || m_xml[m_at] == '<')
                break;
            if (m_xml[m_at] == '&') {
                if (!reference())
                    return false;
            } else if (m_xml[m_at] == '>' && m_at >= 2 && m_xml[m_at - 1] == ']' && m_xml[m_at - 2] == ']') {
                return false;
            } else if (!character()) {
                return false;
            }
        }
        return true;
    }
    template <typename Emit>
    bool tag(Emit& emit) {
        const std::size_t start = m_at++;
        if (at('/')) {
            ++m_at;
            const std::string_view closed = name();
            if (m_depth == 0 || closed.empty() || !same_name(closed, m_open[m_depth - 1]))
                return false;
            spaces();
            if (!at('>'))
                return false;
            ++m_at;
            --m_depth;
            // Both names from the one value, not one read back from the other.
            const std::string_view local = local_part(closed);
            ScanEvent event;
            event.end = true;
            event.start = start;
            event.after = m_at;
            event.depth = m_depth;
            event.tag = local;
            event.local = local;
            emit(static_cast<const ScanEvent&>(event));
            return true;
        }
        const std::string_view opened = name();
        if (opened.empty() || m_depth >= plain_depth)
            return false;
        m_count = 0;
        while (true) {
            const bool spaced = spaces();
            if (at('>') || (at('/') && m_at + 1 < m_xml.size() && m_xml[m_at + 1] == '>'))
                break;
            const std::string_view attribute = name();
            if (!spaced || attribute.empty())
                return false;
            for (std::size_t i = 0; i < m_count; ++i)
                if (same_name(m_attributes[i].name, attribute))
                    return false;
            const char quote = value_open();
            if (quote == 0)
                return false;
            const std::size_t from = m_at;
            // Every class bit the value's bytes share: Simple stays when all are.
            unsigned shared = Simple;
            while (true) {
                {
                    const char* data = m_xml.data();
                    const std::size_t size = m_xml.size();
                    std::size_t at = m_at;
                    unsigned classes = 0;
                    while (at < size && ((classes = byte_classes[static_cast<unsigned char>(data[at])]) & Plain)) {
                        shared &= classes;
                        ++at;
                    }
                    m_at = at;
                }
                if (m_at >= m_xml.size())
                    return false;
                if (m_xml[m_at] == quote)
                    break;
                if (m_xml[m_at] == '<')
                    return false;
                shared = 0;
                if (m_xml[m_at] == '&' ? !reference() : !character())
                    return false;
            }
            // The slots stay from tag to tag: a tag's attributes only overwrite
            // them, field by field, each straight from where it was read.
            if (m_count == m_attributes.size())
                m_attributes.emplace_back();
            RawAttribute& slot = m_attributes[m_count++];
            slot.name = attribute;
            slot.raw = std::string_view(m_xml.data() + from, m_at - from);
            slot.simple = shared & Simple;
            ++m_at;
        }
        ScanEvent event;
        event.empty = at('/');
        m_at += event.empty ? 2 : 1;
        event.start = start;
        event.after = m_at;
        event.depth = m_depth;
        event.tag = m_xml.substr(start, m_at - start);
        event.local = local_part(opened);
        event.attributes = std::span<const RawAttribute>(m_attributes.data(), m_count);
        if (!event.empty)
            m_open[m_depth++] = opened;
        emit(static_cast<const ScanEvent&>(event));
        return true;
    }

    std::string_view m_xml;
    std::size_t m_at = 0;
    // The names of the open elements, as deep as the plain form goes.
    std::array<std::string_view, plain_depth> m_open;
    std::size_t m_depth = 0;
    std::vector<RawAttribute> m_attributes;
    std::size_t m_count = 0;
};

} // namespace plain

// attrs() over an event's attributes, without copying plain values.
template <std::size_t N>
void attribute_values(const ScanEvent& e, const std::string_view (&names)[N], std::optional<std::string_view> (&found)[N],
                      std::string (&store)[N]) {
    static_assert(N <= 64);
    std::uint64_t seen = 0;
    for (const RawAttribute& a : e.attributes)
        for (std::size_t i = 0; i < N; ++i)
            if (!(seen >> i & 1) && plain::same_name(a.name, names[i])) {
                seen |= std::uint64_t(1) << i;
                found[i] = value_of(a, store[i]);
                break;
            }
}

// walk() handing `handler` ScanEvents. Where a part leaves the plain form,
// the general reader reads it from the start and gives only the events
// after those already given, so the handler sees what the general reader
// alone would give.
template <typename Handler>
Result<void> walk_scanned(std::string_view xml, Handler&& handler) {
    plain::PlainXml reader(xml);
    std::size_t given = 0;
    if (reader.read([&](const ScanEvent& e) {
            ++given;
            handler(e);
        }))
        return {};
    std::size_t seen = 0;
    std::vector<RawAttribute> attributes;
    return walk_general(xml, [&](const Event& e) {
        if (seen++ < given)
            return;
        ScanEvent event;
        static_cast<Event&>(event) = e;
        if (e.end) {
            event.local = e.tag;
        } else {
            event.local = local_name(tag_qname(e.tag));
            attributes.clear();
            attributes::for_each(attributes::of_tag(e.tag), [&](std::string_view name, std::string_view raw) {
                const bool simple = std::ranges::all_of(raw, [](char c) { return c >= 0x20 && c < 0x7F && c != '&'; });
                attributes.push_back({name, raw, simple});
            });
            event.attributes = attributes;
        }
        handler(static_cast<const ScanEvent&>(event));
    });
}

} // namespace core::workbook::scan

#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <initializer_list>
#include <vector>

#include <fmt/format.h>

#include "core/package/xml_events.hpp"
#include "core/text/utf8.hpp"
#include "core/xlsx/attributes.hpp"

namespace core::workbook::scan {
namespace utf8 = core::text::utf8;

namespace {

CoreError malformed(std::string_view reason) { return CoreError::convert(fmt::format("malformed workbook xml: {}", reason)); }

bool is_xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The declared encoding of the XML declaration, when there is one.
std::optional<std::string> declared_encoding(std::string_view xml) {
    if (xml.starts_with("\xEF\xBB\xBF"))
        xml.remove_prefix(3);
    if (!xml.starts_with("<?xml"))
        return std::nullopt;
    std::size_t end = xml.find("?>");
    std::string_view declaration = xml.substr(5, end == std::string_view::npos ? xml.size() : end - 5);
    std::size_t at = declaration.find("encoding");
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos)
        return std::nullopt;
    std::size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos)
        return std::nullopt;
    std::string name(declaration.substr(quote + 1, close - quote - 1));
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

bool equals_folded(std::string_view text, std::string_view ascii) {
    return std::ranges::equal(text, ascii, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
    });
}

// What each byte can be in the plain form, looked up once per byte.
enum ByteClass : std::uint8_t { NameStart = 1, NameChar = 2, Plain = 4 };

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        // Characters of text and attribute values that need no second look.
        const bool plain = ((c >= 0x20 && c < 0x80) || c == '\t' || c == '\n' || c == '\r') && c != '<' && c != '&' &&
                           c != '>' && c != '"' && c != '\'';
        classes[std::size_t(c)] = std::uint8_t((start ? NameStart : 0) | (name ? NameChar : 0) | (plain ? Plain : 0));
    }
    return classes;
}();

bool is_name_start(unsigned char c) { return byte_classes[c] & NameStart; }
bool is_name_char(unsigned char c) { return byte_classes[c] & NameChar; }
bool is_plain(unsigned char c) { return byte_classes[c] & Plain; }

// The parts nearly every writer produces, read without the general XML reader:
// ASCII names, no comments, instructions, CDATA sections or document types,
// only predefined and character references, and a declaration, if any, of
// version 1.0 in UTF-8. Such a part is either found well-formed here or
// handed to the general reader, which then decides. The first pass checks the
// whole part, so a handler sees events only from a part the general reader
// would read whole, and the same events.
class PlainXml {
public:
    explicit PlainXml(std::string_view xml) : m_xml(xml) {}

    // False when the part is not of that form or not well-formed.
    template <typename Emit>
    bool read(Emit&& emit) {
        m_at = 0;
        m_open.clear();
        if (!declaration())
            return false;
        spaces();
        if (!at('<') || m_at + 1 >= m_xml.size() || !is_name_start(byte(m_at + 1)))
            return false;
        while (true) {
            if (m_at >= m_xml.size() || m_xml[m_at] != '<')
                return false;
            if (!tag(emit))
                return false;
            if (m_open.empty())
                break;
            if (!text())
                return false;
        }
        spaces();
        return m_at == m_xml.size();
    }

private:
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
            while (++m_at < m_xml.size() && is_name_char(byte(m_at))) {
            }
        return m_xml.substr(from, m_at - from);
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
        while (m_at < m_xml.size() && m_xml[m_at] != '<') {
            if (is_plain(byte(m_at))) {
                ++m_at;
            } else if (m_xml[m_at] == '&') {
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
            if (m_open.empty() || closed.empty() || closed != m_open.back())
                return false;
            spaces();
            if (!at('>'))
                return false;
            ++m_at;
            m_open.pop_back();
            Event event;
            event.end = true;
            event.start = start;
            event.after = m_at;
            event.depth = m_open.size();
            event.tag = local_name(closed);
            emit(event);
            return true;
        }
        const std::string_view opened = name();
        if (opened.empty() || m_open.size() >= plain_depth)
            return false;
        m_names.clear();
        while (true) {
            const bool spaced = spaces();
            if (at('>') || at("/>"))
                break;
            const std::string_view attribute = name();
            if (!spaced || attribute.empty())
                return false;
            for (std::string_view seen : m_names)
                if (seen == attribute)
                    return false;
            m_names.push_back(attribute);
            const char quote = value_open();
            if (quote == 0)
                return false;
            while (true) {
                if (m_at >= m_xml.size())
                    return false;
                if (is_plain(byte(m_at))) {
                    ++m_at;
                    continue;
                }
                if (m_xml[m_at] == quote)
                    break;
                if (m_xml[m_at] == '<')
                    return false;
                if (m_xml[m_at] == '&' ? !reference() : !character())
                    return false;
            }
            ++m_at;
        }
        Event event;
        event.empty = at('/');
        m_at += event.empty ? 2 : 1;
        event.start = start;
        event.after = m_at;
        event.depth = m_open.size();
        event.tag = m_xml.substr(start, m_at - start);
        if (!event.empty)
            m_open.push_back(opened);
        emit(event);
        return true;
    }

    std::string_view m_xml;
    std::size_t m_at = 0;
    std::vector<std::string_view> m_open;
    std::vector<std::string_view> m_names;
};

} // namespace

Result<void> walk(std::string_view xml, const std::function<void(const Event&)>& handler) {
    PlainXml plain(xml);
    if (plain.read([](const Event&) {})) {
        plain.read(handler);
        return {};
    }
    return walk_general(xml, handler);
}

Result<void> walk_general(std::string_view xml, const std::function<void(const Event&)>& handler) {
    if (xml.starts_with("\xFE\xFF") || xml.starts_with("\xFF\xFE"))
        return std::unexpected(malformed("UTF-16 parts are not read"));
    if (auto encoding = declared_encoding(xml); encoding && encoding->starts_with("utf-16"))
        return std::unexpected(malformed(fmt::format("the part declares {}", *encoding)));
    namespace xml_events = core::document::xml;
    xml_events::EventOptions options;
    options.namespaces = false;
    options.value_ranges = false;
    options.error_prefix = "malformed workbook xml: ";
    std::size_t depth = 0;
    return xml_events::read_events(
        xml,
        [&](const xml_events::Event& e) -> Result<void> {
            using Kind = xml_events::Event::Kind;
            if (e.kind != Kind::Start && e.kind != Kind::Empty && e.kind != Kind::End)
                return {};
            Event event;
            event.start = e.range.begin;
            event.after = e.range.end;
            if (e.kind == Kind::End) {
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

std::string_view tag_qname(std::string_view tag) {
    std::size_t i = 0;
    while (i < tag.size() && (tag[i] == '<'))
        ++i;
    std::size_t start = i;
    while (i < tag.size() && !is_xml_space(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    return tag.substr(start, i - start);
}

namespace {

// XML attribute-value normalisation for CDATA attributes.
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

} // namespace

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
        for (std::size_t i = 0; i < names.size() && i < found.size() && i < 64; ++i)
            if (!(seen >> i & 1) && attribute == names[i]) {
                seen |= std::uint64_t(1) << i;
                found[i] = normalized(raw);
                return;
            }
    });
}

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
    return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon + 1);
}

std::optional<std::uint32_t> number(std::optional<std::string_view> text) {
    if (!text)
        return std::nullopt;
    std::string_view value = utf8::trim_white_space(*text);
    if (value.starts_with('+'))
        value.remove_prefix(1);
    if (value.empty())
        return std::nullopt;
    std::uint32_t result = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), result);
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
    if (error != std::errc())
        return std::nullopt;
    return result;
}

} // namespace core::workbook::scan

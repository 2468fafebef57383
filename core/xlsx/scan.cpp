#include "core/xlsx/xlsx.hpp"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <memory>

#include <fmt/format.h>

#include "core/package/expat_parser.hpp"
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

struct WalkState {
    std::string_view xml;
    const std::function<void(const Event&)>* handler = nullptr;
    XML_Parser parser = nullptr;
    std::size_t depth = 0;
    bool pending_empty = false;
};

void on_start(void* data, const XML_Char*, const XML_Char**) {
    auto& state = *static_cast<WalkState*>(data);
    auto start = std::size_t(XML_GetCurrentByteIndex(state.parser));
    auto after = start + std::size_t(XML_GetCurrentByteCount(state.parser));
    Event event;
    event.start = start;
    event.after = after;
    event.depth = state.depth;
    event.tag = state.xml.substr(start, after - start);
    event.empty = event.tag.ends_with("/>");
    (*state.handler)(event);
    if (event.empty)
        state.pending_empty = true;
    else
        ++state.depth;
}

void on_end(void* data, const XML_Char*) {
    auto& state = *static_cast<WalkState*>(data);
    if (state.pending_empty) {
        // The parser's own end event of an empty-element tag.
        state.pending_empty = false;
        return;
    }
    if (state.depth > 0)
        --state.depth;
    auto start = std::size_t(XML_GetCurrentByteIndex(state.parser));
    auto after = start + std::size_t(XML_GetCurrentByteCount(state.parser));
    Event event;
    event.end = true;
    event.start = start;
    event.after = after;
    event.depth = state.depth;
    std::string_view tag = state.xml.substr(start, after - start);
    std::string_view name = tag.substr(std::min<std::size_t>(2, tag.size()));
    while (!name.empty() && (name.back() == '>' || is_xml_space(name.back())))
        name.remove_suffix(1);
    event.tag = local_name(name);
    (*state.handler)(event);
}

} // namespace

Result<void> walk(std::string_view xml, const std::function<void(const Event&)>& handler) {
    if (xml.starts_with("\xFE\xFF") || xml.starts_with("\xFF\xFE"))
        return std::unexpected(malformed("UTF-16 parts are not read"));
    if (auto encoding = declared_encoding(xml); encoding && encoding->starts_with("utf-16"))
        return std::unexpected(malformed(fmt::format("the part declares {}", *encoding)));
    core::document::xml::ExpatParser parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return std::unexpected(malformed("out of memory"));
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    WalkState state;
    state.xml = xml;
    state.handler = &handler;
    state.parser = parser.get();
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    constexpr std::size_t chunk = std::size_t{1} << 26;
    std::size_t at = 0;
    do {
        std::size_t length = std::min(chunk, xml.size() - at);
        bool last = at + length == xml.size();
        if (XML_Parse(parser.get(), xml.data() + at, int(length), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            return std::unexpected(malformed(fmt::format(
                "{} at line {}", XML_ErrorString(XML_GetErrorCode(parser.get())),
                XML_GetCurrentLineNumber(parser.get()))));
        }
        at += length;
    } while (at < xml.size());
    return {};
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

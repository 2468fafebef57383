// Parsing over expat. Entity declarations stop the parse: they are the one way
// to make a small document expand without bound or pull in outside files, and
// office parts never need them. Only the five predefined entities and
// character references are resolved.
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <climits>

#include "core/package/expat_parser.hpp"

namespace core::document::xml {
namespace {

CoreError malformed(std::string_view detail) { return CoreError::convert(fmt::format("malformed xml: {}", detail)); }

struct ParseState {
    XML_Parser parser = nullptr;
    Stack stack;
    std::optional<Element> root;
    std::optional<CoreError> error;
};

void stop(ParseState& state, CoreError error) {
    if (!state.error)
        state.error = std::move(error);
    XML_StopParser(state.parser, XML_FALSE);
}

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.stack.size() >= max_depth)
        return stop(state, malformed(fmt::format("elements nested deeper than {} levels", max_depth)));
    Element element(name);
    // Attributes defaulted by a DTD follow the specified ones; the tree keeps
    // only what the markup says.
    auto specified = static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(state.parser));
    for (std::size_t i = 0; i + 1 < specified && atts[i]; i += 2)
        element.attrs.push_back({atts[i], atts[i + 1]});
    state.stack.push_back(std::move(element));
}

void on_end(void* data, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    if (state.stack.empty())
        return stop(state, malformed("unbalanced end tag"));
    Element element = std::move(state.stack.back());
    state.stack.pop_back();
    attach(state.stack, state.root, std::move(element));
}

void on_text(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<ParseState*>(data);
    push_text(state.stack, std::string_view(text, static_cast<std::size_t>(length)));
}

void on_comment(void* data, const XML_Char* text) {
    auto& state = *static_cast<ParseState*>(data);
    attach(state.stack, state.root, Raw{fmt::format("<!--{}-->", text)});
}

void on_instruction(void* data, const XML_Char* target, const XML_Char* content) {
    auto& state = *static_cast<ParseState*>(data);
    std::string_view body = content ? content : "";
    attach(state.stack, state.root, Raw{body.empty() ? fmt::format("<?{}?>", target) : fmt::format("<?{} {}?>", target, body)});
}

void on_entity_declaration(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& state = *static_cast<ParseState*>(data);
    stop(state, malformed(fmt::format("entity declarations are not allowed ({})", name)));
}

void on_skipped_entity(void* data, const XML_Char* name, int) {
    auto& state = *static_cast<ParseState*>(data);
    stop(state, malformed(fmt::format("unknown entity {}", name)));
}

bool predefined(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// expat stops at an undeclared reference with its error position on the '&'
// in content, and on the start of the tag when the reference sits in an
// attribute value: look from there to the end of that tag.
std::optional<std::string_view> entity_name_at(std::string_view input, XML_Index offset) {
    if (offset < 0 || static_cast<std::size_t>(offset) >= input.size())
        return std::nullopt;
    auto rest = input.substr(static_cast<std::size_t>(offset));
    if (rest.front() == '<')
        rest = rest.substr(0, rest.find('>'));
    for (auto amp = rest.find('&'); amp != std::string_view::npos; amp = rest.find('&', amp + 1)) {
        auto semicolon = rest.find(';', amp);
        if (semicolon == std::string_view::npos)
            return std::nullopt;
        auto name = rest.substr(amp + 1, semicolon - amp - 1);
        if (!name.starts_with('#') && !predefined(name))
            return name;
        if (rest.front() == '&')
            return std::nullopt;
    }
    return std::nullopt;
}

CoreError expat_failure(const ParseState& state, std::string_view input) {
    if (state.error)
        return *state.error;
    auto code = XML_GetErrorCode(state.parser);
    if (code == XML_ERROR_NO_ELEMENTS)
        return malformed(state.stack.empty() ? "no root element" : "unclosed element");
    if (code == XML_ERROR_UNDEFINED_ENTITY) {
        if (auto name = entity_name_at(input, XML_GetCurrentByteIndex(state.parser)))
            return malformed(fmt::format("unknown entity {}", *name));
    }
    return malformed(fmt::format("{} (line {}, column {})", XML_ErrorString(code), XML_GetCurrentLineNumber(state.parser),
                                 XML_GetCurrentColumnNumber(state.parser) + 1));
}

void install_handlers(XML_Parser parser, ParseState& state) {
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, on_start, on_end);
    XML_SetCharacterDataHandler(parser, on_text);
    XML_SetCommentHandler(parser, on_comment);
    XML_SetProcessingInstructionHandler(parser, on_instruction);
    XML_SetEntityDeclHandler(parser, on_entity_declaration);
    XML_SetSkippedEntityHandler(parser, on_skipped_entity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

} // namespace

Result<Element> parse(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    ExpatParser parser(XML_ParserCreate(nullptr));
    if (!parser)
        return fail(malformed("out of memory"));
    ParseState state;
    state.parser = parser.get();
    install_handlers(parser.get(), state);

    // XML_Parse takes an int length; feed larger parts in pieces.
    constexpr std::size_t piece = std::size_t{1} << 30;
    std::size_t offset = 0;
    do {
        auto length = std::min(piece, bytes.size() - offset);
        bool last = offset + length == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE)
            != XML_STATUS_OK)
            return fail(expat_failure(state, bytes));
        offset += length;
    } while (offset < bytes.size());

    if (!state.stack.empty())
        return fail(malformed("unclosed element"));
    if (!state.root)
        return fail(malformed("no root element"));
    return std::move(*state.root);
}

} // namespace core::document::xml

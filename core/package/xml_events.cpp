#include "core/package/xml_events.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/package/expat_parser.hpp"
#include "core/package/xml.hpp"

namespace core::document::xml {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool predefined(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

struct WrittenAttribute {
    std::string_view name;
    ByteRange value; // inside the tag
};

// The attributes of a start tag as written, with the ranges of their values.
// Expat has already checked the tag, so a plain walk suffices; in an input
// that is not ASCII-compatible the names found here simply match nothing.
void written_attributes(std::string_view tag, std::vector<WrittenAttribute>& found) {
    found.clear();
    std::size_t i = 1;
    while (i < tag.size() && !is_space(tag[i]) && tag[i] != '>' && tag[i] != '/')
        ++i;
    while (i < tag.size()) {
        while (i < tag.size() && is_space(tag[i]))
            ++i;
        const auto name_start = i;
        while (i < tag.size() && tag[i] != '=' && !is_space(tag[i]) && tag[i] != '>' && tag[i] != '/')
            ++i;
        const auto name = tag.substr(name_start, i - name_start);
        if (name.empty())
            break;
        while (i < tag.size() && tag[i] != '\'' && tag[i] != '"')
            ++i;
        if (i >= tag.size())
            break;
        const char quote = tag[i++];
        const auto value_start = i;
        while (i < tag.size() && tag[i] != quote)
            ++i;
        found.push_back({name, {value_start, i}});
        ++i;
    }
}

// A reference other than a character reference or a predefined entity.
bool has_unknown_reference(std::string_view raw) {
    for (auto at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
        const auto end = raw.find(';', at);
        if (end == std::string_view::npos)
            return true;
        const auto name = raw.substr(at + 1, end - at - 1);
        if (!name.starts_with('#') && !predefined(name))
            return true;
    }
    return false;
}

// A tag written <a/>, in UTF-8 or another ASCII-compatible encoding, or UTF-16.
bool self_closing(std::string_view tag) {
    using namespace std::string_view_literals;
    return tag.ends_with("/>") || tag.ends_with("/\0>\0"sv) || tag.ends_with("\0/\0>"sv);
}

// The name with no namespace yet.
QName split(std::string_view qualified) {
    // Names are short: a plain loop beats a library search here.
    for (std::size_t colon = 0; colon < qualified.size(); ++colon)
        if (qualified[colon] == ':')
            return {qualified, qualified.substr(0, colon), qualified.substr(colon + 1), {}};
    return {qualified, {}, qualified, {}};
}

// Prefix bindings in force. Each prefix has its own stack, so a lookup costs
// the same however many declarations enclose it. URIs are kept in a deque,
// whose elements never move, so the views handed out stay put.
class Scopes {
public:
    Scopes() {
        m_bindings["xml"].push_back("http://www.w3.org/XML/1998/namespace");
        m_bindings["xmlns"].push_back(xmlns_uri);
    }

    void open(const XML_Char** attributes) {
        m_marks.push_back(m_declared.size());
        for (const XML_Char** a = attributes; *a; a += 2) {
            const std::string_view name = a[0];
            if (name == "xmlns")
                declare("", a[1]);
            else if (name.starts_with("xmlns:"))
                declare(name.substr(6), a[1]);
        }
    }

    void close() {
        if (m_marks.empty())
            return;
        for (auto at = m_declared.size(); at > m_marks.back(); --at) {
            m_declared[at - 1]->second.pop_back();
            m_uris.pop_back();
        }
        m_declared.resize(m_marks.back());
        m_marks.pop_back();
    }

    // Elements take the default namespace; attributes only an explicit prefix,
    // apart from the default declaration itself.
    QName element(std::string_view qualified) const { return resolve(qualified, true); }
    QName attribute(std::string_view qualified) const {
        if (qualified == "xmlns")
            return {qualified, {}, qualified, xmlns_uri};
        return resolve(qualified, false);
    }

private:
    using Bindings = std::map<std::string, std::vector<std::string_view>, std::less<>>;

    void declare(std::string_view prefix, std::string_view uri) {
        auto found = m_bindings.try_emplace(std::string(prefix)).first;
        found->second.push_back(m_uris.emplace_back(uri));
        m_declared.push_back(found);
    }

    QName resolve(std::string_view qualified, bool use_default) const {
        QName name = split(qualified);
        if (!name.prefix.empty() || use_default)
            name.uri = lookup(name.prefix);
        return name;
    }

    // Neighbouring names mostly share a prefix: remember the last one found.
    std::string_view lookup(std::string_view prefix) const {
        if (m_cached && m_cached->first == prefix)
            return m_cached->second.empty() ? std::string_view{} : m_cached->second.back();
        const auto found = m_bindings.find(prefix);
        if (found == m_bindings.end())
            return {};
        m_cached = &*found;
        return found->second.empty() ? std::string_view{} : found->second.back();
    }

    Bindings m_bindings;
    mutable const Bindings::value_type* m_cached = nullptr; // map nodes never move
    std::deque<std::string> m_uris;                // one per declaration in force
    std::vector<Bindings::iterator> m_declared;    // likewise, innermost last
    std::vector<std::size_t> m_marks;              // m_declared's size as each open element began
};

struct Reader {
    XML_Parser parser = nullptr;
    std::string_view bytes;
    EventSink& sink;
    const EventOptions& options;
    Scopes scopes;
    std::size_t depth = 0;
    bool seen_root = false;
    std::optional<CoreError> error;
    struct Open {
        std::string_view uri; // resolved at the start tag, in force until its end
        bool empty = false;   // written <a/>
        // The end tag repeats the start tag's name, so its split is kept.
        std::size_t length = 0;
        std::size_t local = 0; // where the local name starts, past the colon
    };
    std::vector<Open> open;
    std::vector<WrittenAttribute> written;
    std::vector<EventAttribute> attributes;
    // One event of each frequent kind, refilled for every call: only the
    // fields its kind carries change, so the others need no clearing.
    Event tag;
    Event end{.kind = Event::Kind::End};
    Event text{.kind = Event::Kind::Text};

    CoreError failure(std::string_view detail) const {
        return CoreError::convert(fmt::format("{}{}", options.error_prefix, detail));
    }

    void stop(CoreError why) {
        if (!error)
            error = std::move(why);
        XML_StopParser(parser, XML_FALSE);
    }

    ByteRange here() const {
        const auto index = XML_GetCurrentByteIndex(parser);
        const auto begin = index < 0 ? std::size_t{0} : static_cast<std::size_t>(index);
        return {begin, begin + static_cast<std::size_t>(std::max(XML_GetCurrentByteCount(parser), 0))};
    }

    void emit(const Event& event) {
        if (error)
            return;
        if (auto sent = sink.on_event(event); !sent)
            stop(std::move(sent.error()));
    }
};

Reader& reader_of(void* data) { return *static_cast<Reader*>(data); }

void on_start(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& reader = reader_of(data);
    if (++reader.depth > max_depth)
        return reader.stop(reader.failure(fmt::format("elements nested deeper than {} levels", max_depth)));
    reader.seen_root = true;
    Event& event = reader.tag;
    event.range = reader.here();
    const auto tag = reader.bytes.substr(event.range.begin, event.range.end - event.range.begin);
    const bool empty = self_closing(tag);
    event.kind = empty ? Event::Kind::Empty : Event::Kind::Start;
    const bool ranges = *atts && reader.options.value_ranges;
    if (ranges)
        written_attributes(tag, reader.written);
    const bool namespaces = reader.options.namespaces;
    if (namespaces)
        reader.scopes.open(atts);
    event.name = namespaces ? reader.scopes.element(name) : split(name);
    reader.open.push_back({event.name.uri, empty, event.name.qualified.size(),
                           static_cast<std::size_t>(event.name.local.data() - event.name.qualified.data())});

    const auto specified = *atts ? static_cast<std::size_t>(XML_GetSpecifiedAttributeCount(reader.parser)) : 0;
    reader.attributes.clear();
    std::size_t index = 0;
    for (const XML_Char** a = atts; *a; a += 2, index += 2) {
        EventAttribute attribute{namespaces ? reader.scopes.attribute(a[0]) : split(a[0]), a[1], std::nullopt, true,
                                 index >= specified};
        // Written attributes come in document order, defaulted ones after them.
        const auto position = index / 2;
        if (ranges && !attribute.defaulted && position < reader.written.size() && reader.written[position].name == a[0]) {
            const auto value = reader.written[position].value;
            attribute.raw = ByteRange{event.range.begin + value.begin, event.range.begin + value.end};
            attribute.complete = !has_unknown_reference(tag.substr(value.begin, value.end - value.begin));
        }
        reader.attributes.push_back(attribute);
    }
    event.attributes = reader.attributes;
    reader.emit(event);
}

void on_end(void* data, const XML_Char* name) {
    auto& reader = reader_of(data);
    if (reader.open.empty())
        return;
    const auto open = reader.open.back();
    reader.open.pop_back();
    if (!open.empty) {
        Event& event = reader.end;
        event.range = reader.here();
        const std::string_view qualified(name, open.length);
        event.name = {qualified, qualified.substr(0, open.local == 0 ? 0 : open.local - 1), qualified.substr(open.local),
                      open.uri};
        reader.emit(event);
    }
    if (reader.options.namespaces)
        reader.scopes.close();
    --reader.depth;
}

void on_text(void* data, const XML_Char* text, int length) {
    auto& reader = reader_of(data);
    Event& event = reader.text;
    event.range = reader.here();
    event.text = std::string_view(text, static_cast<std::size_t>(length));
    reader.emit(event);
}

void on_comment(void* data, const XML_Char* text) {
    auto& reader = reader_of(data);
    Event event;
    event.range = reader.here();
    event.text = text;
    reader.emit(event);
}

void on_instruction(void* data, const XML_Char* target, const XML_Char* content) {
    auto& reader = reader_of(data);
    Event event;
    event.range = reader.here();
    event.markup = Event::Markup::Instruction;
    event.target = target;
    event.text = content ? content : "";
    reader.emit(event);
}

void on_entity_declaration(void* data, const XML_Char* name, int, const XML_Char*, int, const XML_Char*,
                           const XML_Char*, const XML_Char*, const XML_Char*) {
    auto& reader = reader_of(data);
    reader.stop(reader.failure(fmt::format("entity declarations are not allowed ({})", name)));
}

void on_skipped_entity(void* data, const XML_Char* name, int is_parameter_entity) {
    auto& reader = reader_of(data);
    if (reader.options.entities == EntityPolicy::Refuse)
        return reader.stop(reader.failure(fmt::format("unknown entity {}", name)));
    if (is_parameter_entity)
        return;
    const std::string written = fmt::format("&{};", name);
    Event event;
    event.kind = Event::Kind::Text;
    event.range = reader.here();
    event.text = written;
    reader.emit(event);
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

CoreError expat_failure(Reader& reader) {
    if (reader.error)
        return std::move(*reader.error);
    const auto code = XML_GetErrorCode(reader.parser);
    if (code == XML_ERROR_NO_ELEMENTS)
        return reader.failure(reader.depth == 0 ? "no root element" : "unclosed element");
    if (code == XML_ERROR_UNDEFINED_ENTITY) {
        if (auto name = entity_name_at(reader.bytes, XML_GetCurrentByteIndex(reader.parser)))
            return reader.failure(fmt::format("unknown entity {}", *name));
    }
    return reader.failure(fmt::format("{} (line {}, column {})", XML_ErrorString(code),
                                      XML_GetCurrentLineNumber(reader.parser),
                                      XML_GetCurrentColumnNumber(reader.parser) + 1));
}

} // namespace

Result<void> read_events(std::string_view bytes, EventSink& sink, const EventOptions& options) {
    ExpatParser parser(XML_ParserCreate(options.declared_encoding ? nullptr : "UTF-8"));
    if (!parser)
        return fail(CoreError::convert(fmt::format("{}out of memory", options.error_prefix)));
    Reader reader{.parser = parser.get(), .bytes = bytes, .sink = sink, .options = options};
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetCommentHandler(parser.get(), on_comment);
    XML_SetProcessingInstructionHandler(parser.get(), on_instruction);
    XML_SetEntityDeclHandler(parser.get(), on_entity_declaration);
    XML_SetSkippedEntityHandler(parser.get(), on_skipped_entity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // As if an external DTD were present and not read: an unknown entity is
    // then reported as skipped instead of failing the part.
    if (options.entities == EntityPolicy::KeepVerbatim)
        XML_UseForeignDTD(parser.get(), XML_TRUE);

    // XML_Parse takes an int length; feed larger parts in pieces.
    constexpr std::size_t piece = std::size_t{1} << 30;
    std::size_t offset = 0;
    do {
        const auto length = std::min(piece, bytes.size() - offset);
        const bool last = offset + length == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + offset, static_cast<int>(length), last ? XML_TRUE : XML_FALSE)
            != XML_STATUS_OK)
            return fail(expat_failure(reader));
        offset += length;
    } while (offset < bytes.size());

    if (reader.error)
        return fail(std::move(*reader.error));
    if (reader.depth != 0)
        return fail(reader.failure("unclosed element"));
    if (!reader.seen_root)
        return fail(reader.failure("no root element"));
    return {};
}

} // namespace core::document::xml

#include "core/doc_translate/events.hpp"

#include <expat.h>
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

#include "core/package/expat_parser.hpp"
#include "core/package/xml.hpp"

namespace core::doc_translate::xml {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct RawAttribute {
    std::string_view name;
    std::string_view value;
    markup::Range range; // of the value inside the tag
};

// The attributes of a start tag exactly as written, with the ranges of their
// values inside the tag; expat has already checked the tag, so a plain walk suffices.
std::vector<RawAttribute> raw_attributes(std::string_view tag) {
    std::vector<RawAttribute> found;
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
        found.push_back({name, tag.substr(value_start, i - value_start), {value_start, i}});
        ++i;
    }
    return found;
}

bool is_declaration(std::string_view name) { return name == "xmlns" || name.starts_with("xmlns:"); }

// A reference other than a character reference or one of the five predefined
// entities: expat drops it from the value, so the value is not what was written.
bool has_undefined_reference(std::string_view raw) {
    for (auto at = raw.find('&'); at != std::string_view::npos; at = raw.find('&', at + 1)) {
        const auto end = raw.find(';', at);
        if (end == std::string_view::npos)
            return true;
        const auto name = raw.substr(at + 1, end - at - 1);
        if (!name.starts_with('#') && name != "lt" && name != "gt" && name != "amp" && name != "apos" && name != "quot")
            return true;
    }
    return false;
}

// Namespace resolution done here rather than by expat, so that an undeclared
// prefix classifies as no namespace instead of failing the whole part. Each
// prefix has its own stack of bindings, so a lookup costs the same however
// many declarations enclose it.
class Scopes {
public:
    Scopes() { m_bindings["xml"].push_back(ns_of("http://www.w3.org/XML/1998/namespace")); }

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
        for (auto at = m_declared.size(); at > m_marks.back(); --at)
            m_declared[at - 1]->second.pop_back();
        m_declared.resize(m_marks.back());
        m_marks.pop_back();
    }

    // Elements take the default namespace; attributes only an explicit prefix.
    std::pair<Ns, std::string> element(std::string_view qname) const { return resolve(qname, true); }
    std::pair<Ns, std::string> attribute(std::string_view qname) const { return resolve(qname, false); }

private:
    using Bindings = std::map<std::string, std::vector<Ns>, std::less<>>;

    void declare(std::string_view prefix, std::string_view uri) {
        auto found = m_bindings.try_emplace(std::string(prefix)).first;
        found->second.push_back(uri.empty() ? Ns::None : ns_of(uri));
        m_declared.push_back(found);
    }

    std::pair<Ns, std::string> resolve(std::string_view qname, bool use_default) const {
        const auto colon = qname.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view{} : qname.substr(0, colon);
        std::string local(colon == std::string_view::npos ? qname : qname.substr(colon + 1));
        if (prefix.empty() && !use_default)
            return {Ns::None, std::move(local)};
        const auto found = m_bindings.find(prefix);
        if (found == m_bindings.end() || found->second.empty())
            return {Ns::None, std::move(local)};
        return {found->second.back(), std::move(local)};
    }

    Bindings m_bindings;
    std::vector<Bindings::iterator> m_declared; // one per declaration in force, innermost last
    std::vector<std::size_t> m_marks;
};

struct State {
    XML_Parser parser = nullptr;
    std::string_view bytes;
    std::vector<Event> events;
    Scopes scopes;
    std::size_t depth = 0;
    bool too_deep = false;

    markup::Range here() const {
        const auto start = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser));
        return {start, start + static_cast<std::size_t>(XML_GetCurrentByteCount(parser))};
    }
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<State*>(data);
    // The same cap as the element tree's: later stages walk open elements.
    if (++state.depth > document::xml::max_depth) {
        state.too_deep = true;
        XML_StopParser(state.parser, XML_FALSE);
        return;
    }
    Event event{Event::Kind::Start, state.here(), {}, {}};
    const auto raw = raw_attributes(state.bytes.substr(event.range.start, event.range.end - event.range.start));
    state.scopes.open(attributes);
    std::tie(event.element.ns, event.element.local) = state.scopes.element(name);
    std::size_t index = 0;
    for (const XML_Char** a = attributes; *a; a += 2, ++index) {
        if (is_declaration(a[0]))
            continue;
        auto [ns, local] = state.scopes.attribute(a[0]);
        std::string value = a[1];
        std::string written = value;
        std::optional<markup::Range> range;
        bool resolved = true;
        // Expat reports written attributes in document order, defaulted ones after them.
        if (index < raw.size() && raw[index].name == a[0]) {
            written = std::string(raw[index].value);
            range = markup::Range{event.range.start + raw[index].range.start, event.range.start + raw[index].range.end};
            resolved = !has_undefined_reference(raw[index].value);
        }
        event.element.attributes.push_back(
            {ns, std::move(local), std::move(value), std::move(written), range, resolved});
    }
    state.events.push_back(std::move(event));
}

void on_end(void* data, const XML_Char* name) {
    auto& state = *static_cast<State*>(data);
    const auto range = state.here();
    auto [ns, local] = state.scopes.element(name);
    state.scopes.close();
    --state.depth;
    // An empty element's end comes right after its tag with nothing of its own.
    if (range.start == range.end && !state.events.empty() && state.events.back().kind == Event::Kind::Start) {
        state.events.back().kind = Event::Kind::Empty;
        return;
    }
    Event event{Event::Kind::End, range, {}, {}};
    event.element.ns = ns;
    event.element.local = std::move(local);
    state.events.push_back(std::move(event));
}

void on_text(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<State*>(data);
    state.events.push_back({Event::Kind::Text, state.here(), {}, std::string(text, static_cast<std::size_t>(length))});
}

// A reference to an entity nobody declared stays in the text as written.
void on_skipped_entity(void* data, const XML_Char* name, int is_parameter_entity) {
    if (is_parameter_entity)
        return;
    auto& state = *static_cast<State*>(data);
    state.events.push_back({Event::Kind::Text, state.here(), {}, "&" + std::string(name) + ";"});
}

void on_other(State& state) { state.events.push_back({Event::Kind::Other, state.here(), {}, {}}); }
void on_comment(void* data, const XML_Char*) { on_other(*static_cast<State*>(data)); }
void on_instruction(void* data, const XML_Char*, const XML_Char*) { on_other(*static_cast<State*>(data)); }

} // namespace

bool VolatileProps::keeps(Ns ns, std::string_view local) const {
    if (std::ranges::find(attributes, Name{ns, local}) != attributes.end())
        return false;
    return !(prefix && prefix->first == ns && local.starts_with(prefix->second));
}

bool Element::any(const std::vector<Name>& names) const { return std::ranges::find(names, name()) != names.end(); }

std::optional<std::string> Element::attr(Name wanted) const {
    for (const auto& attribute : attributes)
        if (attribute.resolved && attribute.ns == wanted.first && attribute.local == wanted.second)
            return attribute.value;
    return std::nullopt;
}

std::string Element::canonical_attributes(const VolatileProps& volatile_props) const {
    std::vector<std::tuple<Ns, std::string_view, std::string_view>> kept;
    for (const auto& attribute : attributes)
        if (volatile_props.keeps(attribute.ns, attribute.local))
            kept.emplace_back(attribute.ns, attribute.local, attribute.raw);
    std::ranges::sort(kept);
    std::string out;
    for (const auto& [ns, local, raw] : kept) {
        out += ' ';
        out += ns_name(ns);
        out += ':';
        out += local;
        out += '=';
        out += raw;
    }
    return out;
}

std::string Element::canonical(const VolatileProps& volatile_props) const {
    std::string out(ns_name(ns));
    out += ':';
    out += local;
    out += canonical_attributes(volatile_props);
    out += ';';
    return out;
}

Result<std::vector<Event>> read_events(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(CoreError::convert("document xml: part too large"));
    const document::xml::ExpatParser parser(XML_ParserCreate("UTF-8"));
    if (!parser)
        return fail(CoreError::convert("document xml: out of memory"));
    // As if an external DTD were present and not read: undeclared entities are
    // then skipped and reported instead of failing the part.
    XML_UseForeignDTD(parser.get(), XML_TRUE);
    State state{parser.get(), bytes, {}, {}, 0, false};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetCommentHandler(parser.get(), on_comment);
    XML_SetProcessingInstructionHandler(parser.get(), on_instruction);
    XML_SetSkippedEntityHandler(parser.get(), on_skipped_entity);
    const auto status = XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
    if (state.too_deep)
        return fail(CoreError::convert(
            fmt::format("document xml: elements nested deeper than {} levels", document::xml::max_depth)));
    if (status != XML_STATUS_OK)
        return fail(CoreError::convert(std::string("document xml: ") + XML_ErrorString(XML_GetErrorCode(parser.get()))));
    return std::move(state.events);
}

} // namespace core::doc_translate::xml

#include "core/doc_translate/events.hpp"

#include <expat.h>

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/package/expat_parser.hpp"

namespace core::doc_translate::xml {
namespace {

constexpr char separator = '\x01';

std::pair<Ns, std::string> split(std::string_view name) {
    const auto at = name.find(separator);
    if (at == std::string_view::npos)
        return {Ns::None, std::string(name)};
    return {ns_of(name.substr(0, at)), std::string(name.substr(at + 1))};
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The attribute values of a start tag exactly as written, with their ranges
// inside the tag; expat has already checked the tag, so a plain walk suffices.
std::vector<std::pair<std::string, markup::Range>> raw_values(std::string_view tag) {
    std::vector<std::pair<std::string, markup::Range>> values;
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
        if (name != "xmlns" && !name.starts_with("xmlns:"))
            values.emplace_back(tag.substr(value_start, i - value_start), markup::Range{value_start, i});
        ++i;
    }
    return values;
}

struct State {
    XML_Parser parser = nullptr;
    std::string_view bytes;
    std::vector<Event> events;

    markup::Range here() const {
        const auto start = static_cast<std::size_t>(XML_GetCurrentByteIndex(parser));
        return {start, start + static_cast<std::size_t>(XML_GetCurrentByteCount(parser))};
    }
};

void on_start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& state = *static_cast<State*>(data);
    Event event{Event::Kind::Start, state.here(), {}, {}};
    std::tie(event.element.ns, event.element.local) = split(name);
    const auto raw = raw_values(state.bytes.substr(event.range.start, event.range.end - event.range.start));
    std::size_t index = 0;
    for (const XML_Char** a = attributes; *a; a += 2, ++index) {
        auto [ns, local] = split(a[0]);
        std::string value = a[1];
        std::string written = index < raw.size() ? raw[index].first : value;
        std::optional<markup::Range> range;
        if (index < raw.size())
            range = markup::Range{event.range.start + raw[index].second.start, event.range.start + raw[index].second.end};
        event.element.attributes.push_back({ns, std::move(local), std::move(value), std::move(written), range});
    }
    state.events.push_back(std::move(event));
}

void on_end(void* data, const XML_Char* name) {
    auto& state = *static_cast<State*>(data);
    const auto range = state.here();
    // An empty element's end comes right after its tag with nothing of its own.
    if (range.start == range.end && !state.events.empty() && state.events.back().kind == Event::Kind::Start) {
        state.events.back().kind = Event::Kind::Empty;
        return;
    }
    Event event{Event::Kind::End, range, {}, {}};
    std::tie(event.element.ns, event.element.local) = split(name);
    state.events.push_back(std::move(event));
}

void on_text(void* data, const XML_Char* text, int length) {
    auto& state = *static_cast<State*>(data);
    state.events.push_back({Event::Kind::Text, state.here(), {}, std::string(text, static_cast<std::size_t>(length))});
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
        if (attribute.ns == wanted.first && attribute.local == wanted.second)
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
    const document::xml::ExpatParser parser(XML_ParserCreateNS("UTF-8", separator));
    if (!parser)
        return fail(CoreError::convert("document xml: out of memory"));
    State state{parser.get(), bytes, {}};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), on_start, on_end);
    XML_SetCharacterDataHandler(parser.get(), on_text);
    XML_SetCommentHandler(parser.get(), on_comment);
    XML_SetProcessingInstructionHandler(parser.get(), on_instruction);
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK)
        return fail(CoreError::convert(std::string("document xml: ") + XML_ErrorString(XML_GetErrorCode(parser.get()))));
    return std::move(state.events);
}

} // namespace core::doc_translate::xml

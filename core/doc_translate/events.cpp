/*
 * Adapts the general XML reader to the events used for translation and gives elements their
 * lookups and formatting keys. read_events runs the reader with a Collector as its sink, which
 * converts each event, classifies its namespaces and calls the handler at once. The same Event
 * object is refilled every time and its strings are views, so nothing in it may be kept past the
 * handler call.
 */
#include "core/doc_translate/events.hpp"

#include <algorithm>
#include <limits>
#include <tuple>

#include "core/package/xml_events.hpp"

namespace core::doc_translate::xml {
namespace {

// An empty URI stands for a name without a namespace and is settled here, before ns_of is asked.
Ns ns_of_bound(std::string_view uri) { return uri.empty() ? Ns::None : ns_of(uri); }

// Hands the stream on as this module's events, classifying namespaces. One
// event is reused, so its attribute list is allocated once. URIs repeat for
// every element, so their classes are remembered by the storage the reader
// keeps them in, which is the same for one declaration's scope.
class Collector final : public document::xml::EventSink {
public:
    // For Text and Other the element's namespace and local name still hold values from an earlier
    // event, so handlers must look at `kind` before reading them.
    Result<void> on_event(const document::xml::Event& in) override {
        using In = document::xml::Event::Kind;
        Event& out = m_event;
        out.range = {in.range.begin, in.range.end};
        out.element.attributes.clear();
        out.text = {};
        switch (in.kind) {
        case In::Start:
        case In::Empty:
            out.kind = in.kind == In::Start ? Event::Kind::Start : Event::Kind::Empty;
            out.element.ns = classify(in.name.uri);
            out.element.local = in.name.local;
            for (const auto& attribute : in.attributes) {
                // Namespace declarations are dropped here, which also keeps them out of the
                // canonical strings.
                if (attribute.name.uri == document::xml::xmlns_uri)
                    continue;
                // `raw` starts as the decoded value and is replaced below only if the reader
                // reports where the value was written. `resolved` takes over the reader's
                // `complete` flag.
                auto& copy = out.element.attributes.emplace_back(Attribute{classify(attribute.name.uri),
                                                                           attribute.name.local, attribute.value,
                                                                           attribute.value, std::nullopt,
                                                                           attribute.complete});
                if (attribute.raw) {
                    copy.raw = m_bytes.substr(attribute.raw->begin, attribute.raw->end - attribute.raw->begin);
                    copy.raw_range = markup::Range{attribute.raw->begin, attribute.raw->end};
                }
            }
            break;
        case In::End:
            out.kind = Event::Kind::End;
            out.element.ns = classify(in.name.uri);
            out.element.local = in.name.local;
            break;
        case In::Text:
            out.kind = Event::Kind::Text;
            out.text = in.text;
            break;
        case In::Other:
            out.kind = Event::Kind::Other;
            break;
        }
        // The handler returns nothing and this method reports success regardless, so a handler
        // cannot stop the reading by a return value.
        m_handler(out);
        return {};
    }

    Collector(std::string_view bytes, const std::function<void(const Event&)>& handler)
        : m_bytes(bytes), m_handler(handler) {}

private:
    Ns classify(std::string_view uri) {
        // Pointer and length are compared, not the text. An equal URI in other storage merely gets
        // classified again, but storage reused for a different URI of the same length would give a
        // stale class.
        if (uri.data() == m_last_uri.data() && uri.size() == m_last_uri.size())
            return m_last_ns;
        m_last_uri = uri;
        m_last_ns = ns_of_bound(uri);
        return m_last_ns;
    }

    std::string_view m_bytes;
    // Held by reference, so the handler must outlive the collector; in read_events both last for
    // the whole call.
    const std::function<void(const Event&)>& m_handler;
    Event m_event;
    // The initial pair is consistent: an empty URI belongs to Ns::None, so a match before the
    // first classification gives the right answer.
    std::string_view m_last_uri;
    Ns m_last_ns = Ns::None;
};

} // namespace

// An attribute is dropped on an exact name match, or when it shares the prefix's namespace and its
// local name starts with the prefix. A prefix of rsid, for example, drops both rsidR and rsidRPr.
// `elements` plays no part here.
bool VolatileProps::keeps(Ns ns, std::string_view local) const {
    if (std::ranges::find(attributes, Name{ns, local}) != attributes.end())
        return false;
    return !(prefix && prefix->first == ns && local.starts_with(prefix->second));
}

bool Element::any(const std::vector<Name>& names) const { return std::ranges::find(names, name()) != names.end(); }

// An attribute whose value did not resolve is passed over as if absent. The result is a copy and
// stays valid after the event.
std::optional<std::string> Element::attr(Name wanted) const {
    for (const auto& attribute : attributes)
        if (attribute.resolved && attribute.ns == wanted.first && attribute.local == wanted.second)
            return std::string(attribute.value);
    return std::nullopt;
}

// Sorting by namespace, local name and raw value makes the key independent of the order in which
// attributes were written. Unresolved attributes are included, through their raw text.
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

// The closing semicolon marks where one element ends when several of these strings are joined.
std::string Element::canonical(const VolatileProps& volatile_props) const {
    std::string out(ns_name(ns));
    out += ':';
    out += local;
    out += canonical_attributes(volatile_props);
    out += ';';
    return out;
}

Result<void> read_events(std::string_view bytes, const std::function<void(const Event&)>& handler) {
    // A part of exactly the int maximum is still accepted; anything larger fails before parsing
    // starts.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail(CoreError::convert("document xml: part too large"));
    Collector collector(bytes, handler);
    // Translation keeps an undeclared entity as written rather than failing the part.
    return document::xml::read_events(
        bytes, collector, {.entities = document::xml::EntityPolicy::KeepVerbatim, .error_prefix = "document xml: "});
}

} // namespace core::doc_translate::xml

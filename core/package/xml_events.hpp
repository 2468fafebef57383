// Reading one XML part as a stream of events, each with the byte range it
// occupies in the input, so that a caller can patch the part by ranges instead
// of re-serialising it. The expat setup is the element tree's: entity
// declarations stop the parse (they are the one way to make a small part
// expand without bound or pull in outside files) and nesting past max_depth is
// refused. Namespace prefixes are resolved here; an undeclared prefix resolves
// to no namespace rather than failing the part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error/core_error.hpp"

namespace core::document::xml {

// Half-open [begin, end) byte offsets into the input handed to read_events.
struct ByteRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};

// The namespace of xmlns and xmlns:* attributes.
inline constexpr std::string_view xmlns_uri = "http://www.w3.org/2000/xmlns/";

struct QName {
    std::string_view qualified; // as written, "w:p"
    std::string_view prefix;    // "w"; empty when there is none
    std::string_view local;     // "p"
    std::string_view uri;       // empty for no namespace or an undeclared prefix
};

struct EventAttribute {
    QName name; // unprefixed attributes are in no namespace
    std::string_view value; // references expanded, white space normalised
    // The value as written, quotes excluded; none for a value a DTD defaulted.
    std::optional<ByteRange> raw;
    // False when the written value references an entity kept verbatim: expat
    // leaves such references out of `value`.
    bool complete = true;
    bool defaulted = false; // supplied by a DTD, not written in the tag; listed after the written ones
};

struct Event {
    // Empty is a tag written <a/>, which has no End. Other is a comment or a
    // processing instruction inside or outside the root.
    enum class Kind : std::uint8_t { Start, End, Empty, Text, Other };
    enum class Markup : std::uint8_t { Comment, Instruction };

    Kind kind = Kind::Other;
    ByteRange range;                            // the whole tag, character data or markup
    QName name;                                 // Start, End, Empty
    std::span<const EventAttribute> attributes; // Start, Empty: xmlns declarations included, in document order
    // Text: decoded character data, one reference or stretch at a time (a
    // reference kept verbatim comes as written). Other: the comment's body or
    // the instruction's data.
    std::string_view text;
    Markup markup = Markup::Comment; // Other
    std::string_view target;         // Other, an instruction's target
};

enum class EntityPolicy : std::uint8_t {
    Refuse,       // a reference to an unknown entity fails the parse
    KeepVerbatim, // it becomes a Text event "&name;" over its own range
};

struct EventOptions {
    EntityPolicy entities = EntityPolicy::Refuse;
    // Honour an encoding="…" declaration instead of reading UTF-8; event text
    // is UTF-8 either way and ranges stay offsets into the input bytes.
    bool declared_encoding = false;
    // Resolve prefixes; without it every `uri` is empty, which saves tracking
    // declarations for a reader that keeps qualified names.
    bool namespaces = true;
    // Find where each attribute value was written; without it `raw` stays
    // empty and `complete` true, which saves a walk over every tag.
    bool value_ranges = true;
    // Failures are Convert errors whose text begins with this.
    std::string_view error_prefix = "malformed xml: ";
};

// Receives events in document order. Everything an event views lives only
// for the call. An error stops the parse and read_events returns it as is.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual Result<void> on_event(const Event& event) = 0;
};

// Parses `bytes` as one document. Beside sink errors, fails on malformed
// markup, unclosed elements, no root, an entity declaration, an unknown
// entity under Refuse and nesting past max_depth (declared in xml.hpp).
Result<void> read_events(std::string_view bytes, EventSink& sink, const EventOptions& options = {});

// As above with a callable taking const Event& and returning Result<void>.
template <typename Handler>
    requires(!std::is_base_of_v<EventSink, std::remove_cvref_t<Handler>>)
Result<void> read_events(std::string_view bytes, Handler&& handler, const EventOptions& options = {}) {
    struct Adapter final : EventSink {
        explicit Adapter(Handler& h) : handler(h) {}
        Result<void> on_event(const Event& event) override { return handler(event); }
        Handler& handler;
    } adapter(handler);
    return read_events(bytes, static_cast<EventSink&>(adapter), options);
}

} // namespace core::document::xml

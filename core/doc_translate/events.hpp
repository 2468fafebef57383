// The event stream of one XML part, each event with the byte range it came
// from, so later stages can edit the part by ranges instead of re-serialising
// it. Start tags keep raw attribute values for formatting keys. Events are
// handed over one at a time and view the parser's buffers: a handler copies
// what it keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/doc_translate/markup.hpp"
#include "core/doc_translate/xml.hpp"

namespace core::doc_translate::xml {

struct Attribute {
    Ns ns = Ns::None;
    std::string_view local;
    std::string_view value; // normalised
    std::string_view raw;   // as written, references unexpanded; a view into the part
    std::optional<markup::Range> raw_range; // of `raw` in the part; none for a value not written there
    bool resolved = true; // false when `raw` names an undeclared entity: the value is then absent
};

// Which attributes are left out of formatting identity.
struct VolatileProps {
    std::optional<std::pair<Ns, std::string_view>> prefix;
    std::vector<Name> elements;
    std::vector<Name> attributes;
    bool keeps(Ns ns, std::string_view local) const;
};

struct Element {
    Ns ns = Ns::None;
    std::string_view local;
    std::vector<Attribute> attributes; // document order, namespace declarations left out

    Name name() const { return {ns, local}; }
    bool any(const std::vector<Name>& names) const;
    std::optional<std::string> attr(Name wanted) const;
    bool has_attr(Name wanted) const { return attr(wanted).has_value(); }
    std::string canonical_attributes(const VolatileProps& volatile_props) const;
    std::string canonical(const VolatileProps& volatile_props) const;
};

struct Event {
    enum class Kind : std::uint8_t { Start, End, Empty, Text, Other };
    Kind kind = Kind::Other;
    markup::Range range;
    Element element; // Start, Empty; End carries only ns and local
    std::string_view text; // Text: decoded character data (one reference or stretch)
};

// In document order; what an event views lives only for the call. Malformed
// markup, mismatched tags or invalid UTF-8 is Convert "document xml: …".
Result<void> read_events(std::string_view bytes, const std::function<void(const Event&)>& handler);

} // namespace core::doc_translate::xml

/*
 * Checks the streaming XML reader, which hands each event to a callback together with the range of
 * input bytes it came from. Most tests turn the events into one line of text each and compare the
 * whole list, so a wrong range, name or value shows up as a readable difference. The rest cover
 * the options for entities, encoding and error prefix, and how failures in the input or in the
 * callback come back to the caller.
 */
#include "core/package/xml_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core::document::xml {
namespace {

// Ranges are half open: the end is the offset just past the last byte.
std::string_view slice(std::string_view bytes, ByteRange range) {
    return bytes.substr(range.begin, range.end - range.begin);
}

// The namespace stands in braces before the local name, so a name without a namespace reads "{}a".
std::string name_of(const QName& name) { return "{" + std::string(name.uri) + "}" + std::string(name.local); }

// One line per event: its kind, the bytes its range covers, and what it says.
std::string describe(std::string_view bytes, const Event& event) {
    // Indexed by the numeric value of the kind, so the order must match that of the enum.
    static constexpr const char* kinds[] = {"start", "end", "empty", "text", "other"};
    std::string line = std::string(kinds[static_cast<int>(event.kind)]) + " [" + std::string(slice(bytes, event.range)) + "]";
    switch (event.kind) {
    case Event::Kind::Start:
    case Event::Kind::Empty:
        line += " " + name_of(event.name);
        for (const auto& attribute : event.attributes) {
            line += " " + name_of(attribute.name) + "=" + std::string(attribute.value);
            // The written form follows in parentheses. "(-)" means the attribute has no place in
            // the input, which differs from "()", an empty value that was written. A "!" marks a
            // value that could not be fully decoded.
            line += attribute.raw ? "(" + std::string(slice(bytes, *attribute.raw)) + ")" : "(-)";
            if (!attribute.complete)
                line += "!";
        }
        break;
    case Event::Kind::End:
        line += " " + name_of(event.name);
        break;
    case Event::Kind::Text:
        line += " " + std::string(event.text);
        break;
    case Event::Kind::Other:
        line += event.markup == Event::Markup::Comment ? " comment " : " pi " + std::string(event.target) + " ";
        line += event.text;
        break;
    }
    return line;
}

Result<std::vector<std::string>> trace(std::string_view bytes, const EventOptions& options = {}) {
    std::vector<std::string> lines;
    // A failed read returns its error from here and drops the lines gathered so far. Each line is
    // an owned string, so the list does not depend on the events after the callback ends.
    TRY(read_events(
        bytes,
        [&](const Event& event) -> Result<void> {
            lines.push_back(describe(bytes, event));
            return {};
        },
        options));
    return lines;
}

// The label ends up in the test name, so it is limited to letters, digits and underscores.
struct TraceCase {
    const char* label;
    std::string_view input;
    std::vector<std::string> events;
};

// Text is split at references, so "x&amp;y" gives three events, each with its own bytes. Attribute
// ranges leave out the quotes, and a line break in a value is decoded as a space. Declarations
// apply to the element that carries them: p:y already resolves to u2. An unbound prefix such as q
// gives an empty namespace, and attributes without a prefix do not take the default one. A CDATA
// range covers only the content. The XML declaration and the document type yield no event.
const TraceCase trace_cases[] = {
    {"ranges_of_tags_text_and_markup",
     "<?xml version=\"1.0\"?><!--lead--><a>x&amp;y<b/><?pi  data?></a>",
     {"other [<!--lead-->] comment lead", "start [<a>] {}a", "text [x] x", "text [&amp;] &", "text [y] y",
      "empty [<b/>] {}b", "other [<?pi  data?>] pi pi data", "end [</a>] {}a"}},
    {"attribute_values_decoded_beside_their_written_ranges",
     "<a  v = 'x&lt;y' w=\"a\nb\" z=\"\"/>",
     {"empty [<a  v = 'x&lt;y' w=\"a\nb\" z=\"\"/>] {}a {}v=x<y(x&lt;y) {}w=a b(a\nb) {}z=()"}},
    {"prefixes_resolved_and_scoped",
     "<r xmlns='d' xmlns:p='u1'><p:x p:a='1' b='2'><p:y xmlns:p='u2' p:a='3'/></p:x><q:z/></r>",
     {"start [<r xmlns='d' xmlns:p='u1'>] {d}r {http://www.w3.org/2000/xmlns/}xmlns=d(d) "
      "{http://www.w3.org/2000/xmlns/}p=u1(u1)",
      "start [<p:x p:a='1' b='2'>] {u1}x {u1}a=1(1) {}b=2(2)",
      "empty [<p:y xmlns:p='u2' p:a='3'/>] {u2}y {http://www.w3.org/2000/xmlns/}p=u2(u2) {u2}a=3(3)",
      "end [</p:x>] {u1}x", "empty [<q:z/>] {}z", "end [</r>] {d}r"}},
    {"empty_default_undeclares",
     "<a xmlns='d'><b xmlns=''/><c/></a>",
     {"start [<a xmlns='d'>] {d}a {http://www.w3.org/2000/xmlns/}xmlns=d(d)",
      "empty [<b xmlns=''/>] {}b {http://www.w3.org/2000/xmlns/}xmlns=()", "empty [<c/>] {d}c", "end [</a>] {d}a"}},
    {"xml_prefix_is_bound",
     "<a xml:space='preserve'> </a>",
     {"start [<a xml:space='preserve'>] {}a {http://www.w3.org/XML/1998/namespace}space=preserve(preserve)",
      "text [ ]  ", "end [</a>] {}a"}},
    {"open_and_close_written_apart_is_not_empty", "<a></a>", {"start [<a>] {}a", "end [</a>] {}a"}},
    {"cdata_content_is_text", "<a><![CDATA[<x>]]></a>", {"start [<a>] {}a", "text [<x>] <x>", "end [</a>] {}a"}},
    {"dtd_default_listed_last_without_range",
     "<!DOCTYPE a [<!ATTLIST a d CDATA \"x\">]><a v='1'/>",
     {"empty [<a v='1'/>] {}a {}v=1(1) {}d=x(-)"}},
};

class XmlEventTrace : public testing::TestWithParam<TraceCase> {};

TEST_P(XmlEventTrace, ReportsEachEventWithItsBytes) {
    const auto found = trace(GetParam().input);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(*found, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(XmlEvents, XmlEventTrace, testing::ValuesIn(trace_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(XmlEvents, UnknownEntitiesAreRefusedOrKeptAsWritten) {
    constexpr std::string_view input = "<a v='1&nbsp;2'>x&nbsp;y</a>";
    const auto refused = trace(input);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "conversion error: malformed xml: unknown entity nbsp");

    // When kept, the reference is an event of its own in text, but it is left out of an
    // attribute's value: "1&nbsp;2" becomes "12". The value is then flagged as incomplete, and
    // only its written range still shows the reference.
    const auto kept = trace(input, {.entities = EntityPolicy::KeepVerbatim});
    ASSERT_TRUE(kept) << kept.error().text();
    EXPECT_EQ(*kept, (std::vector<std::string>{"start [<a v='1&nbsp;2'>] {}a {}v=12(1&nbsp;2)!", "text [x] x",
                                               "text [&nbsp;] &nbsp;", "text [y] y", "end [</a>] {}a"}));
}

TEST(XmlEvents, EntityDeclarationsAndDepthAreRefusedUnderEitherPolicy) {
    std::string deep;
    // One element more than the 1000 levels allowed. None of them is closed, yet the depth error
    // must be the one reported, since it occurs before the end of the input is reached.
    for (int i = 0; i < 1001; ++i)
        deep += "<d>";
    for (const auto policy : {EntityPolicy::Refuse, EntityPolicy::KeepVerbatim}) {
        // The prefix takes the place of the default "malformed xml: " wording, while the outer
        // "conversion error: " stays.
        const EventOptions options{.entities = policy, .error_prefix = "part: "};
        const auto declared = trace("<!DOCTYPE a [<!ENTITY e \"xx\">]><a>&e;</a>", options);
        ASSERT_FALSE(declared);
        EXPECT_EQ(declared.error().text(), "conversion error: part: entity declarations are not allowed (e)");
        const auto too_deep = trace(deep, options);
        ASSERT_FALSE(too_deep);
        EXPECT_EQ(too_deep.error().text(), "conversion error: part: elements nested deeper than 1000 levels");
    }
}

TEST(XmlEvents, ASinkErrorStopsTheParseAndComesBackAsIs) {
    int seen = 0;
    const auto result = read_events("<a><b/><c/><d/></a>", [&](const Event& event) -> Result<void> {
        ++seen;
        if (event.kind == Event::Kind::Empty)
            return fail(CoreError::pdf("stop here"));
        return {};
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::Pdf);
    // The start of a and the empty b reach the callback; c and d must not.
    EXPECT_EQ(seen, 2);
}

TEST(XmlEvents, DeclaredEncodingIsReadOnlyWhenAsked) {
    constexpr std::string_view latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>";
    const auto decoded = trace(latin1, {.declared_encoding = true});
    ASSERT_TRUE(decoded) << decoded.error().text();
    // The range still points at the single byte in the input, while the text has been converted to
    // the two-byte UTF-8 form. Index 1 skips the start tag.
    EXPECT_EQ((*decoded)[1], "text [\xE9] \xC3\xA9");
    EXPECT_FALSE(trace(latin1)) << "read as UTF-8, the byte is invalid";

    using namespace std::string_view_literals;
    // Little-endian UTF-16 with its byte order mark. The sv suffix is needed to keep the zero
    // bytes. Only the kinds are compared, because slices of this input would not be readable text.
    const auto utf16 = "\xFF\xFE<\0a\0>\0<\0b\0/\0>\0<\0/\0a\0>\0"sv;
    std::vector<Event::Kind> kinds;
    const auto read = read_events(
        utf16,
        [&](const Event& event) -> Result<void> {
            kinds.push_back(event.kind);
            return {};
        },
        {.declared_encoding = true});
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(kinds, (std::vector{Event::Kind::Start, Event::Kind::Empty, Event::Kind::End}));
}

TEST(XmlEvents, MalformedInputFailsWithPositions) {
    const auto broken = trace("<a>\n<b></a>");
    ASSERT_FALSE(broken);
    // Lines and columns count from 1. On the second line "<b>" takes columns 1 to 3 and "</"
    // columns 4 and 5, so column 6 is the name that does not match.
    EXPECT_EQ(broken.error().text(), "conversion error: malformed xml: mismatched tag (line 2, column 6)");
    // A comment by itself is well-formed markup, but without a root element the input is still
    // refused, this time with no position in the message.
    const auto none = trace("<!-- only -->");
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().text(), "conversion error: malformed xml: no root element");
}

} // namespace
} // namespace core::document::xml

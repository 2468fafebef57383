/*
 * Checks the XML parser and writer against each other. Two tables carry the bulk: accepted markup
 * is parsed, written back and compared exactly, while refused markup must give a Convert error
 * with a known message. Single tests cover escaping, namespaces and the stack helpers, through
 * which opened elements collect children until they are closed into a node list or attached as the
 * root. The last test takes the deepest accepted tree through parsing, copying, searching and
 * writing on a small thread stack.
 */
#include "core/package/xml.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

namespace core::document::xml {
namespace {

// A parse failure comes back as text starting with ERROR, so a failing case shows its reason in
// the comparison instead of dereferencing an empty result.
std::string round_trip(std::string_view markup) {
    auto root = parse(markup);
    if (!root)
        return "ERROR " + root.error().text();
    return root->to_xml();
}

struct RoundTripCase {
    const char* label;
    std::string_view input;
    std::string_view written;
};

// A carriage return given as a reference is written as one again, since a bare one would turn into
// a line feed at the next parse. The same holds for newline and tab in attributes, which would
// turn into spaces. In the Latin-1 case the single byte E9 comes out as the UTF-8 pair C3 A9.
const RoundTripCase round_trip_cases[] = {
    {"bom_skipped", "\xEF\xBB\xBF<a/>", "<a/>"},
    {"cdata_joins_text", "<a>x<![CDATA[<y>]]>z</a>", "<a>x&lt;y&gt;z</a>"},
    {"empty_pair_is_short", "<a></a>", "<a/>"},
    {"carriage_return_reference", "<a>&#13;</a>", "<a>&#13;</a>"},
    {"crlf_becomes_lf", "<a>x\r\ny\rz</a>", "<a>x\ny\nz</a>"},
    {"attribute_newline_becomes_space", "<a v=\"x\ny\"/>", "<a v=\"x y\"/>"},
    {"attribute_newline_reference_kept", "<a v=\"x&#10;y&#9;z\"/>", "<a v=\"x&#10;y&#9;z\"/>"},
    {"predefined_entities", "<a t='&apos;&quot;'>&lt;&gt;&amp;&apos;&quot;</a>", "<a t=\"'&quot;\">&lt;&gt;&amp;'\"</a>"},
    {"prefixes_and_order_kept", "<w:p xmlns:w=\"u\" w:b=\"1\" a=\"2\"/>", "<w:p xmlns:w=\"u\" w:b=\"1\" a=\"2\"/>"},
    {"comment_before_root_dropped", "<!--lead--><a><!-- in --><?pi  data?></a>", "<a><!-- in --><?pi data?></a>"},
    {"whitespace_text_kept", "<a>\n  <b/>\n</a>", "<a>\n  <b/>\n</a>"},
    {"declaration_and_doctype_ignored", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "<a/>"},
    {"latin1_declaration_decoded", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", "<a>\xC3\xA9</a>"},
    {"astral_character_reference", "<a>&#x1F600;</a>", "<a>\xF0\x9F\x98\x80</a>"},
    {"dtd_default_attribute_not_added", "<!DOCTYPE a [<!ATTLIST a d CDATA \"x\">]><a/>", "<a/>"},
};

class XmlRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(XmlRoundTrip, ParsesAndWritesCanonically) {
    EXPECT_EQ(round_trip(GetParam().input), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Xml, XmlRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto& info) { return std::string(info.param.label); });

struct FailureCase {
    const char* label;
    std::string input;
    std::string_view message; // exact, or a prefix when it ends in "…"
};

std::string nested(std::size_t depth) {
    std::string out;
    for (std::size_t i = 0; i < depth; ++i)
        out += "<d>";
    for (std::size_t i = 0; i < depth; ++i)
        out += "</d>";
    return out;
}

// Ten lol make lol2 and ten lol2 make lol3, so lol3 would stand for 300 characters. The expected
// error names lol, the first declaration, so declaring is refused before any reference counts. It
// must stay above failure_cases, which copies it while globals are initialised in order.
const std::string billion_laughs = R"(<?xml version="1.0"?>
<!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">
<!ENTITY lol3 "&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;">]>
<lolz a="&lol3;">&lol3;</lolz>)";

// A message that is only the prefix and an ellipsis leaves the detailed wording open. In
// external_subset_reference the outside DTD is not itself the error; the undeclared reference is.
const FailureCase failure_cases[] = {
    {"unknown_entity", "<a>&nbsp;</a>", "malformed xml: unknown entity nbsp"},
    {"unknown_entity_in_attribute", "<a v='&nbsp;'/>", "malformed xml: unknown entity nbsp"},
    {"mismatched_end_tag", "<a><b></a>", "malformed xml: mismatched tag…"},
    {"lone_end_tag", "</a>", "malformed xml: …"},
    {"empty_input", "", "malformed xml: no root element"},
    {"only_prolog", "<?xml version=\"1.0\"?><!-- x -->", "malformed xml: no root element"},
    {"unclosed", "<a><b>", "malformed xml: unclosed element"},
    {"truncated_in_text", "<a><b>some text", "malformed xml: unclosed element"},
    {"truncated_in_tag", "<a><b attr=\"x", "malformed xml: …"},
    {"repeated_attribute", "<a x='1' x='2'/>", "malformed xml: duplicate attribute…"},
    {"invalid_character_reference", "<a>&#1;</a>", "malformed xml: …"},
    {"invalid_utf8", "<a>\xC3\x28</a>", "malformed xml: …"},
    {"billion_laughs", billion_laughs, "malformed xml: entity declarations are not allowed (lol)"},
    {"external_entity", "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
     "malformed xml: entity declarations are not allowed (x)"},
    {"parameter_entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM \"http://127.0.0.1:9/x\"> %p;]><a/>",
     "malformed xml: entity declarations are not allowed (p)"},
    {"external_subset_reference", "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a>&x;</a>",
     "malformed xml: unknown entity x"},
    {"too_deep", nested(100000), "malformed xml: elements nested deeper than 1000 levels"},
};

class XmlFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(XmlFailure, FailsWithConvertError) {
    auto result = parse(GetParam().input);
    ASSERT_FALSE(result) << result->to_xml();
    EXPECT_EQ(result.error().kind(), ErrorKind::Convert);
    auto text = *result.error().as_text();
    auto expected = GetParam().message;
    // The ellipsis takes three bytes in UTF-8, hence the 3 removed before the prefix comparison.
    if (expected.ends_with("…"))
        EXPECT_TRUE(text.starts_with(expected.substr(0, expected.size() - 3))) << text;
    else
        EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Xml, XmlFailure, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Xml, SerializeWritesTheFixedDeclarationAndNoBom) {
    auto out = serialize(Element("a"));
    EXPECT_EQ(out, std::string(declaration) + "\n<a/>");
    EXPECT_EQ(declaration.size(), 55u);
}

// Double quote, tab and newline are escaped in attributes alone, while the carriage return stays
// raw only as character data. The count of 3 covers the dropped 1B, the dropped noncharacter EF BF
// BF and the cut-off C3, which is replaced by EF BF BD.
TEST(Xml, EscapesPerMode) {
    std::string text, attribute, character_data;
    escape_into("a&<>\"'\t\n\r", EscapeMode::Text, text);
    escape_into("a&<>\"'\t\n\r", EscapeMode::Attribute, attribute);
    EXPECT_EQ(escape_into("a&<>\"'\t\n\r\x1B\xEF\xBF\xBF\xC3", EscapeMode::CharacterData, character_data), 3u);
    EXPECT_EQ(text, "a&amp;&lt;&gt;\"'\t\n&#13;");
    EXPECT_EQ(attribute, "a&amp;&lt;&gt;&quot;'&#9;&#10;&#13;");
    EXPECT_EQ(character_data, "a&amp;&lt;&gt;\"'\t\n\r\xEF\xBF\xBD");
}

TEST(Xml, ForbiddenCharactersAreLeftOutAndCountedSoOutputReparses) {
    // Eight characters are counted: two in the attribute, three in this text and three in the next
    // child, where the null and EF BF BE vanish and the cut-off C3 is replaced.
    auto e = Element("a").with_attr("v", std::string("x\x1By\x0B", 4)).with_text("esc\x1B vt\x0B ff\x0C nul");
    // The length argument keeps the null, which would otherwise end the string. The literal is
    // split because b, a and d would be read as further hex digits of the escape.
    e.children.emplace_back(Text{std::string("\0", 1) + "\xEF\xBF\xBE" + "bad\xC3"});
    std::string out;
    EXPECT_EQ(serialize_into(e, out), 8u);
    auto again = parse(out);
    ASSERT_TRUE(again) << again.error().text();
    EXPECT_EQ(again->attr("v"), "xy");
    EXPECT_EQ(again->text(), "esc vt ff nulbad\xEF\xBF\xBD");
}

TEST(Xml, EnsureNamespaceKeepsAnExistingDeclaration) {
    auto e = Element("w:document").with_attr("xmlns:w", "old");
    ensure_namespace(e, "w", "new");
    ensure_namespace(e, "r", "rel");
    EXPECT_EQ(e.to_xml(), "<w:document xmlns:w=\"old\" xmlns:r=\"rel\"/>");
}

// Adjacent text joins until another node comes between: a and b become ab, and c starts anew after
// the comment. With no element open, text is discarded and an element becomes the root.
TEST(Xml, TreeBuildingHelpersMergeTextAndPlaceRoots) {
    Stack stack;
    std::optional<Element> root;
    push_text(stack, "dropped");
    stack.push_back(Element("p"));
    push_text(stack, "a");
    push_text(stack, "b");
    attach(stack, root, Raw{"<!--c-->"});
    push_text(stack, "c");
    std::vector<Node> top;
    close(stack, top);
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].element()->to_xml(), "<p>ab<!--c-->c</p>");
    attach(stack, root, Text{"ignored"});
    attach(stack, root, Element("r"));
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "r");
}

TEST(Xml, OpenRefusesBadNamesAndRepeatedAttributes) {
    std::vector<Attribute> attrs{{"a", "1"}, {"b", "2"}};
    ASSERT_TRUE(open("w:p", attrs));
    EXPECT_EQ(open("w:p", attrs)->attrs, attrs);
    EXPECT_FALSE(open("bad\xFF", {}));
    attrs.push_back({"a", "3"});
    EXPECT_FALSE(open("w:p", attrs));
}

// The program's job threads get 1 MiB stacks on the target system.
void run_on_small_stack(std::function<void()> body) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
    pthread_t thread;
    auto trampoline = [](void* arg) -> void* {
        (*static_cast<std::function<void()>*>(arg))();
        return nullptr;
    };
    // body is handed over by address, which holds because the join below waits for the thread
    // before this function returns.
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Each walk over the tree, and its destruction, has to fit into 1 MiB at max_depth levels; one
// level more must be refused by the parser.
TEST(Xml, DeepestAcceptedTreeIsWalkedOnASmallStack) {
    run_on_small_stack([] {
        auto markup = nested(max_depth);
        auto root = parse(markup);
        ASSERT_TRUE(root) << root.error().text();
        auto copy = *root;
        EXPECT_EQ(copy, *root);
        EXPECT_EQ(root->find("missing"), nullptr);
        EXPECT_EQ(root->descendants("d").size(), max_depth - 1);
        EXPECT_EQ(root->text(), "");
        // At depth 3 the outer two levels would take 7 bytes each and the innermost 4, so 18 in
        // all.
        EXPECT_EQ(root->to_xml().size(), (max_depth - 1) * 7 + 4) << "the innermost element writes short";
        EXPECT_FALSE(parse(nested(max_depth + 1)));
    });
}

} // namespace
} // namespace core::document::xml

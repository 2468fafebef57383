/*
 * Checks the XML element tree: looking up attributes and children, changing them, comparing
 * elements and writing them out. Trees are either built by chained calls or parsed from short
 * markup, and results are compared as values or as the exact text written. Much of it pins the
 * difference between a full name such as "w:p" and its local part "p".
 */
#include "core/package/xml_element.hpp"

#include <gtest/gtest.h>

#include "core/package/xml.hpp"

namespace core::document::xml {
namespace {

Element parsed(std::string_view markup) {
    auto element = parse(markup);
    // EXPECT is used because ASSERT can only return from a void function. After a failed parse the
    // caller gets an empty element, so the test carries on with a recorded failure.
    EXPECT_TRUE(element) << element.error().text();
    return element ? std::move(*element) : Element{};
}

TEST(Element, AttrMatchesLocalNameAndQattrTheFullName) {
    auto e = Element("w:rPr").with_attr("w:val", "a").with_attr("val", "b");
    // Both attributes have the local name "val", and the first in order wins. A prefixed argument
    // finds nothing here, since it is compared with the local part alone.
    EXPECT_EQ(e.attr("val"), "a");
    EXPECT_EQ(e.qattr("val"), "b");
    EXPECT_EQ(e.attr("w:val"), std::nullopt);
    EXPECT_EQ(e.attr("missing"), std::nullopt);
}

TEST(Element, SetAttrReplacesInPlaceAndKeepsOrder) {
    auto e = Element("x").with_attr("a", "1").with_attr("w:val", "2").with_attr("c", "3");
    e.set_attr("w:val", "9");
    // Setting goes by the full name, so "val" does not overwrite "w:val" but is appended as the
    // fourth attribute.
    e.set_attr("val", "new");
    ASSERT_EQ(e.attrs.size(), 4u);
    EXPECT_EQ(e.attrs[1], (Attribute{"w:val", "9"}));
    EXPECT_EQ(e.attrs[3], (Attribute{"val", "new"}));
}

TEST(Element, ChildFindAndCollectUseLocalNamesInPreOrder) {
    auto root = parsed("<a><w:p/><x:b><c id='1'/></x:b><c id='2'/></a>");
    ASSERT_NE(root.child("p"), nullptr);
    EXPECT_EQ(root.child("p")->name, "w:p");
    EXPECT_EQ(root.child("w:p"), nullptr);
    ASSERT_NE(root.find("c"), nullptr);
    // The search goes down into x:b before moving on to the next sibling, so the deeper c with id
    // 1 comes before the root's own c with id 2.
    EXPECT_EQ(root.find("c")->attr("id"), "1");
    EXPECT_EQ(root.find("a"), nullptr) << "the element itself is never a result";

    auto nested = parsed("<r><b id='outer'><b id='inner'/></b></r>");
    // A match does not end the search below it: the inner b is found as well, after the outer one.
    auto found = nested.descendants("b");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->attr("id"), "outer");
    EXPECT_EQ(found[1]->attr("id"), "inner");
}

TEST(Element, TextSkipsRawNodes) {
    // The comment is held as a raw node and adds nothing, while text from nested elements is
    // joined in document order.
    EXPECT_EQ(parsed("<p>x<!--c-->y<q>z</q></p>").text(), "xyz");
}

TEST(Element, EqualityIsOrderSensitiveAndTellsTextFromRaw) {
    auto ab = Element("e").with_attr("a", "1").with_attr("b", "2");
    auto ba = Element("e").with_attr("b", "2").with_attr("a", "1");
    EXPECT_NE(ab, ba);
    // The same characters are stored as two kinds of node, and the kind alone must make the
    // elements differ.
    Element text("e"), raw("e");
    text.push(Text{"<!--x-->"});
    raw.push(Raw{"<!--x-->"});
    EXPECT_NE(text, raw);
    EXPECT_EQ(ab, ab.shallow());
}

TEST(Element, EmptyTextNodeWritesStartAndEndTag) {
    EXPECT_EQ(Element("a").to_xml(), "<a/>");
    // An empty text node still counts as content, which lets a tree keep the written difference
    // between the two forms.
    EXPECT_EQ(Element("a").with_text("").to_xml(), "<a></a>");
}

TEST(Element, ExtendElementsTakesListsAndOptionals) {
    Element e("root");
    e.extend_elements(std::vector<Element>{Element("a"), Element("b")});
    // An empty optional adds nothing, so the count below is 3.
    e.extend_elements(std::optional<Element>{});
    e.extend_elements(std::optional<Element>{Element("c")});
    EXPECT_EQ(e.to_xml(), "<root><a/><b/><c/></root>");
    std::size_t count = 0;
    for (auto& child : e.elements_mut()) {
        child.set_attr("n", "1");
        ++count;
    }
    EXPECT_EQ(count, 3u);
}

// A trailing colon leaves an empty name instead of falling back to the whole text.
TEST(Element, LocalNameIsTextAfterLastColon) {
    EXPECT_EQ(local("w:p"), "p");
    EXPECT_EQ(local("a:b:c"), "c");
    EXPECT_EQ(local("x:"), "");
    EXPECT_EQ(local("plain"), "plain");
}

} // namespace
} // namespace core::document::xml

// Strict's names and their Transitional equals, both ways, and what a
// relationship part adds in its own terms.
#include <gtest/gtest.h>

#include "core/package/conformance.hpp"
#include "core/package/relationships.hpp"
#include "core/package/xml.hpp"

namespace core::document::opc {
namespace {

// Names are compared as whole strings. Where strict is filled in, it must be the exact
// counterpart, so that mapping there and back gives the starting name.
struct NameCase {
    std::string_view transitional;
    std::string_view strict; // empty: the name is the same in both
};

// Mapping is more than a change of host. The year segment goes, and extended-properties becomes
// extendedProperties, so a plain swap of prefixes would get that row wrong.
const NameCase name_cases[] = {
    {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", "http://purl.oclc.org/ooxml/wordprocessingml/main"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering",
     "http://purl.oclc.org/ooxml/officeDocument/relationships/numbering"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
     "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"},
    {"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
     "http://purl.oclc.org/ooxml/officeDocument/relationships/extendedProperties"},
    {"http://schemas.openxmlformats.org/spreadsheetml/2006/main", "http://purl.oclc.org/ooxml/spreadsheetml/main"},
    {"http://schemas.openxmlformats.org/presentationml/2006/main", "http://purl.oclc.org/ooxml/presentationml/main"},
    {"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
     "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing"},
    {"http://schemas.openxmlformats.org/drawingml/2006/picture", "http://purl.oclc.org/ooxml/drawingml/picture"},
    // The package layer's own names and markup compatibility are one in both.
    {"http://schemas.openxmlformats.org/package/2006/relationships", ""},
    {"http://schemas.openxmlformats.org/package/2006/content-types", ""},
    {"http://schemas.openxmlformats.org/markup-compatibility/2006", ""},
    {"http://schemas.microsoft.com/office/word/2010/wordml", ""},
    {"urn:oasis:names:tc:opendocument:xmlns:text:1.0", ""},
};

TEST(Conformance, NamesMapBothWays) {
    for (const auto& c : name_cases) {
        SCOPED_TRACE(c.transitional);
        // For a name common to both forms the expected Strict name is the Transitional one, so the
        // same checks show that mapping leaves it alone.
        const std::string_view strict_name = c.strict.empty() ? c.transitional : c.strict;
        EXPECT_EQ(strict(c.transitional), strict_name);
        EXPECT_EQ(transitional(strict_name), c.transitional);
        EXPECT_TRUE(same_name(strict_name, c.transitional));
        // A shared name does not count as Strict, or a package's own relationships namespace would
        // make it look Strict.
        EXPECT_EQ(is_strict(strict_name), !c.strict.empty());
        EXPECT_EQ(in_terms(c.transitional, Conformance::Transitional), c.transitional);
        EXPECT_EQ(in_terms(c.transitional, Conformance::Strict), strict_name);
    }
    // The host and family match across the two forms, but header and footer differ, so the last
    // segment must count as well.
    EXPECT_FALSE(same_name("http://purl.oclc.org/ooxml/officeDocument/relationships/header",
                           "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer"));
}

TEST(Conformance, MarkupTheProgramWroteIsPutInTerms) {
    // The sample holds names in double quotes, in single quotes and in a plain uri attribute,
    // because the rewrite must reach attribute values as well as namespace declarations. The
    // quotes themselves must stay as they were.
    const std::string markup = R"(<p:notes xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main" )"
                               R"(xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main'>)"
                               R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"/></p:notes>)";
    // Markup already in the wanted terms comes back exactly as it was.
    EXPECT_EQ(markup_in_terms(markup, Conformance::Transitional), markup);
    EXPECT_EQ(markup_in_terms(markup, Conformance::Strict),
              R"(<p:notes xmlns:p="http://purl.oclc.org/ooxml/presentationml/main" )"
              R"(xmlns:a='http://purl.oclc.org/ooxml/drawingml/main'>)"
              R"(<a:graphicData uri="http://purl.oclc.org/ooxml/drawingml/picture"/></p:notes>)");
    // The form is read from the names inside the markup, so the same notes element gives either
    // answer depending on how it was put.
    EXPECT_EQ(conformance_of(markup), Conformance::Transitional);
    EXPECT_EQ(conformance_of(markup_in_terms(markup, Conformance::Strict)), Conformance::Strict);
    // Strict's host alone, outside its vocabularies, says nothing.
    EXPECT_EQ(conformance_of("http://purl.oclc.org/ooxml/"), Conformance::Transitional);
}

TEST(Conformance, RelationshipsFindAndAddInTheirOwnTerms) {
    // The xmlns here is the package layer's, which both forms share. Only the Type values are
    // Strict, so the set has to take its conformance from them.
    auto rels = Relationships::parse(
        "word/document.xml",
        R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
        R"(<Relationship Id="rId1" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/numbering" Target="numbering.xml"/>)"
        R"(<Relationship Id="rId2" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/hyperlink" )"
        R"(Target="https://example.org/" TargetMode="External"/></Relationships>)");
    ASSERT_TRUE(rels) << rels.error().text();
    EXPECT_EQ(rels->conformance(), Conformance::Strict);
    // The caller asks with the Transitional name and still finds the Strict entry. The target,
    // numbering.xml, is resolved against the folder of word/document.xml.
    EXPECT_EQ(rels->by_type("http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering"), "word/numbering.xml");
    // A link already held is found by its Strict type; a new one speaks Strict.
    EXPECT_EQ(rels->link("https://example.org/"), "rId2");
    // Code that adds parts can keep using Transitional names; the set translates the type before
    // storing it. A footer type left in Transitional terms would mix both forms in one part.
    const std::string added = rels->add_part("http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer", "word/footer1.xml");
    const std::string text = xml::serialize(rels->root());
    // Searching for the returned id right beside the Strict type ties the two to one entry, so a
    // match elsewhere in the part cannot pass.
    EXPECT_NE(text.find(R"(Id=")" + added + R"(" Type="http://purl.oclc.org/ooxml/officeDocument/relationships/footer")"), std::string::npos)
        << text;

    // A new, empty set takes the terms it is told.
    auto fresh = Relationships::empty("word/header1.xml");
    // With no entries there is nothing to read the form from, so an empty set starts as
    // Transitional.
    EXPECT_EQ(fresh.conformance(), Conformance::Transitional);
    // The form is set before the part is added, because it decides the type that add_part writes.
    fresh.set_conformance(Conformance::Strict);
    fresh.add_part("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image", "word/media/a.png");
    EXPECT_NE(xml::serialize(fresh.root()).find("http://purl.oclc.org/ooxml/officeDocument/relationships/image"), std::string::npos);
}

} // namespace
} // namespace core::document::opc

/*
 * Builds small packages in memory to check how Parts is located and saved back, and how read_page
 * turns a section's markup into a PageSetup. The package tests go from package_of through
 * Parts::locate to either the located fields or the error text, and the saving tests then inspect
 * the package that Parts::save wrote to. The page tests wrap a fragment in a w:sectPr and compare
 * points. Tests share constants and helpers but no mutable state.
 */
#include "core/docx/parts.hpp"

#include <gtest/gtest.h>

#include "core/docx/page.hpp"
#include "core/package/xml.hpp"

#include <fmt/format.h>

#include <cmath>

namespace core::document::docx {
namespace {

using package::Package;

// Declares a default type for the xml extension and no overrides, so an override seen after a save
// must come from that save.
constexpr std::string_view content_types = R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="xml" ContentType="application/xml"/></Types>)";
constexpr std::string_view document_xml = R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body/></w:document>)";

std::string root_rels(std::string_view target) {
    return fmt::format(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{}" Target="{}"/></Relationships>)",
                       office_document_type, target);
}

Package package_of(std::vector<std::pair<std::string, std::string>> entries) {
    Package package;
    for (auto& [name, bytes] : entries)
        package.put(name, std::move(bytes));
    return package;
}

// Gives "ok" on success, so one string comparison covers both outcomes. The error's text is
// dereferenced unchecked, which limits this to errors that carry a text.
std::string error_of(const Result<Parts>& parts) { return parts ? "ok" : *parts.error().as_text(); }

TEST(Parts, LocateWithoutRootRelationshipsUsesTheDefaultMainPart) {
    auto package = package_of({{"[Content_Types].xml", std::string(content_types)}, {"word/document.xml", std::string(document_xml)}});
    auto parts = Parts::locate(package);
    ASSERT_TRUE(parts) << error_of(parts);
    EXPECT_EQ(parts->main, "word/document.xml");
    EXPECT_EQ(parts->styles.part(), std::nullopt);
    // Even without a styles part there is one style definition, so defs() is not empty here.
    EXPECT_EQ(parts->styles.defs().size(), 1u);
}

TEST(Parts, LocateFailures) {
    // Once a root relationship names a main part, its target is binding: word/document.xml exists
    // here, yet locate does not fall back to it.
    auto missing_target = package_of({{"_rels/.rels", root_rels("word/document2.xml")},
                                      {"[Content_Types].xml", std::string(content_types)},
                                      {"word/document.xml", std::string(document_xml)}});
    EXPECT_EQ(error_of(Parts::locate(missing_target)), "not a word document: missing word/document2.xml");
    auto no_types = package_of({{"word/document.xml", std::string(document_xml)}});
    EXPECT_EQ(error_of(Parts::locate(no_types)), "not a word document: missing [Content_Types].xml");
    // The target styles.xml is resolved against the main part's folder, giving word/styles.xml.
    // Its unclosed root makes the whole locate fail instead of being treated as absent styles.
    auto broken_styles = package_of({{"[Content_Types].xml", std::string(content_types)},
                                     {"word/document.xml", std::string(document_xml)},
                                     {"word/_rels/document.xml.rels",
                                      fmt::format(R"(<Relationships><Relationship Id="rId1" Type="{}" Target="styles.xml"/></Relationships>)", styles_type)},
                                     {"word/styles.xml", "<w:styles>"}});
    EXPECT_EQ(error_of(Parts::locate(broken_styles)), "malformed xml: unclosed element");
}

TEST(Parts, SavingUntouchedPartsWritesNothing) {
    auto package = package_of({{"[Content_Types].xml", std::string(content_types)}, {"word/document.xml", std::string(document_xml)}});
    auto parts = *Parts::locate(package);
    // Saving into a separate, empty package makes a written part visible in names().
    Package target;
    ASSERT_TRUE(Parts::save(std::move(parts), target));
    EXPECT_TRUE(target.names().empty());
}

TEST(Parts, ChangedNumberingAttachesANewPartAtTheMainPartsFolder) {
    // The main part sits at the package root, so the new part must become numbering.xml, not
    // word/numbering.xml.
    auto package = package_of({{"_rels/.rels", root_rels("document.xml")},
                               {"[Content_Types].xml", std::string(content_types)},
                               {"document.xml", std::string(document_xml)}});
    auto parts = *Parts::locate(package);
    parts.numbering.ensure(ListKind::Bullet);
    ASSERT_TRUE(Parts::save(std::move(parts), package));
    EXPECT_TRUE(package.contains("numbering.xml"));
    auto rels = *opc::Relationships::load(package, "document.xml");
    EXPECT_EQ(rels.by_type(numbering_type), "numbering.xml");
    auto types = **opc::ContentTypes::load(package);
    EXPECT_EQ(types.override_type("numbering.xml"),
              "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
    // Locating again proves that the saved relationship, type and part fit together: the list made
    // by ensure comes back as number id "1", level 0.
    auto again = Parts::locate(package);
    ASSERT_TRUE(again) << error_of(again);
    EXPECT_EQ(again->numbering.kind("1", 0), ListKind::Bullet);
}

// Binds the prefix to a dummy namespace, so these tests rely on the w: names and not on the real
// namespace address.
xml::Element section(std::string_view inner) {
    return *xml::parse(std::string("<w:sectPr xmlns:w=\"u\">") + std::string(inner) + "</w:sectPr>");
}

PageSetup page_of(std::string_view inner) {
    auto sect_pr = section(inner);
    return read_page(&sect_pr);
}

TEST(ReadPage, DefaultsSizesAndMargins) {
    EXPECT_EQ(read_page(nullptr), PageSetup{});
    // Page lengths are twentieths of a point: 12240 / 20 = 612 and 15840 / 20 = 792.
    auto letter = page_of(R"(<w:pgSz w:w="12240" w:h="15840"/>)");
    EXPECT_EQ(letter.width, 612.0f);
    EXPECT_EQ(letter.height, 792.0f);
    auto landscape = page_of(R"(<w:pgSz w:w="16838" w:h="11906" w:orient="landscape"/>)");
    // A4's sides in their nearest twentieths read as the exact sides.
    EXPECT_EQ(landscape, PageSetup::of(PaperSize::A4, Orientation::Landscape));
    auto margins = page_of(R"(<w:pgMar w:top="-1440" w:gutter="720" w:left="x" w:header="720"/>)");
    EXPECT_EQ(margins.margin_top, 72.0f);
    EXPECT_EQ(margins.margin_left, 72.0f);
    EXPECT_EQ(margins.header_distance, 36.0f);
    // Width and height are judged separately: "wide" leaves the default width while 15840 still
    // gives 792. The second w:pgSz is ignored, or the height would be 0.05.
    auto bad_width = page_of(R"(<w:pgSz w:w="wide" w:h="15840"/><w:pgSz w:w="1" w:h="1"/>)");
    EXPECT_EQ(bad_width.width, PageSetup{}.width);
    EXPECT_EQ(bad_width.height, 792.0f);
}

TEST(ReadPage, NonFiniteAndNonPositiveValuesKeepTheDefaults) {
    // "nan" and "inf" are readable as floats, so rejecting unparsable text is not enough to keep
    // them out of the page size.
    for (std::string_view value : {"nan", "inf", "-12240", "0"}) {
        auto markup = fmt::format(R"(<w:pgSz w:w="{0}" w:h="{0}"/><w:pgMar w:top="{0}"/>)", value);
        auto page = page_of(markup);
        EXPECT_EQ(page.width, PageSetup{}.width) << value;
        EXPECT_EQ(page.height, PageSetup{}.height) << value;
        EXPECT_TRUE(std::isfinite(page.margin_top)) << value;
    }
}

} // namespace
} // namespace core::document::docx

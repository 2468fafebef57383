// Units of a whole package as the analysis would number them, in a compact
// text form, and small packages written by the tests themselves.
#pragma once

#include <fmt/format.h>
#include <zip.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/doc_translate/plan.hpp"
#include "office_fixture.hpp"

namespace core::doc_translate::testing_fixture {

// "slide 2 / table 1 2 1", "sheet Savdo / B7", "shared strings / #3", "body / flow".
inline std::string label(const locate::Location& location) {
    using locate::Place;
    using locate::Section;
    // The visitor names std::string as its return type because std::visit needs the same type from
    // each alternative, and some branches return a literal.
    const auto section = std::visit(
        [](const auto& s) -> std::string {
            using S = std::decay_t<decltype(s)>;
            // The final else takes whatever the tests before it did not match, so a new section
            // type without its own branch would be labelled "shared strings" unnoticed.
            if constexpr (std::is_same_v<S, Section::Body>)
                return "body";
            else if constexpr (std::is_same_v<S, Section::Header>)
                return fmt::format("header {}", s.number);
            else if constexpr (std::is_same_v<S, Section::Footer>)
                return fmt::format("footer {}", s.number);
            else if constexpr (std::is_same_v<S, Section::Footnotes>)
                return "footnotes";
            else if constexpr (std::is_same_v<S, Section::Endnotes>)
                return "endnotes";
            else if constexpr (std::is_same_v<S, Section::Comments>)
                return "comments";
            else if constexpr (std::is_same_v<S, Section::Slide>)
                return fmt::format("slide {}", s.number);
            else if constexpr (std::is_same_v<S, Section::Notes>)
                return fmt::format("notes {}", s.slide);
            else if constexpr (std::is_same_v<S, Section::Sheet>)
                return "sheet " + s.name;
            else
                return "shared strings";
        },
        location.section.value);
    // Works like the section visitor, with "sheet name" as the catch-all. A cell's reference is
    // used as it stands, so B7 on sheet Savdo reads "sheet Savdo / B7".
    const auto place = std::visit(
        [](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, Place::Flow>)
                return "flow";
            else if constexpr (std::is_same_v<P, locate::TableCell>)
                return fmt::format("table {} {} {}", p.table, p.row, p.cell);
            else if constexpr (std::is_same_v<P, Place::Cell>)
                return p.reference;
            else if constexpr (std::is_same_v<P, Place::SharedString>)
                return fmt::format("#{}", p.index);
            else
                return "sheet name";
        },
        location.place.value);
    return section + " / " + place;
}

// One unit as the tests compare it: its label and its plain text.
struct FoundUnit {
    std::string where;
    std::string text;
    friend bool operator==(const FoundUnit&, const FoundUnit&) = default;
    // Lets GoogleTest print a readable unit when a comparison fails, instead of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const FoundUnit& unit) {
        return out << '{' << unit.where << ": " << unit.text << '}';
    }
};

// Every unit of the package in plan order; parts the plan names but the package lacks are passed over.
inline std::vector<FoundUnit> units_of(std::string_view bytes, format::DocFormat format) {
    // This function returns a value, so it cannot use the ASSERT macros. Each step records a
    // failure with EXPECT and then returns what has been found so far.
    std::vector<FoundUnit> units;
    auto package = package::Package::open(bytes);
    EXPECT_TRUE(package) << package.error().text();
    if (!package)
        return units;
    auto plans = format::plans_for(*package, format);
    EXPECT_TRUE(plans) << plans.error().text();
    if (!plans)
        return units;
    for (const auto& plan : *plans) {
        // The read has two layers: a failed result is an error, while an empty optional inside a
        // good result means that the part does not exist. Only the first fails the test.
        auto xml = package->read(plan.part);
        EXPECT_TRUE(xml) << xml.error().text();
        if (!xml || !*xml)
            continue;
        // Built anew for each plan, as the locator depends on the part, and kept in a local so
        // that it lives through the scan.
        const auto locator = plan.locator.build();
        auto found = scan::scan(**xml, *plan.vocabulary, *locator);
        EXPECT_TRUE(found) << plan.part << ": " << found.error().text();
        // A part that fails to scan adds no units, but the remaining parts are still scanned.
        if (found)
            for (const auto& scanned : *found)
                units.push_back({label(scanned.paragraph.location()), scanned.paragraph.plain()});
    }
    return units;
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// A package holding `entries` in that order, deflated.
inline std::string zip_package(const TempDir& dir, const Entries& entries) {
    // The file name is fixed, so a second call with the same directory replaces the first archive.
    // The bytes are returned, and callers do not need the file afterwards.
    const auto path = (dir.path() / "package.zip").string();
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive)
        return {};
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip neither copies nor frees
        // it and reads it only when the archive is closed, so `entries` must stay unchanged until
        // zip_close.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
    }
    // The archive is written here, so the file can be read back only after this call.
    EXPECT_EQ(zip_close(archive), 0);
    return read_file(path);
}

// Goes in front of the kind, so "slide" becomes the full relationship type ending in
// /relationships/slide.
constexpr std::string_view relationship_prefix = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// A relationships part; each relationship is (id, kind, target).
inline std::string relationships(const std::vector<std::array<std::string, 3>>& rows) {
    // Values are inserted without XML escaping, so ids, kinds and targets must not contain quotes,
    // ampersands or angle brackets. No rows give an empty but well-formed part.
    std::string xml = R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (const auto& [id, kind, target] : rows)
        xml += fmt::format(R"(<Relationship Id="{}" Type="{}{}" Target="{}"/>)", id, relationship_prefix, kind, target);
    return xml + "</Relationships>";
}

} // namespace core::doc_translate::testing_fixture

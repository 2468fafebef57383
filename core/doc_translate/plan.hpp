// Which parts of a package are scanned, in the order their units are numbered,
// with the vocabulary and locator each one needs. The same bytes always give
// the same plans.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/doc_translate/format.hpp"
#include "core/doc_translate/locator.hpp"
#include "core/doc_translate/package.hpp"
#include "core/doc_translate/scan.hpp"

namespace core::doc_translate::format {

struct LocatorSpec {
    struct Fixed {
        locate::Section section;
        bool drawing; // the part's tables are DrawingML tables
    };
    struct SharedStrings {
        locate::FirstUse first_use;
    };
    struct Worksheet {
        std::string sheet;
    };
    struct OdfContent {};
    struct OdfStyles {};
    std::variant<Fixed, SharedStrings, Worksheet, OdfContent, OdfStyles> kind;

    // The locator borrows the map or sheet name held here: keep this LocatorSpec alive while it runs.
    std::unique_ptr<locate::Locator> build() const;
};

struct PartPlan {
    std::string part;
    LocatorSpec locator;
    const scan::Vocabulary* vocabulary = nullptr;
};

// The main document, its headers and footers by part number, then footnotes,
// endnotes and comments; only relationships of the main part are followed.
Result<std::vector<PartPlan>> word_plan(const package::Package& package);
// Slides in the presentation's own order, each followed by its notes.
Result<std::vector<PartPlan>> presentation_plan(const package::Package& package);
// The shared strings (placed at their first-use cells), then every worksheet
// in workbook order; chart and dialog sheets are passed over.
Result<std::vector<PartPlan>> spreadsheet_plan(const package::Package& package);
// "content.xml" then "styles.xml", for text, spreadsheet and presentation alike.
std::vector<PartPlan> odf_plan();
// The plan of the package's format.
Result<std::vector<PartPlan>> plans_for(const package::Package& package, DocFormat format);

// (shared-string index, cell reference) of every cell of a worksheet whose
// value is a shared string, in document order.
Result<std::vector<std::pair<std::uint64_t, std::string>>> shared_string_cells(std::string_view worksheet);

} // namespace core::doc_translate::format

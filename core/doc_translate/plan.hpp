// Which parts of a package are scanned, in the order their units are numbered,
// with the vocabulary and locator each one needs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/doc_translate/locator.hpp"
#include "core/doc_translate/package.hpp"
#include "core/doc_translate/scan.hpp"

namespace core::doc_translate::format {

struct LocatorSpec {
    struct Fixed {
        locate::Section section;
        bool drawing = false;
    };
    Fixed fixed;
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

} // namespace core::doc_translate::format

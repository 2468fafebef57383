// The parts every DOCX reading and writing step shares: the main document
// part, its relationships, the style table, the numbering and the content
// types. locate() is the first step on an opened package, save() the last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/docx/numbering.hpp"
#include "core/docx/styles.hpp"
#include "core/error/core_error.hpp"
#include "core/package/content_types.hpp"
#include "core/package/relationships.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

// ECMA-376 Part 1 transitional relationship types.
inline constexpr std::string_view office_document_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr std::string_view styles_type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr std::string_view numbering_type =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";

struct AttachedPart {
    std::string part;
    std::string id;
};

struct Parts {
    std::string main;
    opc::Relationships rels;
    Styles styles;
    Numbering numbering;
    opc::ContentTypes content_types;
    // The package's vocabulary; what a save adds speaks it.
    opc::Conformance conformance = opc::Conformance::Transitional;

    // Reads the package without changing it. Fails with "not a word document:
    // missing <part>" when the main part or the content types are absent.
    static Result<Parts> locate(const package::Package& package);
    // The parsed root of a part; none when no name is given or it is absent.
    static Result<std::optional<xml::Element>> optional(const package::Package& package,
                                                        const std::optional<std::string>& part);
    // Relates a new part (target resolved against the main part's folder) and
    // registers its content type; the package itself is not touched.
    AttachedPart attach(std::string_view target, std::string_view type, std::string_view content_type);
    // Stores every changed part in the package; gives the count of
    // characters XML cannot hold that were left out of them.
    static Result<std::size_t> save(Parts parts, package::Package& package);
};

} // namespace core::document::docx

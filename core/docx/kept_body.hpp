// The stretch of the main part each body block was read from, so that a save
// over the source writes every block the user did not change exactly as it
// was read, and its own markup only for the edited and the new ones.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "core/docx/reader.hpp"
#include "core/document/kept.hpp"
#include "core/document/model.hpp"
#include "core/package/xml_element.hpp"

namespace core::document::docx {

// Records in `document`, whose blocks are final, where in `main` (the main
// part's bytes) the blocks of each body element came from, by the reader's
// marks. Records nothing where the part cannot be cut at its body's children
// or is not UTF-8.
void keep_body(Document& document, std::string_view main, const xml::Element& body, std::span<const ChildMark> marks);

// How a save over `main` writes the body: for each block, the unit written
// as read, by keep_plan. None when the document keeps no units of these bytes.
std::optional<KeepPlan> body_plan(const Document& document, std::string_view main);

// The source markup of a unit of the plan, a view into `main`.
std::string_view unit_text(const KeepPlan& plan, std::size_t unit, std::string_view main);

} // namespace core::document::docx

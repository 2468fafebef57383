// HTML documents: html::read never fails (malformed markup is absorbed),
// html::write gives one page declaring UTF-8, which it always is saved as.
#pragma once

#include <string>
#include <string_view>

#include "core/document/io.hpp"
#include "core/document/model.hpp"

namespace core::document::html {

Document read(std::string_view text);
std::string write(const Document& document);

// A list item's marker that a list of HTML (or Markdown) cannot show: text
// around the number, upper levels' numbers ("1.1"), a marker without a number.
inline constexpr LossKind list_labels{"list_labels", "a list label is shown as a plain number",
                                      "{} list labels are shown as plain numbers"};
// The numbered items whose labels are lost; with `digits_only` (Markdown)
// also those numbered in letters or roman numerals.
std::size_t lost_list_labels(const Document& document, bool digits_only);
// What a save in HTML loses: keeping_losses and the list labels.
Losses losses(const Document& document);

// Puts the Html reader and writer into the registry.
void install(FormatRegistry& registry);

} // namespace core::document::html

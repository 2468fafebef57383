// HTML documents: html::read never fails (malformed markup is absorbed),
// html::write gives one page declaring UTF-8, which it always is saved as.
#pragma once

#include <string>
#include <string_view>

#include "core/document/io.hpp"
#include "core/document/model.hpp"

namespace core::document::html {

// What the reader leaves out of the model or turns into something plainer.
inline constexpr LossKind definition_lists{"definition_lists", "a definition list becomes plain paragraphs",
                                           "{} definition lists become plain paragraphs"};
inline constexpr LossKind table_captions{"table_captions", "a table caption becomes a paragraph",
                                         "{} table captions become paragraphs"};
inline constexpr LossKind anchors{"anchors", "an anchor that links can point to is dropped",
                                  "{} anchors that links can point to are dropped"};
inline constexpr LossKind page_titles{"page_title", "the page's title is dropped", "{} page titles are dropped"};
inline constexpr LossKind picture_alt_texts{"picture_alt_texts", "a picture's alt text is dropped",
                                            "{} pictures' alt texts are dropped"};
inline constexpr LossKind scripts{"scripts", "a script is dropped", "{} scripts are dropped"};
inline constexpr LossKind style_sheets{"style_sheets", "a style sheet is dropped", "{} style sheets are dropped"};
inline constexpr LossKind form_controls{"form_controls", "a form or form control is dropped",
                                        "{} forms and form controls are dropped"};
inline constexpr LossKind class_names{"class_names", "an element's class is dropped", "{} elements' classes are dropped"};
inline constexpr LossKind quoted_blocks{"quoted_blocks", "a table inside a quote leaves the quote",
                                        "{} tables inside quotes leave their quotes"};
inline constexpr LossKind list_item_tables{"list_item_tables", "a table inside a list item leaves the item",
                                           "{} tables inside list items leave their items"};
// Inline elements the model holds as plain text, or as a plainer style.
inline constexpr LossKind abbreviations{"abbreviations", "an abbreviation's expansion is dropped",
                                        "{} abbreviations' expansions are dropped"};
inline constexpr LossKind inline_quotes{"inline_quotes", "an inline quotation loses its quotation marks",
                                        "{} inline quotations lose their quotation marks"};
inline constexpr LossKind small_print{"small_print", "small print becomes ordinary text", "{} stretches of small print become ordinary text"};
inline constexpr LossKind keyboard_input{"keyboard_input", "keyboard input or sample output becomes code",
                                         "{} stretches of keyboard input or sample output become code"};
inline constexpr LossKind citations{"citations", "a citation, definition or variable becomes italic text",
                                    "{} citations, definitions and variables become italic text"};

Document read(std::string_view text);
// The picture an "img" element kept as markup names.
std::optional<PictureReference> picture_reference(const Native& native);
std::string write(const Document& document);
// With the save's keep plan (core/document/kept.hpp), none to write every block anew.
std::string write(const Document& document, const KeepPlan* plan);

// What a save in HTML by the keep plan loses: keeping_losses and the list
// labels (the model's checks name the page parts).
Losses losses(const Document& document, const KeepPlan* plan);

// Puts the Html reader and writer into the registry.
void install(FormatRegistry& registry);

} // namespace core::document::html

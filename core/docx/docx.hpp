// WordprocessingML (DOCX) into the shared document. Whatever the model does
// not hold is kept as Native content, and the source bytes travel along so a
// writer can reopen the package and keep every untouched part.
#pragma once

#include <cstddef>
#include <span>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/package/native_helpers.hpp"

namespace core::document {
class FormatRegistry;
}

namespace core::document::docx {

// The office kinds a DOCX read names (core/package/native_helpers.hpp, core/document/loss.hpp).
using package::drop_caps;
using package::drawing_shapes;
using document::nested_tables;

// What other formats make of markup only DOCX holds.
inline constexpr LossKind content_controls{"content_controls", "a content control becomes its text",
                                           "{} content controls become their text"};
inline constexpr LossKind equations{"equations", "an equation becomes plain text", "{} equations become plain text"};
// What the markup a DOCX read kept loses when the document is written in `target`, by kind.
Losses markup_losses(const Document& document, DocFormat target);

// The document as a writer of another format sees it (FormatCodec::carry_markup):
// a content control's content read from the source package as it would be
// outside one. None when no control is kept or the package is gone.
std::optional<Document> carry_markup(const Document& document, DocFormat target);

// Fails with "broken package: …", "malformed xml: …" or "not a word
// document: missing <part>" Convert errors; never returns a partial document.
Result<Document> read(std::span<const std::byte> bytes);

// Plugs `read` into the registry's Docx codec, keeping a writer already there.
void install_reader(FormatRegistry& registry);

// The document as DOCX bytes. A document read from DOCX is written back into
// its own package: parts and markup the model does not hold stay as they were.
Result<Bytes> write(const Document& document);
// As write, counting the characters XML cannot hold (left out of the file).
Result<Written> write_reporting(const Document& document);
// What a save in DOCX loses: losses_as's default, less what the source's own
// package keeps.
Losses losses(const Document& document);
// Plugs `write` and `losses` into the registry's Docx codec, keeping a reader already there.
void install_writer(FormatRegistry& registry);

} // namespace core::document::docx

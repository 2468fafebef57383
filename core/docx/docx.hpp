// WordprocessingML (DOCX) into the shared document. Whatever the model does
// not hold is kept as Native content, and the source bytes travel along so a
// writer can reopen the package and keep every untouched part.
#pragma once

#include <cstddef>
#include <span>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"

namespace core::document {
class FormatRegistry;
}

namespace core::document::docx {

// What other formats cannot show of a DOCX source: a drop cap is written as
// the first letters of its paragraph; a drawing that holds neither a picture
// nor text (a shape, a chart, a diagram) is left out; a table inside a table
// cell, a note or a band is written as its text. A save back into the
// source's package keeps them.
inline constexpr LossKind drop_caps{"drop_caps", "a drop cap becomes an ordinary letter", "{} drop caps become ordinary letters"};
inline constexpr LossKind drawing_shapes{"drawing_shapes", "a drawing shape is left out", "{} drawing shapes are left out"};
inline constexpr LossKind nested_tables{"nested_tables", "a table inside a table becomes text", "{} tables inside tables become text"};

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

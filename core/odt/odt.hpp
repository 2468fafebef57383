// OpenDocument text, zipped (.odt) or flat (.fodt), into the shared document
// and back. A document read from ODT is written into its own source: what the
// model does not hold (other parts, styles, master pages, unmodelled markup)
// stays as it was.
#pragma once

#include <span>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"

namespace core::document::odt {

// The model has no sections: their paragraphs join the text, their columns and names go.
inline constexpr LossKind sections{"sections", "a section's columns and name are left out",
                                   "{} sections' columns and names are left out"};

// Fails with "broken package: …", "malformed xml: …" or "not an opendocument
// text: missing <part>" Convert errors; never returns a partial document.
Result<Document> read(std::span<const std::byte> bytes);

// The document as ODT bytes: flat XML when it was read from flat XML, a zip
// package otherwise.
Result<Bytes> write(const Document& document);
// As write, counting the characters XML cannot hold (left out of the file).
Result<Written> write_reporting(const Document& document);

// What the markup an ODT read kept loses when the document is written in `target`, by kind.
Losses markup_losses(const Document& document, DocFormat target);

// Plugs read and write into the registry's Odt codec.
void install(FormatRegistry& registry);

} // namespace core::document::odt

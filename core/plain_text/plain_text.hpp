// Plain-text files as documents: one paragraph per line on reading, with the
// file's encoding, line ending and byte-order mark kept; on writing, any
// document reduced to the text plain text can show, stored the way it came.
// Neither direction fails: what an encoding cannot hold is written as "?".
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/text/decode.hpp"
#include "core/text/encode.hpp"

namespace core::document::text {

Document read(std::span<const std::byte> bytes);
// The text as a text file's document, a paragraph a line, kept in
// `encoding`; with `source`, the bytes it was read from, so that losses_as
// and a save see it as that file read and edited (its unreadable bytes).
Document document_of(std::string_view text, const core::text::FileEncoding& encoding, std::span<const std::byte> source = {});
Bytes write(const Document& document);

// The paragraph's visible text in one default-style run: note references
// as "[n]", deleted text, images, fields, comment marks and natives dropped.
Paragraph flat_paragraph(const Paragraph& paragraph);
// One block per block: rules become "---", tables keep their cells at span 1.
std::vector<Block> flatten(const std::vector<Block>& blocks);
// The text write encodes: flattened blocks, then the notes, with U+2028 as LF.
std::string plain_text(const Document& document);

// The document's stored encoding, or UTF-8 with LF and no mark.
core::text::FileEncoding file_encoding(const Document& document);
SourceEncoding source_encoding(const core::text::FileEncoding& encoding);
// Bytes in the document's encoding; the report is dropped.
Bytes encode_like(std::string_view text, const Document& document);

// The text in `encoding` for a file read from `source`. A UTF-8 save of a
// source that is not valid UTF-8, or breaks its lines in more than one way,
// keeps the source's bytes for the lines before and after the stretch that
// differs from what the source reads as, so an untouched line's malformed
// byte stays as it was instead of becoming U+FFFD and each line keeps its
// own end (an edited line too, where as many lines replace as many); any
// other save, or one to another line ending, is the plain encoding.
Bytes encode_keeping(std::string_view text, const core::text::FileEncoding& encoding, std::span<const std::byte> source);

// Installs the text codec (decoding and encoding for every text format) and
// the plain-text reader and writer.
void install(FormatRegistry& registry);

} // namespace core::document::text

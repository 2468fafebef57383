// RTF documents and RTFD bundles into the shared Document, and any Document
// out as RTF. Reading fails only for input that is not RTF (a Convert error
// "not an RTF document") and, for a bundle, an unreadable TXT.rtf (an Io
// error); the writer cannot fail.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/document/io.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"

namespace core::document::rtf {

// `bundle` is the RTFD folder whose files "NeXTGraphic" groups may name.
Result<Document> parse(std::span<const std::byte> bytes, const std::optional<std::filesystem::path>& bundle);
Result<Document> read(std::span<const std::byte> bytes);
// Reads "TXT.rtf" in the folder.
Result<Document> read_rtfd(const std::filesystem::path& bundle);

// Plain ASCII but for markup kept from RTF sources.
std::string write(const Document& document);
// The first character of every white-space-separated word ("alpha beta" gives "ab").
std::string initials(std::string_view text);

// What the markup an RTF read kept (an embedded object) loses when the document is written in `target`.
Losses markup_losses(const Document& document, DocFormat target);
// A picture of a kind RTF has no word for, that the writer cannot turn into PNG either (another maker's metafile).
inline constexpr LossKind unwritable_pictures{"unwritable_pictures", "a picture in a format RTF cannot hold is left out",
                                              "{} pictures in formats RTF cannot hold are left out"};
// What a save as RTF loses: the read losses and the pictures above.
Losses save_losses(const Document& document);
// Installs the Rtf reader and writer and the Rtfd reader.
void install(FormatRegistry& registry);

} // namespace core::document::rtf

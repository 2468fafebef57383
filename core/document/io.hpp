// The one door between bytes or files and a Document, for each DocFormat, and
// atomic saving. Format modules plug their readers and writers in through the
// process-wide FormatRegistry (see install below); this module depends on none
// of them. A format whose codec is not installed fails with a Convert error
// "reading <name> is not supported" / "saving <name> is not supported".
//
// Wiring a format module (e.g. core/docx), once at program start:
//     document::FormatRegistry::shared().install(DocFormat::Docx, {
//         .read_bytes = [](std::span<const std::byte> b) { return docx::read(b); },
//         .write_bytes = [](const Document& d) { return docx::write(d); },
//     });
// The text layer installs the TextCodec; Html and Markdown readers take the
// decoded text (read_text), and the Rtf, Html, Markdown and Text writers give
// text (write_text) that this module encodes (Rtf as it is).
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/document/local_pictures.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"

namespace core::document {

struct KeepPlan;

struct DecodedText {
    std::string text;  // UTF-8
    SourceEncoding encoding;
    std::size_t replaced = 0;  // malformed byte sequences that became U+FFFD
    std::size_t first_replaced_line = 0;  // counted from 1, when known
};

// Bytes the decoding could not read, each shown as U+FFFD: no save brings them back.
inline constexpr LossKind invalid_bytes{"invalid_bytes", "an invalid byte sequence is replaced with U+FFFD",
                                        "{} invalid byte sequences are replaced with U+FFFD"};

struct EncodedText {
    Bytes bytes;
    std::size_t unencodable = 0;            // characters the charset cannot hold
    std::optional<char32_t> first_unencodable;
};

// Character-set detection and conversion, supplied by the text layer.
struct TextCodec {
    std::function<DecodedText(std::span<const std::byte>)> decode;
    // Line feeds become the recorded line ending; the BOM is written when recorded.
    std::function<EncodedText(std::string_view, const SourceEncoding&)> encode;
    // The bytes of a plain-text file read from `source` as they are after
    // the text changed: the source's own where the text is as read.
    std::function<Bytes(std::string_view, const SourceEncoding&, std::span<const std::byte> source)> keep;
};

// Bytes of a saved document and what the format could not hold: characters
// XML 1.0 forbids (most C0 controls) are left out so the file stays readable.
struct Written {
    Bytes bytes;
    std::size_t dropped_characters = 0;
    std::size_t replaced_characters = 0;  // written as "?": the charset cannot hold them
};

// What a successful save left out or replaced, for the caller to warn about.
struct SaveReport {
    std::size_t dropped_characters = 0;
    std::size_t replaced_characters = 0;
    std::u32string undrawable;  // a PDF's characters no installed font draws, each once
    std::size_t undecoded_pictures = 0;  // a PDF's pictures whose bytes do not decode, left out
    // The counts as kinds, for the same list as losses_as gives.
    Losses losses() const;
    // describe's text of an entry of any such list, with the characters
    // themselves where the report names them ("…: U+1FAE0 🫠").
    std::string describe(const Losses::Entry& entry) const;
    // What the save lost, each kind once: what writing found (losses()),
    // then what it was expected to lose (losses_as of its format).
    Losses lost(const Losses& expected = {}) const;
    // A "warning: …" line for each kind of lost(expected), as the command
    // line prints a save's losses, with where the reader first met a kind
    // when its read loss says so (first_place).
    std::string warnings(const Losses& expected = {}, const std::vector<ReadLoss>& read_losses = {}) const;
};
inline constexpr LossKind left_out_characters{"left_out_characters", "1 character the format cannot hold was left out",
                                             "{} characters the format cannot hold were left out"};
inline constexpr LossKind undrawable_characters{"undrawable_characters", "1 character no installed font can draw is missing from the page",
                                             "{} characters no installed font can draw are missing from the page"};
inline constexpr LossKind unencodable_characters{"unencodable_characters", "1 character the encoding cannot hold was written as \"?\"",
                                              "{} characters the encoding cannot hold were written as \"?\""};
inline constexpr LossKind undecodable_pictures{"undecodable_pictures", "1 picture does not decode and is left out",
                                               "{} pictures do not decode and are left out"};

// The reader and writer of one format; each format fills the members that fit it.
struct FormatCodec {
    std::function<Result<Document>(std::span<const std::byte>)> read_bytes;   // Docx, Odt, Rtf, Text
    std::function<Result<Document>(std::string_view)> read_text;              // Html, Markdown (decoded text)
    std::function<Result<Document>(const std::filesystem::path&)> read_bundle;  // Rtfd (the directory)
    std::function<Result<Bytes>(const Document&)> write_bytes;                // Docx, Odt
    std::function<Result<Written>(const Document&)> write_reporting;          // write_bytes with what it left out
    // Rtf, Html, Markdown, Text. The save's keep plan (kept.hpp) where the
    // document holds source text of the format, else none.
    std::function<std::string(const Document&, const KeepPlan*)> write_text;
    // What writing the document in this format loses of the read losses (a
    // same-format writer that keeps a block's source text, by the save's keep
    // plan, or its kept markup leaves its losses out) and what else this
    // format has no place for, by name. Unset: every read loss.
    std::function<Losses(const Document&, const KeepPlan*)> losses;
    // What the markup kept from this format (Natives of it) loses when the
    // document is written in another format, each construct by name; markup
    // the target shows or that shows nothing is no loss. Unset: any such
    // markup is unwritable_content.
    std::function<Losses(const Document&, DocFormat)> markup_losses;
    // What a run's kept markup names as a picture (Html, Markdown): read_path
    // embeds the ones inside the file's folder (core/document/local_pictures.hpp).
    std::function<std::optional<PictureReference>(const Native&)> picture_reference;
    // The pictures a block of kept markup names (Markdown's raw HTML): read_path
    // embeds or links them too, for carry_markup to find by address.
    BlockPicturesOf block_pictures;
    // The document as a writer of another format sees it: markup kept from
    // this format that the target reads its own way given in its terms (a
    // Markdown page's raw HTML as a page's markup, or as what it shows).
    // None: nothing to carry, the document stands as it is.
    std::function<std::optional<Document>(const Document&, DocFormat)> carry_markup;
};

class FormatRegistry {
public:
    // The program's registry, filled at start by the format modules.
    static FormatRegistry& shared();

    void install(DocFormat format, FormatCodec codec);
    void install_text_codec(TextCodec codec);
    // Copies, so a call in progress never sees a half-installed codec.
    std::optional<FormatCodec> codec(DocFormat format) const;
    std::optional<TextCodec> text_codec() const;

private:
    mutable std::shared_mutex m_lock;
    std::optional<FormatCodec> m_codecs[7];
    std::optional<TextCodec> m_text;
};

// What a save does with characters the target charset cannot hold.
enum class Unencodable : std::uint8_t {
    Refuse,   // fail with a Convert error naming how many and the first one
    Replace,  // write the encoder's replacement ("?") and succeed
};

// What saving the document in the format loses, each kind once: the
// codec's verdict (every read loss where it gives none), the model's own
// checks (conversion_losses) and what the markup kept from other formats
// loses (their codecs' markup_losses), the last two over the blocks the save
// writes in its own form. Empty: the save keeps everything.
Losses losses_as(const Document& document, DocFormat format, const FormatRegistry& registry = FormatRegistry::shared());
// The read losses alone, each counted once per entry (the default above uses it).
Losses read_losses_of(const Document& document);

// Reads bytes in the format and records it as the document's origin.
// The whole file, read through EINTR.
Result<Bytes> read_file(const std::filesystem::path& path);
Result<Document> read(std::span<const std::byte> bytes, DocFormat format, const FormatRegistry& registry = FormatRegistry::shared());
// Rtfd: the path is the bundle directory. Io errors carry the given path.
Result<Document> read_path(const std::filesystem::path& path, DocFormat format, const FormatRegistry& registry = FormatRegistry::shared());
// The document is only read.
Result<Bytes> write(const Document& document, DocFormat format, Unencodable unencodable = Unencodable::Replace,
                    const FormatRegistry& registry = FormatRegistry::shared());
// As write, with what the format could not hold.
Result<Written> write_reporting(const Document& document, DocFormat format, Unencodable unencodable = Unencodable::Replace,
                                const FormatRegistry& registry = FormatRegistry::shared());
// write, then write_atomically; on a write error no file is touched.
Result<SaveReport> save(const Document& document, const std::filesystem::path& path, DocFormat format,
                        Unencodable unencodable = Unencodable::Replace, const FormatRegistry& registry = FormatRegistry::shared());
// core::disk::replace_file: the target is untouched on failure and no
// temporary is left.
Result<void> write_atomically(const std::filesystem::path& path, std::span<const std::byte> bytes);
// The same for a file given in pieces, written one after the other.
Result<void> write_atomically(const std::filesystem::path& path, std::span<const std::span<const std::byte>> pieces);

} // namespace core::document

/*
 * Moves documents between bytes or files and the Document model: it fetches a format's codec from
 * the registry and puts the steps shared by the formats around it. Reading decodes the text for
 * Html and Markdown, runs the codec's reader, clamps lengths, seals the kept source text and then
 * embeds or links named pictures. Writing lets the origin's codec carry its markup over, draws up
 * one keep plan, takes bytes or text from the codec and encodes the text. losses_as takes the same
 * route through carried and keep_plan, so its forecast speaks of the blocks a save would write in
 * its own form.
 */
#include "core/document/io.hpp"

#include <fmt/format.h>

#include "core/disk/files.hpp"
#include "core/disk/replace_file.hpp"
#include "core/document/conversion_losses.hpp"
#include "core/document/kept.hpp"
#include "core/text/utf8.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace core::document {
namespace {

CoreError unsupported(std::string_view verb, DocFormat format) {
    return CoreError::convert(fmt::format("{} {} is not supported", verb, format_name(format)));
}

// The enumerator's value is the index into the registry's array of 7 codecs, so a DocFormat with a
// value of 7 or more needs that array enlarged first.
std::size_t slot(DocFormat format) { return static_cast<std::size_t>(format); }


Bytes utf8_bytes(std::string_view text) {
    auto data = reinterpret_cast<const std::byte*>(text.data());
    return Bytes(data, data + text.size());
}

// The codec's bytes; characters the charset cannot hold are refused unless the caller allowed them.
Result<EncodedText> encode(std::string_view text, const SourceEncoding& encoding, Unencodable unencodable,
                     const FormatRegistry& registry, DocFormat format) {
    auto codec = registry.text_codec();
    if (!codec || !codec->encode)
        return fail(unsupported("saving", format));
    EncodedText encoded = codec->encode(text, encoding);
    if (encoded.unencodable > 0 && unencodable == Unencodable::Refuse) {
        // The codec may count characters without naming the first one; the message then shows
        // U+FFFD.
        auto first = encoded.first_unencodable.value_or(U'\uFFFD');
        return fail(CoreError::convert(fmt::format("{} cannot hold {} character(s) of the text, the first U+{:04X}",
                                                   encoding.charset, encoded.unencodable,
                                                   static_cast<std::uint32_t>(first))));
    }
    return encoded;
}

// `owned`, when given, holds `bytes`: it is let go once decoded, so that the
// file and its text are not both alive while the model is built.
Result<Document> read_decoded(std::span<const std::byte> bytes, DocFormat format, const FormatCodec& codec,
                              const FormatRegistry& registry, Bytes* owned) {
    auto text_codec = registry.text_codec();
    if (!codec.read_text || !text_codec || !text_codec->decode)
        return fail(unsupported("reading", format));
    DecodedText decoded = text_codec->decode(bytes);
    // Where encoding the text again would not give the file back (mixed line
    // ends, malformed bytes), an unedited save writes the file's own bytes.
    std::optional<SharedBytes> exact;
    // An Html page in another charset gets no exact copy: keep_plan gives no plan for it, so
    // write_carried would not write its bytes back anyway.
    if (text_codec->encode && (format == DocFormat::Markdown || decoded.encoding.charset == "UTF-8")) {
        EncodedText again = text_codec->encode(decoded.text, decoded.encoding);
        if (!std::ranges::equal(again.bytes, bytes))
            exact = SharedBytes::copy_of(bytes);
    }
    // The comparison and the copy above must come first: when read_path calls, `bytes` views this
    // very buffer, and the swap frees its storage at once, which clear() need not do.
    if (owned)
        Bytes().swap(*owned);
    auto document = TRY(codec.read_text(decoded.text));
    document.encoding = std::move(decoded.encoding);
    // write_carried gives these bytes back only under a keep plan, and a plan needs kept text;
    // without it the copy is dropped here.
    if (document.kept)
        document.source = std::move(exact);
    // One entry stands for all malformed sequences: three of them give count 3 with the line of
    // the first.
    if (decoded.replaced > 0)
        document.read_losses.push_back(
            ReadLoss{.kind = &invalid_bytes, .count = decoded.replaced, .line = decoded.first_replaced_line});
    return document;
}

Result<Document> read_with(std::span<const std::byte> bytes, DocFormat format, const FormatRegistry& registry,
                           Bytes* owned = nullptr) {
    if (format == DocFormat::Rtfd)
        return fail(CoreError::convert("rtfd is a directory bundle; use read_path"));
    auto codec = registry.codec(format);
    if (!codec)
        return fail(unsupported("reading", format));
    if (format == DocFormat::Html || format == DocFormat::Markdown)
        return read_decoded(bytes, format, *codec, registry, owned);
    if (!codec->read_bytes)
        return fail(unsupported("reading", format));
    auto document = TRY(codec->read_bytes(bytes));
    // Only the plain-text reader's encoding is kept. With it reset, an Rtf or Docx document saved
    // as Markdown starts from the default SourceEncoding in write_carried.
    if (format != DocFormat::Text)
        document.encoding.reset();
    return document;
}

// A failed read passes through TRY as it came. Otherwise the order matters: clamp first, then
// seal, so that the fingerprints describe the clamped blocks and an unedited document still
// matches them.
Result<Document> finish_read(Result<Document> read, DocFormat format) {
    auto document = TRY(std::move(read));
    clamp_lengths(document);
    // Bounding may have changed blocks: the kept text stands for them as they are now.
    seal(document);
    document.origin = format;
    return document;
}

} // namespace

FormatRegistry& FormatRegistry::shared() {
    // The registry is allocated once and not destroyed, so it can still be used while other static
    // objects are torn down at exit.
    static FormatRegistry* registry = new FormatRegistry;
    return *registry;
}

void FormatRegistry::install(DocFormat format, FormatCodec codec) {
    std::unique_lock lock(m_lock);
    m_codecs[slot(format)] = std::move(codec);
}

void FormatRegistry::install_text_codec(TextCodec codec) {
    std::unique_lock lock(m_lock);
    m_text = std::move(codec);
}

// Gives none until install has run for the format; the readers and writers here turn that into a
// "not supported" error.
std::optional<FormatCodec> FormatRegistry::codec(DocFormat format) const {
    std::shared_lock lock(m_lock);
    return m_codecs[slot(format)];
}

std::optional<TextCodec> FormatRegistry::text_codec() const {
    std::shared_lock lock(m_lock);
    return m_text;
}

namespace {

// Pictures named by address that were not read from the folder: linked, never fetched.
void link_named_pictures(Document& document, DocFormat format, const FormatRegistry& registry, bool embedded) {
    auto codec = registry.codec(format);
    if (!codec || !codec->picture_reference)
        return;
    // link_pictures stands left of the || because it has to run in either case; with `embedded`
    // first, a document with embedded pictures would have its remaining ones left unlinked.
    if (link_pictures(document, codec->picture_reference, codec->block_pictures) > 0 || embedded)
        seal(document);  // the pictures are part of the blocks as read
}

// The document in the target's terms, where its origin carries markup over.
std::optional<Document> carried(const Document& document, DocFormat format, const FormatRegistry& registry) {
    // None also where no conversion takes place: a document without an origin, or one going back
    // to its own format, is written as it stands.
    if (!document.origin || *document.origin == format)
        return std::nullopt;
    auto origin = registry.codec(*document.origin);
    return origin && origin->carry_markup ? origin->carry_markup(document, format) : std::nullopt;
}

} // namespace

Result<Document> read(std::span<const std::byte> bytes, DocFormat format, const FormatRegistry& registry) {
    auto document = TRY(finish_read(read_with(bytes, format, registry), format));
    // Bytes from memory have no folder to look in, so nothing was embedded and named pictures can
    // only be linked.
    link_named_pictures(document, format, registry, false);
    return document;
}

Result<Document> read_path(const std::filesystem::path& path, DocFormat format, const FormatRegistry& registry) {
    if (format == DocFormat::Rtfd) {
        auto codec = registry.codec(format);
        if (!codec || !codec->read_bundle)
            return fail(unsupported("reading", format));
        auto document = TRY(codec->read_bundle(path));
        clamp_lengths(document);
        document.origin = DocFormat::Rtfd;
        return document;
    }
    auto bytes = TRY(read_file(path));
    // The buffer goes in twice, as the view to read and as the owner to release. It may be empty
    // after this line, so nothing below may use it.
    auto document = TRY(finish_read(read_with(bytes, format, registry, &bytes), format));
    bool embedded = false;
    // Embedding comes before linking, which then deals with the pictures the folder did not
    // supply. The flag is passed on because embedding changes blocks too and calls for a new seal
    // even if nothing is linked.
    if (auto codec = registry.codec(format); codec && codec->picture_reference)
        embedded = embed_local_pictures(document, path.parent_path(), codec->picture_reference, codec->block_pictures) > 0;
    link_named_pictures(document, format, registry, embedded);
    return document;
}

Result<Bytes> write(const Document& document, DocFormat format, Unencodable unencodable,
                    const FormatRegistry& registry) {
    // The counts of dropped and replaced characters end here; a caller that has to warn about them
    // uses write_reporting or save.
    auto written = TRY(write_reporting(document, format, unencodable, registry));
    return std::move(written.bytes);
}

namespace {

Result<Written> write_carried(const Document& document, DocFormat format, Unencodable unencodable,
                              const FormatRegistry& registry);

} // namespace

Result<Written> write_reporting(const Document& document, DocFormat format, Unencodable unencodable,
                                const FormatRegistry& registry) {
    // Carrying over happens once: write_carried does not call carried again, so a carried document
    // cannot be converted a second time.
    if (auto other = carried(document, format, registry))
        return write_carried(*other, format, unencodable, registry);
    return write_carried(document, format, unencodable, registry);
}

namespace {

Result<Written> write_carried(const Document& document, DocFormat format, Unencodable unencodable,
                              const FormatRegistry& registry) {
    if (format == DocFormat::Rtfd)
        return fail(CoreError::convert("saving rtfd is not supported"));
    auto codec = registry.codec(format);
    if (!codec)
        return fail(unsupported("saving", format));
    if (format == DocFormat::Docx || format == DocFormat::Odt) {
        // The reporting writer is preferred because it counts what it left out; with write_bytes
        // alone the count is given as 0.
        if (codec->write_reporting)
            return codec->write_reporting(document);
        if (!codec->write_bytes)
            return fail(unsupported("saving", format));
        return Written{TRY(codec->write_bytes(document)), 0};
    }
    if (!codec->write_text)
        return fail(unsupported("saving", format));
    // The one keep plan of this save: which blocks go out as they were read.
    const std::optional<KeepPlan> plan = keep_plan(document, format);
    // read_decoded sets `source` where encoding the text would not give the file back. These bytes
    // stand for the document only while nothing at all was edited, moved or added.
    if (document.source && plan && plan->everything_kept)
        return Written{Bytes(document.source->span().begin(), document.source->span().end()), 0};
    std::string text = codec->write_text(document, plan ? &*plan : nullptr);
    if (format == DocFormat::Rtf)
        return Written{utf8_bytes(text), 0};
    // HTML always declares UTF-8; Markdown and plain text go back the way they came.
    SourceEncoding encoding;
    // Markdown and Text take the recorded encoding whole. Html takes just its line ending and
    // byte-order mark, and that only with a plan. What is left, such as a document read from Docx,
    // keeps the default encoding.
    if (format != DocFormat::Html && document.encoding)
        encoding = *document.encoding;
    // A page written with its source's markup keeps its line ends and byte-order mark.
    else if (document.encoding && plan)
        encoding = SourceEncoding{"UTF-8", document.encoding->line_ending, document.encoding->bom};
    auto encoded = TRY(encode(text, encoding, unencodable, registry, format));
    // A text file whose bytes its text does not give back keeps them where its lines are as read.
    if (format == DocFormat::Text && document.source && document.origin == DocFormat::Text)
        if (auto codec = registry.text_codec(); codec && codec->keep)
            encoded.bytes = codec->keep(text, encoding, document.source->span());
    // The last count can be above zero only with Unencodable::Replace, since encode has already
    // failed on such characters with Refuse.
    return Written{std::move(encoded.bytes), 0, encoded.unencodable};
}

} // namespace

Result<SaveReport> save(const Document& document, const std::filesystem::path& path, DocFormat format,
                        Unencodable unencodable, const FormatRegistry& registry) {
    auto written = TRY(write_reporting(document, format, unencodable, registry));
    TRY(write_atomically(path, written.bytes));
    return SaveReport{written.dropped_characters, written.replaced_characters};
}

Result<void> write_atomically(const std::filesystem::path& path, std::span<const std::byte> bytes) {
    return disk::replace_file(path, bytes);
}

Result<void> write_atomically(const std::filesystem::path& path, std::span<const std::span<const std::byte>> pieces) {
    return disk::replace_file(path, pieces);
}

Result<Bytes> read_file(const std::filesystem::path& path) {
    return disk::read_input_file(path);
}

} // namespace core::document

namespace core::document {

Losses SaveReport::losses() const {
    Losses out;
    out.add(left_out_characters, dropped_characters);
    out.add(unencodable_characters, replaced_characters);
    // The string holds one element per code point, so its size is the number of characters.
    out.add(core::document::undrawable_characters, undrawable.size());
    out.add(undecodable_pictures, undecoded_pictures);
    return out;
}

std::string SaveReport::describe(const Losses::Entry& entry) const {
    std::string out = core::document::describe(*entry.kind, entry.count);
    // Other kinds have no characters to name, so their text ends after the count.
    if (*entry.kind != core::document::undrawable_characters || undrawable.empty())
        return out;
    // The first character follows a colon and the later ones a comma; numbers are padded to four
    // digits, so an undrawable A reads "U+0041 A".
    for (std::size_t i = 0; i < undrawable.size(); ++i)
        out += fmt::format("{}U+{:04X} {}", i == 0 ? ": " : ", ", static_cast<std::uint32_t>(undrawable[i]),
                           core::text::utf8::encode(undrawable.substr(i, 1)));
    return out;
}

Losses SaveReport::lost(const Losses& expected) const {
    Losses out = losses();
    out.add(expected);
    return out;
}

std::string SaveReport::warnings(const Losses& expected, const std::vector<ReadLoss>& read_losses) const {
    std::string out;
    // The list has a name because the loop walks its entries; entries taken from a temporary could
    // outlive it.
    const Losses all = lost(expected);
    for (const auto& entry : all.entries())
        out += fmt::format("warning: {}{}\n", describe(entry), first_place(read_losses, *entry.kind));
    return out;
}

Losses read_losses_of(const Document& document) {
    Losses out;
    for (const auto& loss : document.read_losses) {
        if (loss.kind)
            out.add(*loss.kind, loss.count);
    }
    return out;
}

namespace {

Losses losses_carried(const Document& document, DocFormat format, const FormatRegistry& registry);

} // namespace

Losses losses_as(const Document& document, DocFormat format, const FormatRegistry& registry) {
    // The same carrying over as in write_reporting, so that the losses are judged on the document
    // the save would write.
    if (auto other = carried(document, format, registry))
        return losses_carried(*other, format, registry);
    return losses_carried(document, format, registry);
}

namespace {

Losses losses_carried(const Document& document, DocFormat format, const FormatRegistry& registry) {
    auto codec = registry.codec(format);
    const std::optional<KeepPlan> plan = keep_plan(document, format);
    const KeepPlan* kept = plan ? &*plan : nullptr;
    // Without a verdict from the codec, all read losses count, kept blocks or not.
    Losses out = codec && codec->losses ? codec->losses(document, kept) : read_losses_of(document);
    // Blocks a save keeps as read hold nothing it could lose.
    const std::optional<Document> unkept = unkept_part(document, kept);
    const Document& written = unkept ? *unkept : document;
    Losses found = conversion_losses(written, format);
    bool unnamed = false;
    for (DocFormat source : all_doc_formats) {
        if (source == format)
            continue;
        // A format that can name its markup's losses does so itself; for the others a single flag
        // records that some of their markup is in the written blocks.
        if (auto other = registry.codec(source); other && other->markup_losses)
            found.add(other->markup_losses(written, format));
        else
            unnamed = unnamed || holds_markup_of(written, source);
    }
    // What the codec named already stands as it named it.
    for (const auto& entry : found.entries()) {
        // The first verdict on a kind wins and counts are not summed: if the codec reported 2 of a
        // kind and the checks found 5, the list says 2.
        if (!out.has(*entry.kind))
            out.add(*entry.kind, entry.count);
    }
    if (unnamed)
        out.add(unwritable_content);
    // Only the page's own format writes an address it could not link back;
    // one it only links to the office formats and pages link to too, RTF cannot.
    if (document.origin && *document.origin != format) {
        // The count starts with the pictures that are mere links when the target is Rtf, and at 0
        // for the other targets; the addresses that the origin's kept markup names are added to
        // it.
        std::size_t left_out = format == DocFormat::Rtf ? link_only_count(document) : 0;
        if (auto origin = registry.codec(*document.origin); origin && origin->picture_reference)
            left_out += linked_picture_count(document, origin->picture_reference);
        out.add(linked_pictures, left_out);
    }
    return out;
}

} // namespace

} // namespace core::document

/*
 * Turns the bytes of a text file into a document with a paragraph a line, and reduces any document
 * to text and bytes again. On the way out, blocks are flattened, notes and endnotes are added as
 * further paragraphs, and the joined text is encoded as the document's stored encoding says. A
 * file that this round trip would not give back keeps its source bytes in the document, and
 * kept_bytes and encode_keeping then reuse those of the untouched lines. The loss report runs that
 * same save in memory and counts what it replaced. install hands all of this to the registry.
 */
#include "core/plain_text/plain_text.hpp"

#include <fmt/format.h>

#include "core/text/utf8.hpp"

namespace core::document::text {
namespace {

namespace ct = core::text;

// U+2028 in UTF-8, a line break within a paragraph. plain_text turns it into LF, so such a
// paragraph becomes two lines of the file.
constexpr std::string_view line_separator = "\xE2\x80\xA8";

// Text a comment is on is text too; the comment's mark is not.
bool is_flat_text(const Run& run) {
    // Runs with native markup are left to shows_kept_text, and note references are dealt with in
    // flat_paragraph before this is asked.
    return !run.image && !run.field && !(run.comment && run.text == atom_text) && !run.native && !run.note &&
           !(run.revision && run.revision->kind == RevisionKind::Deletion);
}

// Kept markup the page shows as text: a reference's or a field's result, a
// citation, a frame's caption.
bool shows_kept_text(const Run& run) {
    // Fields are not ruled out here as they are in is_flat_text: a native run that is also a field
    // still shows its native text.
    return run.native && !run.image && !run.comment && !run.note && !(run.revision && run.revision->kind == RevisionKind::Deletion);
}

// Built from empty rows and cells instead of a copy, so only the paragraphs' text is carried over.
// Each row keeps its number of cells: one that spanned three columns becomes a single cell, with
// no empty ones added beside it.
Table flat_table(const Table& table) {
    Table flat;
    for (const Row& row : table.rows) {
        Row out;
        for (const Cell& cell : row.cells) {
            Cell copy;
            for (const Paragraph& p : cell.paragraphs)
                copy.paragraphs.push_back(flat_paragraph(p));
            copy.span = 1;
            out.cells.push_back(std::move(copy));
        }
        flat.rows.push_back(std::move(out));
    }
    return flat;
}

// Puts exactly one block in `out` for each block given. Kinds other than paragraph, table and rule
// are copied as they are.
void push_flat(const Block& block, std::vector<Block>& out) {
    if (const auto* paragraph = std::get_if<Paragraph>(&block))
        out.emplace_back(std::in_place_type<Paragraph>, flat_paragraph(*paragraph));
    else if (const auto* table = std::get_if<Table>(&block))
        out.emplace_back(std::in_place_type<Table>, flat_table(*table));
    else if (std::holds_alternative<Rule>(block))
        out.emplace_back(std::in_place_type<Paragraph>, Paragraph::plain("---"));
    else
        out.push_back(block);
}

// The lead ("[1] ") and the note's first paragraph make one line.
void push_note(std::string_view lead, const std::vector<Paragraph>& paragraphs, std::vector<Block>& blocks) {
    // The lead is pushed before the paragraphs are looked at, so a note without any still gets its
    // numbered line.
    Paragraph first;
    first.push_text(lead, {});
    if (!paragraphs.empty())
        for (const Run& run : flat_paragraph(paragraphs.front()).runs)
            first.push_text(run.text, {});
    blocks.push_back(std::move(first));
    for (std::size_t i = 1; i < paragraphs.size(); ++i)
        blocks.push_back(flat_paragraph(paragraphs[i]));
}

void append_notes(const Document& document, std::vector<Block>& blocks) {
    if (document.notes.empty())
        return;
    // An empty paragraph, to set the notes off from the body with a blank line.
    blocks.push_back(Paragraph{});
    // The number must be made as in flat_paragraph, index plus one, or a reference "[1]" in the
    // body would point at another note.
    for (std::size_t n = 0; n < document.notes.size(); ++n)
        push_note(fmt::format("[{}] ", n + 1), document.notes[n].paragraphs, blocks);
}

// After the footnotes, as a printed book has them.
void append_endnotes(const Document& document, std::vector<Block>& blocks) {
    if (document.endnotes.empty())
        return;
    // Endnotes are labelled with the mark they carry, not with their position in the list.
    blocks.push_back(Paragraph{});
    for (const auto& endnote : document.endnotes)
        push_note(fmt::format("[{}] ", endnote.mark), endnote.paragraphs, blocks);
}

// `from` must not be empty: an empty one would be found at 0 each time and the loop would not end.
// Text put in is not searched again, since the search goes on in what is left of the input.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    // Enough for the one use here, which puts one byte in place of three.
    out.reserve(text.size());
    for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from)) {
        out.append(text.substr(0, at));
        out.append(to);
        text.remove_prefix(at + from.size());
    }
    out.append(text);
    return out;
}

ct::LineEnding text_line_ending(LineEnding ending) {
    switch (ending) {
    case LineEnding::CrLf:
        return ct::LineEnding::CrLf;
    case LineEnding::Cr:
        return ct::LineEnding::Cr;
    case LineEnding::Lf:
        break;
    }
    return ct::LineEnding::Lf;
}

LineEnding model_line_ending(ct::LineEnding ending) {
    switch (ending) {
    case ct::LineEnding::CrLf:
        return LineEnding::CrLf;
    case ct::LineEnding::Cr:
        return LineEnding::Cr;
    case ct::LineEnding::Lf:
        break;
    }
    return LineEnding::Lf;
}

// A charset label that names no known encoding falls back to UTF-8.
ct::FileEncoding to_file_encoding(const SourceEncoding& source) {
    return {ct::Encoding::for_label(source.charset).value_or(ct::Encoding::utf8()),
            text_line_ending(source.line_ending), source.bom};
}

// Pieces of a text between line breaks, each with the break after it (none after the last).
struct Piece {
    // Both are views into the split text, which must outlive the piece.
    std::string_view content;
    std::string_view brk;
};

// Joining all contents and breaks in order gives the text back. "a\r\nb\n" makes three pieces: "a"
// with CRLF, "b" with LF, and an empty one without a break. Empty text makes one empty piece, so
// the result is never empty.
std::vector<Piece> pieces_of(std::string_view text) {
    std::vector<Piece> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        // CR directly followed by LF is one break of two bytes; the index then steps over the LF
        // so that it does not count as a second, empty line.
        std::size_t length = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        out.push_back({text.substr(start, i - start), text.substr(i, length)});
        i += length - 1;
        start = i + 1;
    }
    out.push_back({text.substr(start), {}});
    return out;
}

constexpr std::string_view utf8_mark = "\xEF\xBB\xBF";

// The byte sequences a decoding shows as U+FFFD that the bytes did not hold as that character.
std::size_t unreadable(const ct::Decoded& decoded, std::span<const std::byte> bytes) {
    auto count = [](std::string_view text) {
        std::size_t n = 0;
        // The character takes three bytes in UTF-8, hence the step of 3.
        for (std::size_t at = text.find("\xEF\xBF\xBD"); at != std::string_view::npos; at = text.find("\xEF\xBF\xBD", at + 3))
            ++n;
        return n;
    };
    std::size_t shown = count(decoded.text);
    std::size_t held = 0;
    // A UTF-8 file may hold U+FFFD as a real character, and that is no loss: three shown and one
    // found in the bytes make two unreadable. For other encodings nothing is subtracted.
    if (shown > 0 && decoded.encoding.is_utf8())
        held = count(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return shown > held ? shown - held : 0;
}

// The line of the first sequence a UTF-8 reading shows as U+FFFD; 0 when the
// file was read otherwise or holds none.
std::size_t first_unreadable_line(const ct::Decoded& decoded, std::span<const std::byte> bytes) {
    if (!decoded.encoding.is_utf8())
        return 0;
    const std::size_t bom = decoded.bom ? 3 : 0;
    // The census starts after the byte-order mark, so its offset counts from there and the mark's
    // length is added back for line_of, which gets the whole file: offset 10 after a mark is byte
    // 13. The min keeps subspan within the bytes.
    const ct::Utf8Census census = ct::utf8_census(bytes.subspan(std::min(bom, bytes.size())));
    return census.malformed == 0 ? 0 : ct::line_of(bytes, bom + census.first_malformed);
}

// What a save of the document as plain text writes: the file's own bytes
// where its text is as read, and those of its untouched lines otherwise.
Bytes kept_bytes(std::string_view text, const ct::FileEncoding& encoding, std::span<const std::byte> source) {
    if (ct::decode(source).text == text)
        return Bytes(source.begin(), source.end());
    return encode_keeping(text, encoding, source);
}

// The malformed byte sequences of `source` that such a save writes as U+FFFD.
std::size_t replaced_keeping(std::string_view text, const ct::FileEncoding& encoding, std::span<const std::byte> source) {
    // Does the save in memory and compares. With three malformed sequences read and one of them on
    // a line that is encoded anew, the result holds two malformed sequences and one real U+FFFD.
    // unreadable counts only the two, so the answer is 3 - 2 = 1.
    const Bytes written = kept_bytes(text, encoding, source);
    const std::size_t before = unreadable(ct::decode(source), source);
    const std::size_t after = unreadable(ct::decode(written), written);
    return before > after ? before - after : 0;
}

Document read_file_text(std::span<const std::byte> bytes) {
    Document document = read(bytes);
    // Where encoding the text again would not give the file back (malformed
    // bytes, mixed line ends), a save keeps the bytes of what is as read.
    if (std::ranges::equal(write(document), bytes))
        return document;
    document.source = SharedBytes::copy_of(bytes);
    const ct::Decoded decoded = ct::decode(bytes);
    // A file kept only for its mixed line ends has its source stored too, but gets no loss entry.
    if (auto replaced = unreadable(decoded, bytes))
        document.read_losses.push_back(ReadLoss{.kind = &invalid_bytes, .count = replaced, .line = first_unreadable_line(decoded, bytes)});
    return document;
}

// The malformed sequences of the file read that a save as plain text writes as U+FFFD.
std::size_t replaced_on_save(const Document& document) {
    // Without the source bytes, or for a document of another format, no malformed sequence can be
    // put back, so all those counted on reading are lost.
    if (!document.source || document.origin != DocFormat::Text) {
        std::size_t read = 0;
        for (const ReadLoss& loss : document.read_losses)
            if (loss.kind && *loss.kind == invalid_bytes)
                read += loss.count;
        return read;
    }
    return replaced_keeping(plain_text(document), file_encoding(document), document.source->span());
}

// Losses of other kinds pass through from reading. invalid_bytes is left out of that loop and
// counted afresh below, because a save that keeps the source's lines may write fewer of them than
// were read; copying the entry as well would count them twice.
Losses text_losses(const Document& document, const KeepPlan*) {
    Losses out;
    const Losses read = read_losses_of(document);
    for (const auto& entry : read.entries())
        if (!(*entry.kind == invalid_bytes))
            out.add(*entry.kind, entry.count);
    if (auto replaced = replaced_on_save(document))
        out.add(invalid_bytes, replaced);
    return out;
}

// The file breaks its lines in more than one way (CRLF, LF, a lone CR).
bool mixed_line_ends(std::string_view raw) {
    std::string_view first;
    for (const Piece& piece : pieces_of(raw)) {
        if (piece.brk.empty())
            continue;
        // An empty `first` means that no break has been seen yet. "a\r\nb\nc" is mixed, while text
        // with one break or none is not.
        if (first.empty())
            first = piece.brk;
        else if (piece.brk != first)
            return true;
    }
    return false;
}

} // namespace

Bytes encode_keeping(std::string_view text, const ct::FileEncoding& encoding, std::span<const std::byte> source) {
    std::string_view raw(reinterpret_cast<const char*>(source.data()), source.size());
    if (!encoding.encoding.is_utf8())
        return ct::encode(text, encoding);
    // Mixed line ends stand as read, line by line, unless another line ending was chosen for the file.
    const bool mixed = mixed_line_ends(raw) && ct::decode(source).line_ending == encoding.line_ending;
    // Valid UTF-8 with one kind of line end loses nothing when encoded anew, so the matching of
    // lines below is not needed.
    if (core::text::utf8::is_valid(raw) && !mixed)
        return ct::encode(text, encoding);
    // The mark is no part of the first line. Left here it would be written twice, once from
    // `encoding.bom` and once with the first kept line.
    if (raw.starts_with(utf8_mark))
        raw.remove_prefix(utf8_mark.size());
    const std::string read = ct::decode_with(source, ct::Encoding::utf8()).text;
    // Three lists of lines: the source's bytes, what they read as, and the text to save. `was` is
    // compared with `now`, and the bytes come from the same index in `kept`.
    const auto kept = pieces_of(raw);
    const auto was = pieces_of(read);
    const auto now = pieces_of(text);
    // When the two do not split into as many pieces, an index no longer names the same line in
    // both, so nothing can be kept.
    if (kept.size() != was.size())
        return ct::encode(text, encoding);
    // Which break ends a line does not matter here, only whether one does: a last line "a" differs
    // from "a" with a break after it.
    auto same = [](const Piece& a, const Piece& b) { return a.content == b.content && a.brk.empty() == b.brk.empty(); };
    // Lines equal from the start, then lines equal from the end; what lies between is the edit.
    // For a, b, c, d saved as a, X, c, d the prefix is 1 and the suffix 2, leaving X.
    std::size_t prefix = 0;
    while (prefix < was.size() && prefix < now.size() && same(was[prefix], now[prefix]))
        ++prefix;
    std::size_t suffix = 0;
    // Counting only what the prefix left keeps a line from being used twice. When "x\nx\n" becomes
    // "x\n", the one x is already in the prefix and may not match the second x from the end as
    // well.
    while (suffix < was.size() - prefix && suffix < now.size() - prefix
           && same(was[was.size() - 1 - suffix], now[now.size() - 1 - suffix]))
        ++suffix;
    // Lines are encoded one at a time, and with the mark left on each of them would ask for its
    // own. It is written once, below.
    ct::FileEncoding inner = encoding;
    inner.bom = false;
    Bytes out;
    auto append = [&](std::string_view bytes) {
        const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
        out.insert(out.end(), data, data + bytes.size());
    };
    if (encoding.bom)
        append(utf8_mark);
    for (std::size_t i = 0; i < prefix; ++i) {
        append(kept[i].content);
        append(kept[i].brk);
    }
    // Edited lines that replace as many lines keep those lines' ends; others get the file's.
    const bool one_for_one = now.size() == was.size();
    // `kept[i]` is read only when both texts have as many lines, so the index is within `kept` and
    // names the line being replaced.
    for (std::size_t i = prefix; i < now.size() - suffix; ++i) {
        Bytes encoded = ct::encode(now[i].content, inner);
        out.insert(out.end(), encoded.begin(), encoded.end());
        if (now[i].brk.empty())
            continue;
        // In a source "a\r\nb\nc\r\n", changing b to X leaves its LF. Had a line been added too,
        // the new stretch would take the file's line ending.
        if (one_for_one && mixed && !kept[i].brk.empty()) {
            append(kept[i].brk);
        } else {
            // Encoding a lone LF yields the line ending that `encoding` asks for.
            encoded = ct::encode("\n", inner);
            out.insert(out.end(), encoded.begin(), encoded.end());
        }
    }
    // Counted from the end of `kept`, as added or removed lines shift these indexes against those
    // of `now`.
    for (std::size_t i = kept.size() - suffix; i < kept.size(); ++i) {
        append(kept[i].content);
        append(kept[i].brk);
    }
    return out;
}

// The note test comes first because is_flat_text refuses such runs and the reference would vanish.
// Note indexes start at 0 and are shown from 1. A run that passes none of the three tests adds
// nothing.
Paragraph flat_paragraph(const Paragraph& paragraph) {
    Paragraph flat;
    for (const Run& run : paragraph.runs) {
        if (run.note)
            flat.push_text(fmt::format("[{}]", *run.note + 1), {});
        else if (is_flat_text(run))
            flat.push_text(run.text, {});
        else if (shows_kept_text(run))
            flat.push_text(run.native->text, {});
    }
    return flat;
}

std::vector<Block> flatten(const std::vector<Block>& blocks) {
    std::vector<Block> out;
    out.reserve(blocks.size());
    for (const Block& block : blocks)
        push_flat(block, out);
    return out;
}

std::string plain_text(const Document& document) {
    Document flat;
    flat.blocks = flatten(document.blocks);
    append_notes(document, flat.blocks);
    append_endnotes(document, flat.blocks);
    // Replaced last, over the joined text, so breaks inside table cells and notes become LF as
    // well.
    return replace_all(flat.plain_text(), line_separator, "\n");
}

SourceEncoding source_encoding(const ct::FileEncoding& encoding) {
    return {std::string(encoding.encoding.name()), model_line_ending(encoding.line_ending), encoding.bom};
}

ct::FileEncoding file_encoding(const Document& document) {
    return document.encoding ? to_file_encoding(*document.encoding) : ct::FileEncoding{};
}

Bytes encode_like(std::string_view text, const Document& document) {
    return ct::encode(text, file_encoding(document));
}

Document read(std::span<const std::byte> bytes) {
    ct::Decoded decoded = ct::decode(bytes);
    return document_of(decoded.text, decoded.file_encoding());
}

Document document_of(std::string_view text, const ct::FileEncoding& encoding, std::span<const std::byte> source) {
    std::vector<Paragraph> paragraphs;
    std::string_view rest = text;
    // Runs at least once, so empty text gives one empty paragraph. "a\n" gives "a" and an empty
    // one, which stands for the final line break.
    while (true) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        Paragraph paragraph;
        paragraph.push_text(line, {});
        paragraphs.push_back(std::move(paragraph));
        // Must leave before the step below: npos + 1 wraps to 0, and the loop would read the same
        // line for ever.
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    Document document = Document::from_paragraphs(std::move(paragraphs));
    document.encoding = source_encoding(encoding);
    // Source and origin are set together, since replaced_on_save looks at the source only in a
    // document whose origin is Text.
    if (!source.empty()) {
        document.source = SharedBytes::copy_of(source);
        document.origin = DocFormat::Text;
    }
    return document;
}

Bytes write(const Document& document) { return encode_like(plain_text(document), document); }

void install(FormatRegistry& registry) {
    registry.install_text_codec({
        .decode =
            [](std::span<const std::byte> bytes) {
                ct::Decoded decoded = ct::decode(bytes);
                const std::size_t replaced = unreadable(decoded, bytes);
                const std::size_t line = replaced > 0 ? first_unreadable_line(decoded, bytes) : 0;
                // Taken while `decoded` is still whole; its text is moved out on the next line.
                auto encoding = source_encoding(decoded.file_encoding());
                return DecodedText{std::move(decoded.text), std::move(encoding), replaced, line};
            },
        .encode =
            [](std::string_view text, const SourceEncoding& encoding) {
                ct::Encoded encoded = ct::encode_reporting(text, to_file_encoding(encoding));
                EncodedText out{std::move(encoded.bytes), 0, std::nullopt};
                // When every character could be encoded, the count stays 0 and the first one
                // unset.
                if (encoded.unmappable) {
                    out.unencodable = encoded.unmappable->count;
                    out.first_unencodable = encoded.unmappable->first;
                }
                return out;
            },
        .keep =
            [](std::string_view text, const SourceEncoding& encoding, std::span<const std::byte> source) {
                return kept_bytes(text, to_file_encoding(encoding), source);
            },
    });
    registry.install(DocFormat::Text, {
                                          .read_bytes = [](std::span<const std::byte> bytes) -> Result<Document> {
                                              return read_file_text(bytes);
                                          },
                                          .write_text = [](const Document& document, const KeepPlan*) { return plain_text(document); },
                                          .losses = text_losses,
                                      });
}

} // namespace core::document::text

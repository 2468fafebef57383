/*
 * Remembers which stretch of a source text gave which blocks and decides, when the document is
 * saved, what can be written back as it was read. BlockRecorder collects units of text while a
 * reader works, seal stores fingerprints of the blocks as they then stand, and keep_plan compares
 * these with the fingerprints of the document now. assemble turns the plan and the writer's own
 * pieces into the output, while keeping_losses and unkept_part use the same plan to tell what is
 * still written anew. Units have to be in text order with consecutive block numbers, and a change
 * to blocks that is not an edit needs a new seal, or the blocks count as edited.
 */
#include "core/document/kept.hpp"

#include "core/document/io.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <functional>
#include <unordered_map>

namespace core::document {
namespace {

// Only ASCII letters are lowered, without regard to the locale: "Utf-8" and "UTF8" pass, "utf_8"
// does not.
bool utf8_charset(std::string_view charset) {
    std::string lower;
    for (char c : charset)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower == "utf-8" || lower == "utf8";
}

// Folds a block's fields into one 64-bit value. Equal values are taken as equal blocks with no
// second comparison, so a field left out here would let an edit of it go unseen. Strings go
// through std::hash, whose results may differ from one program run to the next, so the values are
// for use in memory and not for storing in a file.
class Digest {
public:
    void add(std::uint64_t value) {
        // The old value is shifted into the new one before the multiplication, so order counts:
        // adding 1 then 2 gives another result than 2 then 1.
        m_value ^= value + 0x9e3779b97f4a7c15ULL + (m_value << 6) + (m_value >> 2);
        m_value *= 0xff51afd7ed558ccdULL;
    }
    void add(std::string_view text) {
        add(text.size());
        add(std::hash<std::string_view>{}(text));
    }
    void add(const std::string& text) { add(std::string_view(text)); }
    // A string literal handed to add would land here, since pointer to bool is preferred over a
    // conversion to string_view; pass a string_view instead.
    void add(bool value) { add(std::uint64_t{value}); }
    void add(float value) {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof value);
        // Floats count by their bits: 0.0 and -0.0 are different, and a NaN equals itself when its
        // bits are the same.
        std::memcpy(&bits, &value, sizeof bits);
        add(std::uint64_t{bits});
    }
    template <class T>
        requires std::is_enum_v<T>
    void add(T value) {
        add(static_cast<std::uint64_t>(value));
    }
    void add(std::uint8_t value) { add(std::uint64_t{value}); }
    void add(std::uint32_t value) { add(std::uint64_t{value}); }
    void add(Symbol symbol) { add(*symbol.name()); }
    // Shifted by one so that no index (0) differs from index 0 (1).
    void add(OptionalIndex index) { add(std::uint64_t{index.has_value() ? *index + 1 : 0}); }
    void add(const Rgb& rgb) {
        const auto& [red, green, blue] = rgb;
        add((std::uint64_t{red} << 16) | (std::uint64_t{green} << 8) | blue);
    }
    template <class T>
    void add(const std::optional<T>& value) {
        // The flag goes in first, so that an empty optional differs from one that holds zero.
        add(value.has_value());
        if (value)
            add(*value);
    }
    template <class T>
    void add(const std::shared_ptr<const T>& value) {
        // What is pointed to is digested, not the address, so a copied document gives the same
        // fingerprint as the one it was copied from.
        add(value != nullptr);
        if (value)
            add(*value);
    }
    template <class T>
    void add(const Box<T>& value) {
        add(value.has_value());
        if (value)
            add(*value);
    }
    template <class T>
    void add(const DefaultedBox<T>& value) {
        // No presence flag here: only the value it yields counts, so leaving it unset and setting
        // it to the same value look alike.
        add(*value);
    }
    template <class T>
    void add(const std::vector<T>& values) {
        // The size marks where a list ends: without it the neighbouring lists {1}, {2} and {1, 2},
        // {} would add the same values.
        add(values.size());
        for (const T& value : values)
            add(value);
    }

    // Each record is taken apart by a structured binding, which names every
    // field: a field added to the model stops this from compiling until the
    // digest covers it, so an edit of it alone never saves the old text.
    void add(const Native& native) {
        const auto& [xml, text, format, endnote, hidden, names] = native;
        add(xml);
        add(text);
        add(format);
        add(endnote);
        add(hidden);
        add(names);
    }
    void add(const NativeNames& names) {
        const auto& [bookmarks, links, table, bookmark_ends, late_starts, early_ends] = names;
        add(bookmarks);
        add(links);
        add(table);
        add(bookmark_ends);
        add(late_starts);
        add(early_ends);
    }
    void add(const Revision& revision) {
        const auto& [author, kind, date] = revision;
        add(author);
        add(kind);
        add(date);
    }
    void add(const RunLook& look) {
        const auto& [bold, italic, size, color, font, east_asia_font, complex_font] = look;
        add(bold);
        add(italic);
        add(size);
        add(color);
        add(font);
        add(east_asia_font);
        add(complex_font);
    }
    void add(const RunStyle& style) {
        const auto& [bold, italic, underline, strike, size, color, font, highlight, vertical, code, nested_italic,
                     nested_bold, link, look] = style;
        add(bold);
        add(italic);
        add(underline);
        add(strike);
        add(size);
        add(color);
        add(font);
        add(highlight);
        add(vertical);
        add(code);
        add(nested_italic);
        add(nested_bold);
        add(link);
        add(look);
    }
    void add(const Image& image) {
        const auto& [data, media_type, native, width, height, link] = image;
        std::span<const std::byte> bytes = data.span();
        // All bytes of the picture are hashed each time a run showing it is digested, so
        // fingerprints of blocks with large pictures cost a pass over their data.
        add(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        add(media_type);
        add(native);
        add(width);
        add(height);
        add(link);
    }
    void add(const Run& run) {
        const auto& [text, style, image, note, comment, field, revision, native, wrapper] = run;
        add(text);
        add(style);
        // The picture itself, not its place in the list, which a save renumbers.
        add(image);
        // A run whose index lies past the end of the list adds no picture instead of reading
        // outside it.
        if (image && *image < m_images->size())
            add((*m_images)[*image]);
        add(note);
        add(comment);
        add(field);
        add(revision);
        add(native);
        add(wrapper);
    }
    void add(const ListItem& item) {
        const auto& [kind, level, start, number_style, label] = item;
        add(kind);
        add(level);
        add(start);
        add(number_style);
        add(label);
    }
    void add(const StyleLook& look) {
        const auto& [space_before, space_after, line_spacing, size, color, font, east_asia_font, complex_font, bold, italic,
                     kerning, widow_control, keep_with_next, contextual_spacing, style] = look;
        add(space_before);
        add(space_after);
        add(line_spacing);
        add(size);
        add(color);
        add(font);
        add(east_asia_font);
        add(complex_font);
        add(bold);
        add(italic);
        add(kerning);
        add(widow_control);
        add(keep_with_next);
        add(contextual_spacing);
        add(style);
    }
    void add(const Role& role) {
        const auto& [kind, level] = role;
        add(kind);
        add(level);
    }
    void add(const ParagraphFormat& format) {
        const auto& [role, quote_depth, align, line_spacing, space_before, space_after, indent_left, indent_right,
                     first_line_indent, list, look] = format;
        add(role);
        add(quote_depth);
        add(align);
        add(line_spacing);
        add(space_before);
        add(space_after);
        add(indent_left);
        add(indent_right);
        add(first_line_indent);
        add(list);
        add(look);
    }
    void add(const Paragraph& paragraph) {
        const auto& [runs, format, native, mark_revision, mark_deletion] = paragraph;
        // Skipped for frame_fingerprint, where a paragraph counts without its text; format, native
        // markup and revision marks still go in.
        if (m_runs)
            add(runs);
        add(format);
        add(native);
        add(mark_revision);
        add(mark_deletion);
    }
    void add(const BorderLine& line) {
        const auto& [width, color] = line;
        add(width);
        add(color);
    }
    void add(const CellLook& look) {
        const auto& [top, bottom, left, right, fill] = look;
        add(top);
        add(bottom);
        add(left);
        add(right);
        add(fill);
    }
    void add(const Cell& cell) {
        const auto& [paragraphs, span, native, look] = cell;
        add(paragraphs);
        add(span);
        add(native);
        add(look);
    }
    void add(const Row& row) {
        const auto& [cells, native, header] = row;
        add(cells);
        add(native);
        add(header);
    }
    void add(const Table& table) {
        const auto& [rows, widths, native] = table;
        add(rows);
        add(widths);
        add(native);
    }
    void add(const Note& note) {
        const auto& [paragraphs, native] = note;
        add(paragraphs);
        add(native);
    }
    void add(const Block& block) {
        // The index tells the alternatives apart, and it is all that separates a PageBreak from a
        // Rule, as neither has fields.
        add(block.index());
        std::visit(
            [this](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // The assertion makes a new type without fields stop the build until someone
                // decides that its index alone is enough.
                if constexpr (std::is_empty_v<T>)
                    static_assert(std::is_same_v<T, PageBreak> || std::is_same_v<T, Rule>);
                else
                    add(value);
            },
            block);
    }

    // Keeps a pointer to the caller's list, which therefore has to outlive the digest.
    explicit Digest(const std::vector<Image>& images) : m_images(&images) {}
    std::uint64_t value() const { return m_value; }
    // Paragraphs without their runs: what a block is besides its text.
    void leave_out_runs() { m_runs = false; }

private:
    const std::vector<Image>* m_images;
    bool m_runs = true;
    std::uint64_t m_value = 0x243f6a8885a308d3ULL;
};

// For each source block, the current block it is matched with: a longest
// common subsequence of the two fingerprint lists. The common ends are taken
// first, which is where a few edits leave most of a document; a middle too
// large for the table is matched greedily in order.
std::vector<std::optional<std::size_t>> match(const std::vector<std::uint64_t>& source,
                                              const std::vector<std::uint64_t>& current) {
    // Indexed by source block, holding current block numbers. The matches rise in both lists, so a
    // block that moved past others stays unmatched here; keep_plan looks for those later.
    std::vector<std::optional<std::size_t>> out(source.size());
    std::size_t head = 0;
    // With source A B C D and current A X C D, the head takes A, the tail takes D and C, and just
    // B against X is left for the middle.
    while (head < source.size() && head < current.size() && source[head] == current[head]) {
        out[head] = head;
        ++head;
    }
    std::size_t tail = 0;
    // The limits leave out what the head took. Source A against current A A gives head 1 and a
    // tail limit of 0, so the one source block is not matched twice.
    while (tail < source.size() - head && tail < current.size() - head
           && source[source.size() - 1 - tail] == current[current.size() - 1 - tail]) {
        out[source.size() - 1 - tail] = current.size() - 1 - tail;
        ++tail;
    }
    const std::size_t n = source.size() - head - tail;
    const std::size_t m = current.size() - head - tail;
    // One side is used up: blocks were only inserted, only deleted, or not changed at all.
    if (n == 0 || m == 0)
        return out;
    constexpr std::size_t table_limit = std::size_t{1} << 22;
    // The limit is 4,194,304 products, such as 2048 by 2048 blocks, for which the table takes
    // about 16 MiB. The product may wrap for huge lists, but the two single checks then refuse
    // them: with both sides below the limit it stays under 2^44.
    if (n * m <= table_limit && n < table_limit && m < table_limit) {
        // lengths[i][j]: the subsequence of source[head+i..] and current[head+j..].
        std::vector<std::uint32_t> lengths((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return lengths[i * (m + 1) + j]; };
        // Filled from the end backwards, because a cell needs the ones after it. The extra row and
        // column stay 0 and stand for an empty rest.
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;)
                at(i, j) = source[head + i] == current[head + j] ? at(i + 1, j + 1) + 1
                                                                 : std::max(at(i + 1, j), at(i, j + 1));
        std::size_t i = 0, j = 0;
        // Walks the table forwards: an equal pair is taken at once, otherwise the step goes where
        // the longer subsequence remains. On a tie the source block is passed over first.
        while (i < n && j < m) {
            if (source[head + i] == current[head + j]) {
                out[head + i] = head + j;
                ++i;
                ++j;
            } else if (at(i + 1, j) >= at(i, j + 1)) {
                ++i;
            } else {
                ++j;
            }
        }
        return out;
    }
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> where;
    // Pushed from last to first, so that the earliest place is at the back, where it can be taken
    // off cheaply.
    for (std::size_t j = m; j-- > 0;)
        where[current[head + j]].push_back(head + j);
    std::size_t next = head;
    for (std::size_t i = 0; i < n; ++i) {
        auto found = where.find(source[head + i]);
        if (found == where.end())
            continue;
        auto& places = found->second;  // latest last, so the earliest is at the back
        // Places before `next` would break the order, and `next` only grows, so they can be thrown
        // away for good. For source Y X and current X Y, Y takes place 1, and X then finds its
        // place 0 already passed and stays unmatched.
        while (!places.empty() && places.back() < next)
            places.pop_back();
        if (places.empty())
            continue;
        out[head + i] = places.back();
        next = places.back() + 1;
        places.pop_back();
    }
    return out;
}

// The kept inline texts of source block `block` (they are in block order).
std::span<const KeptInline> inlines_of(const KeptText& kept, std::size_t block) {
    // Both searches rely on the order by block; a block without kept texts gives an empty span.
    auto first = std::ranges::lower_bound(kept.inlines, block, {}, &KeptInline::block);
    auto last = std::ranges::upper_bound(kept.inlines, block, {}, &KeptInline::block);
    return {first, last};
}

// What a block is besides the texts kept apart for it (`texts`): every
// paragraph whole, but for the runs of those; the texts of paragraphs the
// source gave no text of (a spanned cell's) are part of it.
std::uint64_t frame_fingerprint(const Block& block, const std::vector<Image>& images, std::span<const KeptInline> texts) {
    Digest digest(images);
    // With no texts kept apart there is nothing to rewrite in place: changed_texts turns such a
    // block away before looking at its frame, and the value merely keeps the list in step with the
    // blocks.
    if (texts.empty()) {
        digest.leave_out_runs();
        digest.add(block);
        return digest.value();
    }
    Block bare = block;
    // Works on the copy `bare`, which is not const itself, so casting away the const that
    // inline_paragraph adds is well defined. The document's own block keeps its runs.
    for (const KeptInline& text : texts)
        if (const Paragraph* paragraph = inline_paragraph(bare, text))
            const_cast<Paragraph*>(paragraph)->runs.clear();
    digest.add(bare);
    return digest.value();
}

std::uint64_t paragraph_fingerprint(const Paragraph& paragraph, const std::vector<Image>& images) {
    Digest digest(images);
    digest.add(paragraph);
    return digest.value();
}

bool holds_notes(const KeptText& kept, const KeptUnit& unit) {
    // Ranges are half open: a note text at [10, 20) does not touch a unit that begins at 20.
    return std::ranges::any_of(kept.note_ranges,
                               [&](const auto& range) { return range.first < unit.end && unit.begin < range.second; });
}

// Pairs the blocks written anew with the unkept units between the same two
// kept neighbours (in order), where they are as many.
void pair_edits(KeepPlan& plan, const KeptText& kept, const std::vector<Block>& blocks) {
    const std::size_t count = plan.unit_at.size();
    plan.replaces.assign(count, std::nullopt);
    // Marked up front, so that a unit kept elsewhere because it moved is not offered as one to be
    // replaced.
    std::vector<bool> kept_unit(kept.units.size());
    for (const auto& unit : plan.unit_at)
        if (unit)
            kept_unit[*unit] = true;
    std::optional<std::size_t> previous;  // the last kept unit in order
    std::vector<std::size_t> gap;         // the blocks written anew since it
    // Closes the gap before unit `next`. If units 0 and 3 are kept with two new blocks between
    // them, those replace units 1 and 2 in turn; with three filled blocks no pairing is made, as
    // it would be unclear which one is the addition.
    auto pair = [&](std::size_t next) {
        std::vector<std::size_t> free;
        for (std::size_t u = previous ? *previous + 1 : 0; u < next; ++u)
            if (!kept_unit[u])
                free.push_back(u);
        // An empty paragraph among them (the editor's, after a last table) stands in for no unit.
        if (free.size() != gap.size())
            std::erase_if(gap, [&](std::size_t b) {
                const auto* paragraph = std::get_if<Paragraph>(&blocks[b]);
                return paragraph && paragraph->runs.empty();
            });
        if (free.size() == gap.size())
            for (std::size_t k = 0; k < gap.size(); ++k)
                plan.replaces[gap[k]] = free[k];
        gap.clear();
    };
    for (std::size_t b = 0; b < count; ++b) {
        // Only a kept unit with a higher number than the last one ends a gap. A unit that moved
        // towards the front is passed over: its blocks are covered, so they do not count as
        // written anew either.
        if (auto unit = plan.unit_at[b]; unit && (!previous || *unit > *previous)) {
            pair(*unit);
            previous = unit;
        } else if (!plan.covered[b]) {
            gap.push_back(b);
        }
    }
    // The number after the last unit serves as the final neighbour, which closes the gap at the
    // document's end.
    pair(kept.units.size());
}

} // namespace

// Finds the paragraph a kept text belonged to by its place in the block. Null where the block no
// longer has that place, for example after a row was deleted. The pointer leads into `block` and
// lives no longer than it does.
const Paragraph* inline_paragraph(const Block& block, const KeptInline& text) {
    // A block that is itself a paragraph has a single place, written as row 0, cell 0, paragraph
    // 0.
    if (const auto* paragraph = std::get_if<Paragraph>(&block))
        return text.row == 0 && text.cell == 0 && text.paragraph == 0 ? paragraph : nullptr;
    const auto* table = std::get_if<Table>(&block);
    if (!table || text.row >= table->rows.size() || text.cell >= table->rows[text.row].cells.size())
        return nullptr;
    const auto& paragraphs = table->rows[text.row].cells[text.cell].paragraphs;
    return text.paragraph < paragraphs.size() ? &paragraphs[text.paragraph] : nullptr;
}

std::uint64_t fingerprint(const Block& block, const std::vector<Image>& images) {
    Digest digest(images);
    digest.add(block);
    return digest.value();
}

// Covers the list as a whole: adding, removing or reordering notes changes the value just as
// editing one does.
std::uint64_t notes_fingerprint(const std::vector<Note>& notes, const std::vector<Image>& images) {
    Digest digest(images);
    digest.add(notes);
    return digest.value();
}

// The text is copied for the document, but m_base stays on the caller's buffer. offset subtracts
// from it, so the parts given there must be views into that same buffer, which has to live as long
// as they are passed.
BlockRecorder::BlockRecorder(DocFormat format, std::string_view text)
    : m_kept(std::make_shared<KeptText>()), m_base(text.data()) {
    m_kept->format = format;
    m_kept->text = std::string(text);
}

std::size_t BlockRecorder::offset(std::string_view part) const {
    return static_cast<std::size_t>(part.data() - m_base);
}

// `blocks` is the number of blocks read so far, not the number in this unit. With 2 recorded,
// unit(10, 20, 3) makes a unit of one block, number 2. A following unit(15, 30, 5) overlaps it and
// is merged: the unit then runs from 10 to 30 and holds 5 - 2 = 3 blocks.
void BlockRecorder::unit(std::size_t begin, std::size_t end, std::size_t blocks) {
    // A stretch of text that gave no new block makes no unit; it stays in the gap between its
    // neighbours.
    if (m_given_up || blocks <= m_blocks)
        return;
    auto& units = m_kept->units;
    // Both ends are brought inside the text, with begin no later than end, since the offsets are
    // later used to cut the text without another check.
    end = std::min(end, m_kept->text.size());
    begin = std::min(begin, end);
    if (!units.empty() && begin < units.back().end) {
        units.back().end = std::max(units.back().end, end);
        units.back().blocks = blocks - units.back().first_block;
    } else {
        units.push_back({begin, end, m_blocks, blocks - m_blocks});
    }
    m_blocks = blocks;
}

void BlockRecorder::extend(std::size_t end) {
    // Lets the last unit take in text that follows it. The end only moves forwards and stops at
    // the end of the text; before the first unit there is nothing to extend.
    if (!m_kept->units.empty())
        m_kept->units.back().end = std::max(m_kept->units.back().end, std::min(end, m_kept->text.size()));
}

// Ranges must be given in text order, because assemble cuts them out in one forward pass and would
// miss one that lies before a range already cut. Empty ranges are dropped.
void BlockRecorder::note_range(std::size_t begin, std::size_t end) {
    end = std::min(end, m_kept->text.size());
    if (begin < end)
        m_kept->note_ranges.emplace_back(begin, end);
}

void BlockRecorder::finish(Document& document) && {
    // Every block must belong to a unit, or a kept neighbour's text could show it twice.
    if (m_given_up || m_blocks != document.blocks.size())
        return;
    // Hands the text over to the document, so the recorder is spent afterwards. Where the check
    // above fails, the document gets no kept text and keep_plan has nothing to work with.
    document.kept = KeptSource(std::move(m_kept));
    seal(document);
}

// Takes the blocks as they are now for the unedited state. It has to run again after a change that
// is not the user's, such as clamping or linking pictures, and must not run after an edit, which
// would then be saved as the old text.
void seal(Document& document) {
    const KeptText* kept = document.kept.get();
    if (!kept)
        return;
    std::shared_ptr<KeptText> copy;
    KeptText* sealed = document.kept.unshared();
    // When the kept text cannot be had for changing, a copy is sealed and put in its place at the
    // end, so another holder of the old one keeps the fingerprints that fit its own blocks.
    if (!sealed) {
        copy = std::make_shared<KeptText>(*kept);
        sealed = copy.get();
    }
    sealed->fingerprints.clear();
    for (const Block& block : document.blocks)
        sealed->fingerprints.push_back(fingerprint(block, document.images));
    sealed->notes_fingerprint = notes_fingerprint(document.notes, document.images);
    // Left empty unless some texts were kept apart; keep_plan compares the size with that of the
    // fingerprints before it tries to patch.
    sealed->frames.clear();
    if (!sealed->inlines.empty())
        for (std::size_t b = 0; b < document.blocks.size(); ++b)
            sealed->frames.push_back(frame_fingerprint(document.blocks[b], document.images, inlines_of(*sealed, b)));
    for (KeptInline& text : sealed->inlines) {
        const Paragraph* paragraph =
            text.block < document.blocks.size() ? inline_paragraph(document.blocks[text.block], text) : nullptr;
        text.fingerprint = paragraph ? paragraph_fingerprint(*paragraph, document.images) : 0;
        // Can only go from true to false: once a paragraph could not be found, a later seal does
        // not allow it to be written alone again.
        text.stands_alone = text.stands_alone && paragraph;
    }
    if (copy)
        document.kept = KeptSource(std::move(copy));
}

namespace {

// The paragraphs of the source block `source`, now block `b`, whose text the
// user changed, when nothing else in the block changed and each of them can
// be written alone; none otherwise.
std::optional<std::vector<KeepPlan::Rewrite>> changed_texts(const KeptText& kept, const Document& document,
                                                            std::size_t source, std::size_t b) {
    const Block& block = document.blocks[b];
    const auto texts = inlines_of(kept, source);
    // A paragraph without a text of its own is part of the frame: an edit there is seen.
    if (texts.empty() || frame_fingerprint(block, document.images, texts) != kept.frames[source])
        return std::nullopt;
    std::vector<KeepPlan::Rewrite> out;
    for (auto text = texts.begin(); text != texts.end(); ++text) {
        const Paragraph* paragraph = inline_paragraph(block, *text);
        // The place is gone, so the block can no longer be written as its old text with some parts
        // exchanged.
        if (!paragraph)
            return std::nullopt;
        if (paragraph_fingerprint(*paragraph, document.images) == text->fingerprint)
            continue;
        // One changed paragraph that cannot be written alone rules out the whole block, since its
        // old text would otherwise stay in the output.
        if (!text->stands_alone)
            return std::nullopt;
        // A rewrite names its text by position in kept.inlines, found here by pointer distance,
        // along with the block that now holds the paragraph.
        out.push_back({static_cast<std::size_t>(&*text - kept.inlines.data()), b});
    }
    return out;
}

// A unit that still stands where it stood, changed in some paragraphs' text
// only, is written as read but for those texts.
void patch_in_place(const KeptText& kept, const Document& document, const std::vector<std::uint64_t>& current,
                    const std::vector<std::optional<std::size_t>>& matched, KeepPlan& plan) {
    // Where each unit placed so far stands now.
    std::vector<std::optional<std::size_t>> placed(kept.units.size());
    for (std::size_t b = 0; b < plan.unit_at.size(); ++b)
        if (plan.unit_at[b])
            placed[*plan.unit_at[b]] = b;
    for (std::size_t u = 0; u < kept.units.size(); ++u) {
        const KeptUnit& unit = kept.units[u];
        const std::size_t f = unit.first_block, n = unit.blocks;
        // Passes over units that are placed already, have no blocks, reach past the matched list,
        // or hold the text of notes that have changed.
        if (placed[u] || n == 0 || f + n > matched.size() || (!plan.notes_kept && holds_notes(kept, unit)))
            continue;
        // Where it stands now: by its blocks that are as read, else by its neighbours.
        std::optional<std::size_t> at;
        bool agree = true;
        for (std::size_t k = 0; k < n; ++k) {
            if (!matched[f + k])
                continue;
            // The unmoved blocks must agree on where the unit begins. For a unit of blocks 4, 5
            // and 6, block 5 now at 8 says 8 - 1 = 7; if block 6 is at 10 it says 10 - 2 = 8, and
            // the unit is given up. A match lower than k would wrap in the subtraction, but then
            // `agree` is false and the result goes unused.
            agree = agree && *matched[f + k] >= k && (!at || *at == *matched[f + k] - k);
            at = *matched[f + k] - k;
        }
        if (!agree)
            continue;
        if (!at) {
            // Edited blocks one after another: right after the unit before, placed here too.
            const KeptUnit* before = u > 0 ? &kept.units[u - 1] : nullptr;
            // Tries the block before, then the unit before, then the block after, then the
            // document's start. If blocks 2 and 3 are both edited units and block 1 stands at 1,
            // the first goes to 2 by its matched neighbour; the second has none before it and goes
            // to 3 by the unit just placed. This relies on the units being visited in order.
            if (f > 0 && matched[f - 1])
                at = *matched[f - 1] + 1;
            else if (before && placed[u - 1] && before->first_block + before->blocks == f)
                at = *placed[u - 1] + before->blocks;
            else if (f + n < matched.size() && matched[f + n] && *matched[f + n] >= n)
                at = *matched[f + n] - n;
            else if (f == 0)
                at = 0;
        }
        if (!at || *at + n > current.size())
            continue;
        // Collected apart from the plan, which stays untouched until the whole unit has proved to
        // fit.
        std::vector<KeepPlan::Rewrite> rewrites;
        bool fits = true;
        for (std::size_t k = 0; fits && k < n; ++k) {
            const std::size_t b = *at + k;
            // Another unit already writes this block, so taking it again would put its text out
            // twice.
            if (plan.covered[b]) {
                fits = false;
            } else if (current[b] != kept.fingerprints[f + k]) {
                auto changed = changed_texts(kept, document, f + k, b);
                fits = changed.has_value();
                if (changed)
                    rewrites.insert(rewrites.end(), changed->begin(), changed->end());
            }
        }
        if (!fits)
            continue;
        plan.unit_at[*at] = u;
        placed[u] = *at;
        for (std::size_t k = 0; k < n; ++k)
            plan.covered[*at + k] = true;
        plan.rewrites.insert(plan.rewrites.end(), rewrites.begin(), rewrites.end());
    }
}

} // namespace

std::optional<KeepPlan> keep_plan(const Document& document, DocFormat format) {
    const KeptText* kept = document.kept.get();
    // A text that gave no blocks (a page of form controls or scripts alone) is kept whole.
    if (!kept || kept->format != format || kept->units.empty() != kept->fingerprints.empty())
        return std::nullopt;
    // A page is always saved as UTF-8: the markup of another charset's page would misstate it.
    if (format == DocFormat::Html && document.encoding && !utf8_charset(document.encoding->charset))
        return std::nullopt;
    // One fingerprint per block as it is now, compared below with those of the last seal.
    std::vector<std::uint64_t> current;
    current.reserve(document.blocks.size());
    for (const Block& block : document.blocks)
        current.push_back(fingerprint(block, document.images));
    auto matched = match(kept->fingerprints, current);
    KeepPlan plan;
    plan.kept = kept;
    // Both lists are indexed by current block: unit_at is set at the first block of a unit alone,
    // covered at all of its blocks. A block that is covered but has no unit is therefore written
    // by an earlier entry.
    plan.unit_at.resize(current.size());
    plan.covered.resize(current.size());
    std::size_t kept_units = 0;
    std::optional<std::size_t> last;
    bool in_order = true;
    for (std::size_t u = 0; u < kept->units.size(); ++u) {
        const KeptUnit& unit = kept->units[u];
        if (unit.blocks == 0 || unit.first_block + unit.blocks > matched.size())
            continue;
        auto first = matched[unit.first_block];
        bool whole = first.has_value();
        // The unit's blocks must still stand side by side. If blocks 3 and 4 now stand at 3 and 5,
        // something was put between them and the unit's text would leave it out.
        for (std::size_t k = 1; whole && k < unit.blocks; ++k)
            whole = matched[unit.first_block + k] == *first + k;
        if (!whole)
            continue;
        plan.unit_at[*first] = u;
        for (std::size_t k = 0; k < unit.blocks; ++k)
            plan.covered[*first + k] = true;
        // Stays true while the units come as 0, 1, 2 and so on; a skipped unit breaks the chain.
        in_order = in_order && (last ? u == *last + 1 : u == 0);
        last = u;
        ++kept_units;
    }
    // A unit that moved keeps its text too, wherever its blocks now stand together.
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> free_blocks;
    // Filled from the last block to the first, so that reading a list from its back tries the
    // earliest place first.
    for (std::size_t b = current.size(); b-- > 0;)
        if (!plan.covered[b])
            free_blocks[current[b]].push_back(b);
    for (std::size_t u = 0; u < kept->units.size() && !free_blocks.empty(); ++u) {
        const KeptUnit& unit = kept->units[u];
        if (unit.blocks == 0 || unit.first_block + unit.blocks > kept->fingerprints.size())
            continue;
        // Already placed by the pass above.
        if (matched[unit.first_block] && plan.unit_at[*matched[unit.first_block]] == u)
            continue;
        auto found = free_blocks.find(kept->fingerprints[unit.first_block]);
        if (found == free_blocks.end())
            continue;
        auto& places = found->second;
        for (auto at = places.rbegin(); at != places.rend(); ++at) {
            std::size_t b = *at;
            bool whole = b + unit.blocks <= current.size();
            // Later blocks of a moved unit stay listed under their own fingerprints, so the check
            // for covered blocks is what prevents a second use.
            for (std::size_t k = 0; whole && k < unit.blocks; ++k)
                whole = !plan.covered[b + k] && current[b + k] == kept->fingerprints[unit.first_block + k];
            if (!whole)
                continue;
            plan.unit_at[b] = u;
            for (std::size_t k = 0; k < unit.blocks; ++k)
                plan.covered[b + k] = true;
            in_order = false;
            // std::next(at).base() is the forward iterator to the very element `at` stands on. The
            // erase makes `at` invalid, hence the break right after it.
            places.erase(std::next(at).base());
            break;
        }
    }
    plan.notes_kept = notes_fingerprint(document.notes, document.images) == kept->notes_fingerprint;
    // Changed notes are written anew: a kept unit must not bring their old text along.
    if (!plan.notes_kept) {
        for (std::size_t b = 0; b < plan.unit_at.size(); ++b) {
            if (!plan.unit_at[b])
                continue;
            const KeptUnit& unit = kept->units[*plan.unit_at[b]];
            if (!holds_notes(*kept, unit))
                continue;
            // Gives the blocks back, so that they count as written anew in the pairing and in the
            // losses.
            for (std::size_t k = 0; k < unit.blocks; ++k)
                plan.covered[b + k] = false;
            plan.unit_at[b].reset();
            in_order = false;
        }
    }
    // Comes after the exact matches, so a unit with edited text can only take blocks that no
    // unchanged unit claimed.
    if (!kept->inlines.empty() && kept->frames.size() == kept->fingerprints.size())
        patch_in_place(*kept, document, current, matched, plan);
    // Needs the final unit_at and covered, so it follows all steps that place or remove units.
    pair_edits(plan, *kept, document.blocks);
    // The conditions cover different changes: an inserted block leaves all units kept and in order
    // but is itself not covered, while a deleted unit leaves all blocks covered but lowers the
    // count. write_carried may return the file's own bytes on this flag, so it must not be true
    // after any of them.
    plan.everything_kept = in_order && kept_units == kept->units.size() && plan.notes_kept && plan.rewrites.empty()
                           && std::ranges::all_of(plan.covered, [](bool b) { return b; });
    return plan;
}

namespace {

// A stretch [begin, end) of the source text.
struct Span {
    std::size_t begin, end;
};

} // namespace

// Builds the text from the source's opening, the pieces in order with something between them, the
// notes where they are written anew, and the source's closing. A piece with a unit brings that
// unit's source text, any other its own text.
std::string assemble(const KeepPlan& plan, const std::vector<Piece>& pieces, std::string_view separator,
                     std::string_view list_separator, std::string_view notes,
                     const std::vector<Replacement>& replaced) {
    const KeptText& kept = *plan.kept;
    const auto& units = kept.units;
    const std::size_t size = kept.text.size();
    // Source text written, and own text, in output order.
    struct Part {
        std::optional<Span> source;
        std::string_view own;
    };
    std::vector<Part> parts;
    auto gap_after = [&](std::size_t u) { return Span{units[u].end, u + 1 < units.size() ? units[u + 1].begin : size}; };
    auto gap_before = [&](std::size_t u) { return Span{u > 0 ? units[u - 1].end : 0, units[u].begin}; };
    // Accepts a gap of white space with at least as many line feeds as the format's own separator:
    // against "\n\n" a gap of "\n \n" will do, while "\n" would run two blocks together.
    auto blank_enough = [&](const Span& gap, std::string_view like) {
        std::string_view text = std::string_view(kept.text).substr(gap.begin, gap.end - gap.begin);
        return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\n'; })
               && std::ranges::count(text, '\n') >= std::ranges::count(like, '\n');
    };
    // What precedes the first unit goes out first. Without units that is the entire text, and the
    // closing below is empty.
    parts.push_back({Span{0, units.empty() ? size : units.front().begin}, {}});
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const Piece& piece = pieces[p];
        if (p > 0) {
            const Piece& before = pieces[p - 1];
            const std::string_view own_separator = before.list_item && piece.list_item ? list_separator : separator;
            std::optional<Span> gap;
            // A piece stands at the unit it was read from or, failing that, at the one it
            // replaces.
            auto place = [](const Piece& of) { return of.unit ? of.unit : of.replaces; };
            // Units that followed each other in the source get back the exact text between them,
            // even if it is more than white space. For places 3 and 4 that is from the end of unit
            // 3 to the start of unit 4.
            if (place(piece) && place(before) && *place(piece) == *place(before) + 1) {
                gap = gap_after(*place(before));
            } else if (!piece.unit && !piece.replaces && before.unit && before.list_item && piece.list_item && p >= 2
                       && pieces[p - 2].list_item && place(pieces[p - 2]) && *place(pieces[p - 2]) + 1 == *before.unit) {
                // An item added after another takes the spacing of the items before it.
                gap = gap_before(*before.unit);
            } else {
                // Elsewhere the source's white space around the unit that stood here, where it
                // parts blocks as well as the format's own would; it may stand twice, so white space only.
                if (piece.unit && *piece.unit > 0)
                    gap = gap_before(*piece.unit);
                else if (before.unit && *before.unit + 1 < units.size())
                    gap = gap_after(*before.unit);
                // The gap is borrowed from other neighbours here, so if it does not part the
                // blocks well enough the format's separator takes over.
                if (gap && !blank_enough(*gap, own_separator))
                    gap.reset();
            }
            parts.push_back(gap ? Part{gap, {}} : Part{std::nullopt, own_separator});
        }
        if (piece.unit)
            parts.push_back({Span{units[*piece.unit].begin, units[*piece.unit].end}, {}});
        else
            parts.push_back({std::nullopt, piece.text});
    }
    const Span closing{units.empty() ? size : units.back().end, size};
    // The notes' source text stands only where all of it is written and the notes are as read.
    auto inside = [&](std::pair<std::size_t, std::size_t> range) {
        auto holds = [&](const Span& s) { return s.begin <= range.first && range.second <= s.end; };
        return holds(closing) || std::ranges::any_of(parts, [&](const Part& part) { return part.source && holds(*part.source); });
    };
    // Also true for a source without note ranges, so the `notes` argument is then left out as long
    // as the notes are unchanged.
    const bool source_notes = plan.notes_kept && std::ranges::all_of(kept.note_ranges, inside);
    std::string out;
    // Writes a stretch of source text, cutting out the note ranges when the notes are written
    // anew. For [0, 100) with a note at [40, 60) and line feeds at 38 and 39, it writes [0, 38)
    // and then [60, 100).
    auto write_source = [&](const Span& span) {
        std::size_t at = span.begin;
        if (!source_notes) {
            for (auto [begin, end] : kept.note_ranges) {
                if (end <= at || begin >= span.end)
                    continue;
                // The blank lines that set it apart go with it.
                while (begin > std::max(at, span.begin) && kept.text[begin - 1] == '\n')
                    --begin;
                if (begin > at)
                    out.append(kept.text, at, begin - at);
                at = std::max(at, std::min(end, span.end));
            }
        }
        if (span.end > at)
            out.append(kept.text, at, span.end - at);
    };
    // Puts the replacements that lie wholly within the stretch in place of their source text, and
    // sends what lies between them through write_source. The search and the forward walk need
    // `replaced` sorted by begin and free of overlaps.
    auto write = [&](const Span& span) {
        std::size_t at = span.begin;
        auto next = std::ranges::lower_bound(replaced, span.begin, {}, &Replacement::begin);
        for (; next != replaced.end() && next->end <= span.end; ++next) {
            write_source({at, next->begin});
            out += next->text;
            at = next->end;
        }
        write_source({at, span.end});
    };
    for (const Part& part : parts) {
        if (part.source)
            write(*part.source);
        else
            out += part.own;
    }
    // The new notes go before the closing, so that text ending the source, such as a page's
    // closing markup, still comes last.
    if (!source_notes && !notes.empty()) {
        if (!pieces.empty())
            out += separator;
        out += notes;
    }
    write(closing);
    return out;
}

namespace {

bool is_followed(const std::vector<std::size_t>& followed, std::size_t block) {
    return std::ranges::find(followed, block) != followed.end();
}

Losses unkept_read_losses(const Document& document, const KeepPlan& plan,
                          const std::function<bool(const ReadLoss&)>& written_back, const std::vector<std::size_t>& followed,
                          const std::vector<std::size_t>& markup_kept) {
    Losses out;
    if (plan.everything_kept)
        return out;
    // The source blocks that are written as read, around an edit or whole.
    std::vector<bool> kept_block(plan.kept->fingerprints.size());
    // `followed` lists current blocks whose edit was written around their old markup; such a block
    // counts as kept through the unit it replaces.
    for (std::size_t b = 0; b < plan.unit_at.size(); ++b) {
        auto source = plan.unit_at[b];
        if (!source && is_followed(followed, b) && b < plan.replaces.size())
            source = plan.replaces[b];
        if (!source)
            continue;
        const KeptUnit& unit = plan.kept->units[*source];
        for (std::size_t k = 0; k < unit.blocks && unit.first_block + k < kept_block.size(); ++k)
            kept_block[unit.first_block + k] = true;
    }
    // Where the reader told the place of a loss, it is lost where that place
    // is written anew: in a unit not written as read or a paragraph's text
    // written anew inside one; the page's frame around the units stays.
    const KeptText& kept = *plan.kept;
    std::vector<std::pair<std::size_t, std::size_t>> anew;
    for (std::size_t u = 0; u < kept.units.size(); ++u) {
        const KeptUnit& unit = kept.units[u];
        // The first block speaks for the unit, whose blocks were marked together above.
        if (unit.first_block < kept_block.size() && !kept_block[unit.first_block])
            anew.emplace_back(unit.begin, unit.end);
    }
    for (std::size_t r = 0; r < plan.rewrites.size(); ++r) {
        const KeptInline& text = kept.inlines[plan.rewrites[r].inline_index];
        // `markup_kept` holds positions in plan.rewrites, not block numbers; those rewrites kept
        // their markup and lose nothing.
        if (!is_followed(markup_kept, r))
            anew.emplace_back(text.begin, text.end);
    }
    std::vector<std::size_t> placed_count(document.read_losses.size());
    std::vector<std::size_t> lost_count(document.read_losses.size());
    for (const KeptLoss& place : kept.loss_places) {
        if (place.entry >= placed_count.size())
            continue;
        // Counts per read loss how many places the reader recorded and how many of them fall into
        // text that is written anew.
        ++placed_count[place.entry];
        if (std::ranges::any_of(anew, [&](const auto& range) { return range.first <= place.at && place.at < range.second; }))
            ++lost_count[place.entry];
    }
    for (std::size_t i = 0; i < document.read_losses.size(); ++i) {
        const ReadLoss& loss = document.read_losses[i];
        if (!loss.kind || written_back(loss))
            continue;
        if (placed_count[i] > 0) {
            // The count is shared out over the places: a loss of 6 with 3 places, 2 of them
            // written anew, is reported as 6 * 2 / 3 = 4.
            if (lost_count[i] > 0)
                out.add(*loss.kind, loss.count * lost_count[i] / placed_count[i]);
            continue;
        }
        // Without a recorded place the block decides: the loss is left out if that source block is
        // written as read.
        if (loss.block && *loss.block < kept_block.size() && kept_block[*loss.block])
            continue;
        out.add(*loss.kind, loss.count);
    }
    // A drop tied to no block is the frame's (a page's head), written as read.
    return out;
}

Document unkept_part(const Document& document, const KeepPlan& plan, const std::vector<std::size_t>& followed) {
    Document part;
    part.images = document.images;
    part.section = document.section;
    // Notes as read bring no new losses, so they join the part only when they are written anew.
    if (!plan.notes_kept)
        part.notes = document.notes;
    part.comments = document.comments;
    part.endnotes = document.endnotes;
    part.fonts = document.fonts;
    part.encoding = document.encoding;
    part.origin = document.origin;
    // Takes the blocks outside the plan's cover. One past the end of `covered` counts as written
    // anew too, instead of being looked up.
    for (std::size_t b = 0; b < document.blocks.size(); ++b)
        if ((b >= plan.covered.size() || !plan.covered[b]) && !is_followed(followed, b))
            part.blocks.push_back(document.blocks[b]);
    // A rewritten paragraph joins as a block of its own, even from a table cell, because the rest
    // of its block is written as read. These come after the other blocks, so the part's order is
    // not the document's.
    for (const auto& rewrite : plan.rewrites)
        if (const Paragraph* paragraph = inline_paragraph(document.blocks[rewrite.block], plan.kept->inlines[rewrite.inline_index]))
            part.blocks.emplace_back(*paragraph);
    return part;
}

} // namespace

Losses keeping_losses(const Document& document, const KeepPlan* plan, bool markup_written,
                      const std::vector<std::size_t>& followed, const std::vector<std::size_t>& markup_kept) {
    // What the blocks' kept markup holds comes back with them.
    auto written_back = [&](const ReadLoss& loss) { return markup_written && loss.kept == Kept::ByMarkup; };
    if (plan)
        return unkept_read_losses(document, *plan, written_back, followed, markup_kept);
    Losses out;
    for (const ReadLoss& loss : document.read_losses)
        if (loss.kind && !written_back(loss))
            out.add(*loss.kind, loss.count);
    return out;
}

// None means that no plan applies and the whole document is written anew; losses_carried then
// checks the document itself.
std::optional<Document> unkept_part(const Document& document, const KeepPlan* plan) {
    if (!plan)
        return std::nullopt;
    return unkept_part(document, *plan, {});
}

} // namespace core::document

// The source text of a text-format document's top-level blocks, kept so that a
// save in the same format writes every block the user did not change exactly
// as it was read, and its own form only for the edited and the new ones.
//
// A reader marks, in order, each stretch of its (decoded) text that gave
// blocks: a *unit* (a paragraph, a whole list element, a fenced code block
// of several code paragraphs, a table). The text between units (blank lines,
// comments, a page's head and body wrappers) stays as it was wherever two
// units that followed each other in the source still follow each other.
// Each unit's blocks are fingerprinted as read; the writer matches the
// document's blocks against them in order (longest common subsequence), so
// inserted, deleted and moved blocks leave the others kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/document/kept_source.hpp"
#include "core/document/model.hpp"

namespace core::document {

struct KeptUnit {
    std::size_t begin = 0;  // byte range in KeptText::text
    std::size_t end = 0;
    std::size_t first_block = 0;  // the blocks it gave, as numbered when read
    std::size_t blocks = 0;
};

// A paragraph's inline markup inside a unit (a page's list item, table cell,
// a wrapper's child), which a save may write anew alone while the rest of the
// unit stays as read.
struct KeptInline {
    std::size_t block = 0;  // as numbered when read
    std::size_t row = 0, cell = 0, paragraph = 0;  // its place in a table block; 0 in a paragraph
    std::size_t begin = 0, end = 0;  // byte range in KeptText::text
    bool stands_alone = true;  // false: the range crosses other markup and cannot be written alone
    std::uint64_t fingerprint = 0;  // filled by seal()
};

// Where in the text a read loss was noted: read_losses[entry], once.
struct KeptLoss {
    std::size_t entry = 0;
    std::size_t at = 0;
};

struct KeptText {
    DocFormat format = DocFormat::Markdown;
    std::string text;  // the decoded source (UTF-8, LF line breaks)
    std::vector<KeptUnit> units;
    // Ranges that define the notes (footnote definitions, a page's footnote
    // list): kept while the notes are as read, cut out once they change.
    std::vector<std::pair<std::size_t, std::size_t>> note_ranges;
    // Filled by seal(): one per block as read, and one for all the notes.
    std::vector<std::uint64_t> fingerprints;
    std::uint64_t notes_fingerprint = 0;
    // Every paragraph of the blocks, in block order, where the reader can tell
    // them apart; with them each block's frame (its fingerprint without the
    // paragraphs' runs, filled by seal()) and the places of the losses.
    std::vector<KeptInline> inlines;
    std::vector<std::uint64_t> frames;
    std::vector<KeptLoss> loss_places;
    // A package format's units lie in one of its parts, which is not copied
    // here (`text` stays empty): the part's size and digest as read, so a
    // save uses the ranges only on those very bytes.
    std::size_t part_size = 0;
    std::uint64_t part_digest = 0;
};

// A digest of everything the block holds, the images it shows included.
std::uint64_t fingerprint(const Block& block, const std::vector<Image>& images);
std::uint64_t notes_fingerprint(const std::vector<Note>& notes, const std::vector<Image>& images);

// What a reader calls while it reads, with offsets into the text it reads.
class BlockRecorder {
public:
    BlockRecorder(DocFormat format, std::string_view text);
    // The blocks added since the last unit (up to `blocks`, the count now)
    // came from text[begin, end). Without new blocks nothing is recorded; a
    // unit that reaches back into the last one joins it.
    void unit(std::size_t begin, std::size_t end, std::size_t blocks);
    // The last unit's block grew with text up to `end` (a block that takes
    // more lines after it was added).
    void extend(std::size_t end);
    void note_range(std::size_t begin, std::size_t end);
    void inline_text(const KeptInline& text) { m_kept->inlines.push_back(text); }
    void loss_at(std::size_t entry, std::size_t at) { m_kept->loss_places.push_back({entry, at}); }
    // The offset of a view into the text given.
    std::size_t offset(std::string_view part) const;
    // Nothing is kept (the reader could not tell where its blocks came from).
    void give_up() { m_given_up = true; }
    // Into the document, fingerprinted (the document's blocks are final).
    void finish(Document& document) &&;

private:
    std::shared_ptr<KeptText> m_kept;
    const char* m_base;  // the reader's text, which the kept copy mirrors byte for byte
    std::size_t m_blocks = 0;
    bool m_given_up = false;
};

// Fingerprints the document's blocks and notes as they are now, the reader's
// last word: the read dispatch calls it again after bounding lengths.
void seal(Document& document);

// How a save in `format` writes the document: for each block, the unit whose
// source text stands for it, or none where the writer's own form is written.
struct KeepPlan {
    const KeptText* kept = nullptr;
    // unit_at[b]: the unit that begins at block b and is written as read.
    std::vector<std::optional<std::size_t>> unit_at;
    std::vector<bool> covered;  // the block is written as part of a kept unit
    // replaces[b]: for a block written anew, the unit it stands in place of,
    // where as many such blocks as unkept units lie between the same kept
    // neighbours (an edit, not an insertion): its writer may follow that text.
    std::vector<std::optional<std::size_t>> replaces;
    bool notes_kept = false;    // the notes are as read
    bool everything_kept = false;  // the text as read, every byte
    // Paragraphs inside kept units whose inline text is written anew:
    // kept->inlines[inline_index], now in blocks[block].
    struct Rewrite {
        std::size_t inline_index;
        std::size_t block;
    };
    std::vector<Rewrite> rewrites;
};

// The paragraph a kept inline text stands for in `block`, if it has one there.
const Paragraph* inline_paragraph(const Block& block, const KeptInline& text);

// None when the document holds no source text of that format.
std::optional<KeepPlan> keep_plan(const Document& document, DocFormat format);

// One output piece: a kept unit or the writer's own text for one or more blocks.
struct Piece {
    std::optional<std::size_t> unit;
    std::string text;
    bool list_item = false;  // joined to a neighbouring list item by the format's tighter separator
    // The unit whose place own text takes, written after its fashion: the
    // source's text around that unit stands around it.
    std::optional<std::size_t> replaces;
};

// Joins the pieces: the source's own text between units that followed each
// other when read, `separator` (`list_separator` between two list items)
// between any others; the writer's own blocks that stand where source units
// stood get the source's text around those. The source's text before the
// first unit and after the last one frame the result. `notes` (the writer's
// own notes) goes before the closing text when the notes changed or some of
// their source text was left out, and the source's note text is then cut
// from what is kept.
// `replaced` (sorted, apart) stands for those stretches of the source text wherever that is written.
struct Replacement {
    std::size_t begin, end;
    std::string text;
};
std::string assemble(const KeepPlan& plan, const std::vector<Piece>& pieces, std::string_view separator,
                     std::string_view list_separator, std::string_view notes,
                     const std::vector<Replacement>& replaced = {});

// The read losses a save loses. `plan`: the save's keep plan (none where the
// document holds no source text of the format): the blocks it writes as
// read keep their losses, as do those tied to no block (where the reader
// told their places, those in the text written anew are lost). `followed`:
// the blocks written anew by following the text of the unit they replace
// (KeepPlan::replaces), which keeps what that text holds. `markup_kept`: the
// KeepPlan::rewrites (by index) written with the tags of their source text.
// `markup_written`: the save writes the source's kept markup again, so what
// a reader noted Kept::ByMarkup is back wherever its block is written.
Losses keeping_losses(const Document& document, const KeepPlan* plan, bool markup_written,
                      const std::vector<std::size_t>& followed = {}, const std::vector<std::size_t>& markup_kept = {});
// The blocks a save by `plan` writes in its own form, in the document's frame
// (notes, section, images): what the model's checks look at. None without a
// plan: the document stands for itself.
std::optional<Document> unkept_part(const Document& document, const KeepPlan* plan);

} // namespace core::document

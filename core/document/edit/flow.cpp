// Flows, character positions and the run-level primitives every edit builds on.
#include "core/document/edit.hpp"

#include "core/text/utf8.hpp"

namespace core::document::edit {
namespace {

bool same_wrapper(const Box<Native>& a, const Box<Native>& b) { return a == b; }

// Merging keeps only the first run's attributes and appends the other's text, so style, revision
// and wrapper must all agree, or the second run would lose its own.
bool mergeable(const Run& a, const Run& b) {
    return a.is_plain() && b.is_plain() && a.style == b.style && a.revision == b.revision &&
           same_wrapper(a.wrapper, b.wrapper);
}

// Body paragraphs' plain runs in order, const or not; stops when visit says false.
template <typename Blocks, typename Visit>
void for_each_plain_run(Blocks& blocks, Visit&& visit) {
    // A false from walk ends the whole traversal, not just the current paragraph, so both callers
    // below return at once. The auto parameters let one body serve const and mutable blocks.
    auto walk = [&](auto& paragraph) {
        for (auto& run : paragraph.runs) {
            if (run.is_plain() && !visit(run))
                return false;
        }
        return true;
    };
    for (auto& block : blocks) {
        if (auto* paragraph = std::get_if<Paragraph>(&block)) {
            if (!walk(*paragraph))
                return;
        } else if (auto* table = std::get_if<Table>(&block)) {
            for (auto& row : table->rows) {
                for (auto& cell : row.cells) {
                    for (auto& p : cell.paragraphs) {
                        if (!walk(p))
                            return;
                    }
                }
            }
        }
    }
}

} // namespace

bool is_text_paragraph(const Block& block) { return std::holds_alternative<Paragraph>(block); }

// Paragraph, paragraph, table, paragraph gives a flow [0, 2), block 2 and a flow [3, 4). Each
// block falls in exactly one segment, and segments keep block order.
std::vector<Segment> segments(const std::vector<Block>& blocks) {
    std::vector<Segment> out;
    std::optional<std::size_t> open;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (is_text_paragraph(blocks[i])) {
            if (!open)
                open = i;
            continue;
        }
        // The flow must be emitted before the block that ends it, or the segments would come out
        // of order.
        if (open) {
            out.emplace_back(FlowSegment{*open, i});
            open.reset();
        }
        out.emplace_back(BlockSegment{i});
    }
    if (open)
        out.emplace_back(FlowSegment{*open, blocks.size()});
    return out;
}

namespace detail {

// Only the first block of a flow is accepted: starting in the middle would edit part of a flow
// with positions counted from the wrong paragraph. On success the slots hold moved-from paragraphs
// until put_flow overwrites or erases them.
std::optional<std::vector<Paragraph>> take_flow(std::vector<Block>& blocks, std::size_t first) {
    if (first >= blocks.size() || !is_text_paragraph(blocks[first]) ||
        (first > 0 && is_text_paragraph(blocks[first - 1])))
        return std::nullopt;  // no flow starts here
    std::vector<Paragraph> paragraphs;
    for (std::size_t i = first; i < blocks.size() && is_text_paragraph(blocks[i]); ++i)
        paragraphs.push_back(std::move(std::get<Paragraph>(blocks[i])));
    return paragraphs;
}

// Reuses the flow's own slots, so an edit that keeps the paragraph count
// moves no other block.
void put_flow(std::vector<Block>& blocks, std::size_t first, std::size_t taken, std::vector<Paragraph> paragraphs) {
    // A flow never disappears through an edit: deleting all its paragraphs leaves one empty one in
    // the first slot.
    if (paragraphs.empty())
        paragraphs.emplace_back();
    // With 3 taken and 1 returned, one slot is refilled and the next two are erased. With 1 taken
    // and 3 returned, one slot is refilled and two blocks are inserted after it.
    std::size_t kept = std::min(taken, paragraphs.size());
    for (std::size_t i = 0; i < kept; ++i)
        blocks[first + i] = std::move(paragraphs[i]);
    auto at = blocks.begin() + static_cast<std::ptrdiff_t>(first + kept);
    if (taken > kept) {
        blocks.erase(at, at + static_cast<std::ptrdiff_t>(taken - kept));
        return;
    }
    // Collecting the surplus first lets one insert shift the later blocks once instead of once per
    // paragraph.
    std::vector<Block> extra;
    extra.reserve(paragraphs.size() - kept);
    for (std::size_t i = kept; i < paragraphs.size(); ++i)
        extra.emplace_back(std::move(paragraphs[i]));
    blocks.insert(at, std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
}

} // namespace detail

std::string flow_text(std::span<const Paragraph> paragraphs) {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += '\n';
        for (const auto& run : paragraphs[i].runs)
            out += run.text;
    }
    return out;
}

std::size_t flow_len(std::span<const Paragraph> paragraphs) {
    if (paragraphs.empty())
        return 0;
    // Paragraph ends count between paragraphs only, matching the newlines flow_text writes: "ab"
    // and "c" have length 4.
    std::size_t n = paragraphs.size() - 1;
    for (const auto& paragraph : paragraphs)
        n += paragraph.char_len();
    return n;
}

Location locate(std::span<const Paragraph> paragraphs, std::size_t position) {
    if (paragraphs.empty())
        return {};
    std::size_t p = position;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        std::size_t len = paragraphs[i].char_len();
        // The end of a paragraph still belongs to it. For "ab" and "c", position 2 is (0, 2),
        // position 3 is (1, 0) and position 9 is clamped to (1, 1).
        if (p <= len)
            return {i, p};
        // This cannot wrap, because p is greater than len here.
        p -= len + 1;
    }
    return {paragraphs.size() - 1, paragraphs.back().char_len()};
}

Range paragraphs_in(std::span<const Paragraph> paragraphs, Range range) {
    if (paragraphs.empty())
        return {0, 1};
    std::size_t first = locate(paragraphs, range.start).paragraph;
    // A reversed range is treated as empty at its start. For "ab" and "c", [0, 2) touches
    // paragraph 0 only, while [0, 3) takes in the paragraph end and so touches both.
    std::size_t last = locate(paragraphs, std::max(range.end, range.start)).paragraph;
    return {first, last + 1};
}

// An index past the last paragraph gives one more than the flow's length: for "ab" and "c", index
// 1 gives 3 and index 2 gives 5.
std::size_t paragraph_start(std::span<const Paragraph> paragraphs, std::size_t paragraph) {
    std::size_t position = 0;
    for (std::size_t i = 0; i < paragraph && i < paragraphs.size(); ++i)
        position += paragraphs[i].char_len() + 1;
    return position;
}

std::size_t boundary(Paragraph& paragraph, std::size_t offset) {
    std::size_t n = 0;
    for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
        // Testing before the run's length is added means an offset on an existing edge splits
        // nothing. With runs "abc" and "de", offset 3 returns 1, while offset 4 cuts "de" and
        // returns 2.
        if (offset == n)
            return r;
        std::size_t len = paragraph.runs[r].char_len();
        if (offset < n + len) {
            Run& run = paragraph.runs[r];
            std::size_t cut = text::utf8::lead_offset(run.text, offset - n);
            // The copy carries style, revision and wrapper to the second half. Both texts must be
            // set before the insert, which may reallocate the runs and leave `run` dangling.
            Run tail = run;
            tail.text = run.text.substr(cut);
            run.text.resize(cut);
            paragraph.runs.insert(paragraph.runs.begin() + static_cast<std::ptrdiff_t>(r + 1), std::move(tail));
            return r + 1;
        }
        n += len;
    }
    // At or past the end the result is the run count, valid as an insertion index but not as an
    // element.
    return paragraph.runs.size();
}

void normalize(Paragraph& paragraph) {
    std::vector<Run> kept;
    kept.reserve(paragraph.runs.size());
    for (auto& run : paragraph.runs) {
        // Only plain runs are dropped for being empty; a special run stands for something even
        // without text.
        if (run.is_plain() && run.text.empty())
            continue;
        // Comparing with the last kept run, not the previous one, joins "ab" and "c" of equal
        // style even when an empty bold run stood between them.
        if (!kept.empty() && mergeable(kept.back(), run))
            kept.back().text += run.text;
        else
            kept.push_back(std::move(run));
    }
    paragraph.runs = std::move(kept);
}

void ensure_editable(std::vector<Block>& blocks) {
    if (!blocks.empty()) {
        const auto* last = std::get_if<Paragraph>(&blocks.back());
        // A last paragraph holding a picture does not count as editable, so an empty one is added
        // after it.
        if (last && !last->has_image())
            return;
    }
    blocks.emplace_back(Paragraph{});
}

bool ends_with_editable_tail(std::span<const Block> blocks) {
    if (blocks.empty() || !(blocks.back() == Block(Paragraph{})))
        return false;
    // Null covers both a missing predecessor and one that is not a paragraph. An empty paragraph
    // after ordinary text is not such a tail, since ensure_editable would have added nothing
    // there.
    const auto* before = blocks.size() > 1 ? std::get_if<Paragraph>(&blocks[blocks.size() - 2]) : nullptr;
    return blocks.size() == 1 || !before || before->has_image();
}

std::vector<std::string> run_texts(const std::vector<Block>& blocks) {
    std::vector<std::string> out;
    for_each_plain_run(blocks, [&](const Run& run) {
        out.push_back(run.text);
        return true;
    });
    return out;
}

// Texts pair with runs purely by the walk order shared with run_texts, table cells included.
// Adding, merging or dropping plain runs between the two calls would shift every later text onto
// the wrong run.
void set_run_texts(std::vector<Block>& blocks, const std::vector<std::string>& texts) {
    std::size_t k = 0;
    for_each_plain_run(blocks, [&](Run& run) {
        if (k >= texts.size())
            return false;
        run.text = texts[k++];
        return true;
    });
}

} // namespace core::document::edit

/*
 * Tallies by kind what saving a document in a given format would lose, and walks the
 * format-specific markup the document carries. conversion_losses is the entry for the tally: it
 * picks checks by format, and each check is a read-only walk whose count goes into one Losses
 * object. Formats that hold comments leave early, after their own range checks; the others go on
 * to shared counts and then to the Markdown or plain text pass. for_each_markup is a separate walk
 * with a callback, on which holds_markup_of is built.
 */
#include "core/document/conversion_losses.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "core/document/bookmark_ranges.hpp"
#include "core/document/image_probe.hpp"

namespace core::document {
namespace {

// A format listed here also makes conversion_losses return early, so adding one skips all the
// later counts for it, not just the one for dropped comments.
bool holds_comments(DocFormat format) {
    return format == DocFormat::Docx || format == DocFormat::Odt || format == DocFormat::Rtf || format == DocFormat::Rtfd;
}

// The unit is a run, not a character: two neighbouring runs with hidden text are two pieces, and a
// run counts once however long its text.
std::size_t hidden_pieces(const std::vector<Paragraph>& paragraphs) {
    std::size_t count = 0;
    for (const auto& paragraph : paragraphs) {
        for (const auto& run : paragraph.runs)
            count += run.hidden().empty() ? 0 : 1;
    }
    return count;
}

// Body paragraphs come as single pointers and are counted in place, while a band is a whole list
// and goes to the overload above.
std::size_t hidden_pieces(const Document& document) {
    std::size_t count = 0;
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& run : paragraph->runs)
            count += run.hidden().empty() ? 0 : 1;
    }
    for (const auto* band : document.band_paragraphs())
        count += hidden_pieces(*band);
    return count;
}

// The bookmarks a reader can see: names with a leading "_" are the ones
// word processors keep for themselves and hide.
std::size_t shown_bookmarks(const Document& document) {
    std::size_t count = 0;
    // Bookmarks can sit in the markup of a paragraph or of a run, so the loop below asks both.
    // Names are not deduplicated here: each one returned by bookmarks_of adds to the count.
    auto add = [&](const Box<Native>& native) {
        for (const auto& name : bookmarks_of(native))
            count += name.starts_with('_') ? 0 : 1;
    };
    for (const auto* paragraph : document.body_paragraphs()) {
        add(paragraph->native);
        for (const auto& run : paragraph->runs)
            add(run.native);
    }
    return count;
}

// The shown bookmarks whose range the format's reach leaves out.
std::size_t bookmarks_out_of_reach(const Document& document, RangeReach reach) {
    // The bookmarks are read twice, under the format's limit and under the wide Story reach. Names
    // come from the wide reading, and one counts when the narrow reading has no range for it: with
    // "a", "b" and "_c", and only "a" ranged within reach, the result is 1.
    BookmarkRanges within(document, reach);
    BookmarkRanges anywhere(document, RangeReach::Story);
    std::size_t count = 0;
    for (const auto& name : anywhere.names())
        count += name.starts_with('_') || within.ranged(name) ? 0 : 1;
    return count;
}

// Looks at body paragraphs only. A field in a header or footer is not in this number;
// conversion_losses reports the bands as a loss of their own.
std::size_t field_runs(const Document& document) {
    std::size_t count = 0;
    for (const auto* paragraph : document.body_paragraphs())
        count += static_cast<std::size_t>(std::ranges::count_if(paragraph->runs, [](const Run& run) { return run.field.has_value(); }));
    return count;
}

// A list item's continuation is written at the item's indent; headings,
// quotes, code and lists are Markdown's own.
bool markdown_layout_lost(const ParagraphFormat& f) {
    const bool spacing = f.line_spacing || f.space_before || f.space_after;
    // For a continued list item the left and first-line indents are forgiven, but nothing else is.
    // With indent_left 36 alone it loses nothing; add indent_right 10 and the final test counts
    // it.
    if (continued_level(f) && f.align == Align::Left && !spacing && f.indent_right == 0)
        return false;
    return f.align != Align::Left || spacing || f.indent_left != 0 || f.indent_right != 0 || f.first_line_indent != 0;
}

// A picture is written as data at its own size: one the source showed at another size loses it.
bool resized(const Image& image) {
    // Without a positive width and height there is no shown size to compare, so nothing is lost.
    if (image.width <= 0 || image.height <= 0)
        return false;
    auto pixels = probe_image(image.data.span());
    // When the picture's own size cannot be read, the shown size cannot be proved equal to it, so
    // it is reported as lost.
    if (!pixels)
        return true;
    // The tolerance of 0.5 absorbs rounding. A picture 100 pixels wide has a natural width of 75,
    // so a shown width of 75.4 passes and 75.6 counts as resized.
    auto natural = [](std::uint32_t count) { return static_cast<float>(count) * 0.75f; };
    return std::abs(image.width - natural(pixels->width)) > 0.5f || std::abs(image.height - natural(pixels->height)) > 0.5f;
}

// The metafile pictures the body shows (WMF, EMF, SVM), however the source names their kind.
std::size_t metafiles(const Document& document) {
    // Counts showings, not pictures: one metafile used by two runs adds 2.
    std::size_t count = 0;
    for (const auto* paragraph : document.body_paragraphs()) {
        for (const auto& run : paragraph->runs) {
            // A run refers to its picture by index into document.images, so an index past the end
            // must be skipped before the lookup below.
            if (!run.image || *run.image >= document.images.size())
                continue;
            std::string kind;
            for (char c : document.images[*run.image].media_type)
                kind += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // The prefixes have to go in this order, since "x-" is only looked for at the start:
            // "image/x-WMF" is lowered to "image/x-wmf", then becomes "x-wmf", then "wmf". A bare
            // "EMF" matches as well.
            if (kind.starts_with("image/"))
                kind.erase(0, 6);
            if (kind.starts_with("x-"))
                kind.erase(0, 2);
            count += kind == "wmf" || kind == "emf" || kind == "svm" ? 1 : 0;
        }
    }
    return count;
}

// A paragraph adds at most 1, even when its end was both inserted and deleted.
std::size_t tracked_ends(const Document& document) {
    std::size_t count = 0;
    for (const auto* paragraph : document.body_paragraphs())
        count += paragraph->mark_revision ? 1 : 0;
    for (const auto* band : document.band_paragraphs())
        for (const auto& paragraph : *band)
            count += paragraph.mark_revision ? 1 : 0;
    return count;
}

// The tracked paragraph ends ODT cannot carry: with no paragraph after them
// in their story (a section's blocks, a cell, a note, a band) to carry them,
// or inserted and then deleted (ODT marks one change on an end).
bool end_lost_in_odt(const Paragraph& paragraph, bool followed) {
    return paragraph.mark_revision && (!followed || paragraph.mark_deletion);
}

// For a list that is a story of its own, where the last paragraph has nothing after it. Three
// tracked ends without a deletion give 1, the last; an empty list gives 0.
std::size_t ends_without_next(const std::vector<Paragraph>& paragraphs) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        count += end_lost_in_odt(paragraphs[i], i + 1 < paragraphs.size()) ? 1 : 0;
    return count;
}

// Body blocks cannot go through the list overload: whether a paragraph is followed depends on
// section starts and on the next block being a paragraph too.
std::size_t ends_without_next(const Document& document) {
    auto starts = document.section_starts();
    std::size_t count = 0;
    const auto& blocks = document.blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Each cell is a separate list, so the last paragraph of one cell is not followed by the
        // first of the next.
        if (const auto* table = std::get_if<Table>(&blocks[i])) {
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    count += ends_without_next(cell.paragraphs);
        }
        const auto* paragraph = std::get_if<Paragraph>(&blocks[i]);
        if (!paragraph)
            continue;
        // A paragraph is last in its section when the next block's index is a section start. The
        // test of `last` must stay ahead of blocks[i + 1] below, as it keeps the final block from
        // reading past the end. A tracked paragraph right before a table counts as lost, because
        // the next block is no paragraph.
        bool last = i + 1 == blocks.size() || std::ranges::find(starts, i + 1) != starts.end();
        count += end_lost_in_odt(*paragraph, !last && std::holds_alternative<Paragraph>(blocks[i + 1])) ? 1 : 0;
    }
    // Each note, endnote and band is a story of its own, so its last paragraph never has a
    // follower.
    for (const auto& note : document.notes)
        count += ends_without_next(note.paragraphs);
    for (const auto& endnote : document.endnotes)
        count += ends_without_next(endnote.paragraphs);
    for (const auto* band : document.band_paragraphs())
        count += ends_without_next(*band);
    return count;
}

void add_markdown(const Document& document, Losses& out) {
    // A cell's alignment that its whole column shares is the column's (":---:").
    std::set<const Paragraph*> column_aligned;
    // The set holds addresses of paragraphs inside the document, which the body loop below looks
    // up by pointer. Justified columns stay out, so a justified cell still counts as a lost
    // layout.
    for (const auto& block : document.blocks)
        if (const auto* table = std::get_if<Table>(&block))
            for (const auto& row : table->rows)
                for (std::size_t c = 0; c < row.cells.size(); ++c)
                    if (auto align = table->column_align(c); align && *align != Align::Justify)
                        for (const auto& p : row.cells[c].paragraphs)
                            column_aligned.insert(&p);
    // One flag per picture, so a picture shown by several runs is judged and counted once.
    std::vector<bool> shown(document.images.size());
    for (const auto* paragraph : document.body_paragraphs()) {
        const auto& f = paragraph->format;
        bool lost = markdown_layout_lost(f);
        // The column carries the alignment only, so the test is repeated with it set to Left. A
        // centred cell paragraph in a centred column is then no loss, unless it also has spacing
        // or an indent.
        if (lost && column_aligned.contains(paragraph)) {
            ParagraphFormat left = f;
            left.align = Align::Left;
            lost = markdown_layout_lost(left);
        }
        out.add(paragraph_layouts, lost ? 1 : 0);
        out.add(titles, f.role.is(Role::Kind::Title) ? 1 : 0);
        // An end that was inserted and then deleted is two changes and adds 2.
        out.add(tracked_changes, (paragraph->mark_revision ? 1 : 0) + (paragraph->mark_deletion ? 1 : 0));
        const bool fenced = f.role.is(Role::Kind::Code);
        // Starts afresh in each paragraph. It lets a link split over several runs count once, at
        // its first run.
        const Run* before = nullptr;
        for (const auto& run : paragraph->runs) {
            const auto& s = run.style;
            // A fence holds characters alone.
            out.add(code_links, fenced && s.link && !(before && before->style.link == s.link) ? 1 : 0);
            // Set for unlinked runs too, so a link, plain text and the same link again count as
            // two.
            before = &run;
            // A run adds 1 however many of the four it sets. Neighbouring runs are not merged, so
            // two red runs side by side add 2.
            out.add(character_formats, s.size || s.font || s.color || s.highlight ? 1 : 0);
            out.add(tracked_changes, run.revision ? 1 : 0);
            // A picture the file named by its address is written by it.
            if (run.image && *run.image < shown.size() && !(run.native && run.native->format == DocFormat::Markdown))
                shown[*run.image] = true;
        }
        // A table inside a cell is written as lines of the cell, its pictures among them.
        std::vector<const Table*> inner;
        if (const Table* nested = nested_table(*paragraph))
            inner.push_back(nested);
        // A stack in place of recursion reaches tables at any depth. The order they come off it
        // does not matter, because the walk only sets flags.
        while (!inner.empty()) {
            const Table* table = inner.back();
            inner.pop_back();
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    for (const auto& p : cell.paragraphs) {
                        if (const Table* deeper = nested_table(p))
                            inner.push_back(deeper);
                        for (const auto& run : p.runs)
                            if (run.image && *run.image < shown.size())
                                shown[*run.image] = true;
                    }
        }
    }
    // The flag is tested first, so the bytes of a picture that was not flagged are never probed.
    for (std::size_t i = 0; i < shown.size(); ++i)
        out.add(picture_sizes, shown[i] && resized(document.images[i]) ? 1 : 0);
    for (const auto& block : document.blocks) {
        const auto* table = std::get_if<Table>(&block);
        if (!table)
            continue;
        // Counted by table, not by column.
        out.add(column_widths, table->widths.empty() ? 0 : 1);
        // A cell spanning three columns adds 1, not 3.
        for (const auto& row : table->rows)
            out.add(column_spans, static_cast<std::size_t>(std::ranges::count_if(row.cells, [](const Cell& c) { return c.span > 1; })));
    }
}

// Counts the tables below this one, at every depth, and not the table itself: a table holding one
// that holds another gives 2.
std::size_t nested_tables_in(const Table& table) {
    std::size_t count = 0;
    for (const auto& row : table.rows)
        for (const auto& cell : row.cells)
            for (const auto& paragraph : cell.paragraphs)
                if (const Table* inner = nested_table(paragraph))
                    count += 1 + nested_tables_in(*inner);
    return count;
}

// Any one of these is enough, and add_text does not tell them apart: bold followed directly by
// italic is a single stretch there.
bool emphasised(const RunStyle& s) { return s.bold || s.italic || s.underline || s.strike || s.code || s.vertical != baseline; }

// What plain text drops of the body, by kind: each stretch of runs alike
// counts once, as a reader sees one bold phrase or one link.
void add_text(const Document& document, Losses& out) {
    for (const auto& block : document.blocks)
        out.add(tables_as_text, std::holds_alternative<Table>(block) ? 1 : 0);
    for (const auto* paragraph : document.body_paragraphs()) {
        const auto& f = paragraph->format;
        // Every role but Normal counts, once per paragraph.
        out.add(paragraph_roles, f.role.is(Role::Kind::Normal) ? 0 : 1);
        out.add(tracked_changes, (paragraph->mark_revision ? 1 : 0) + (paragraph->mark_deletion ? 1 : 0));
        out.add(list_markers, f.list ? 1 : 0);
        const bool spacing = f.line_spacing || f.space_before || f.space_after;
        // The left and first-line indents of a list item or its continuation belong to the list,
        // so they are no layout loss of their own. A right indent counts either way.
        const bool indented = (f.indent_left != 0 || f.first_line_indent != 0) && !f.list && !continued_level(f);
        out.add(paragraph_layouts, f.align != Align::Left || spacing || indented || f.indent_right != 0 ? 1 : 0);
        // Cleared for each paragraph, so a bold phrase or a link running over a paragraph break
        // counts again in the next one.
        const Run* before = nullptr;
        for (const auto& run : paragraph->runs) {
            const auto& s = run.style;
            out.add(character_formats, s.size || s.font || s.color || s.highlight ? 1 : 0);
            out.add(tracked_changes, run.revision ? 1 : 0);
            out.add(dropped_pictures, run.image ? 1 : 0);
            // A stretch is counted where it begins. The runs bold, bold italic, plain, bold give
            // 2.
            out.add(emphasis, emphasised(s) && !(before && emphasised(before->style)) ? 1 : 0);
            out.add(links_as_text, s.link && !(before && before->style.link == s.link) ? 1 : 0);
            before = &run;
        }
    }
}

// Visits the paragraph first, then the runs in text order. A run's own markup comes before its
// wrapper, although the wrapper opens around it, so visitors must go by the slot and not read
// nesting from the order.
void visit_paragraph(const Paragraph& paragraph, const std::function<void(const Native&, MarkupSlot)>& visit) {
    if (paragraph.native)
        visit(*paragraph.native, MarkupSlot::Paragraph);
    for (const auto& run : paragraph.runs) {
        if (run.native)
            visit(*run.native, MarkupSlot::Run);
        if (run.wrapper)
            visit(*run.wrapper, MarkupSlot::Wrapper);
    }
}

void visit_paragraphs(const std::vector<Paragraph>& paragraphs, const std::function<void(const Native&, MarkupSlot)>& visit) {
    for (const auto& paragraph : paragraphs)
        visit_paragraph(paragraph, visit);
}

// Sets flags by comment index and never clears them, so one vector can gather marks over many
// calls. The caller sizes it to the comments; an index beyond that is ignored.
void mark_comments(const Paragraph& paragraph, std::vector<bool>& marked) {
    for (const auto& run : paragraph.runs)
        if (run.comment && *run.comment < marked.size())
            marked[*run.comment] = true;
}

} // namespace

// Gathers marks in two sets of flags and returns, in rising order, the indices found in the first
// alone. If comment 0 is marked in a header, 1 in a header and the body, and 2 nowhere, the result
// is {0}.
std::vector<std::size_t> band_only_comments(const Document& document) {
    std::vector<bool> in_band(document.comments.size());
    std::vector<bool> elsewhere(document.comments.size());
    for (const auto* band : document.band_paragraphs())
        for (const auto& paragraph : *band)
            mark_comments(paragraph, in_band);
    for (const auto* paragraph : document.body_paragraphs())
        mark_comments(*paragraph, elsewhere);
    for (const auto& endnote : document.endnotes)
        for (const auto& paragraph : endnote.paragraphs)
            mark_comments(paragraph, elsewhere);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < in_band.size(); ++i)
        if (in_band[i] && !elsewhere[i])
            out.push_back(i);
    return out;
}

Losses conversion_losses(const Document& document, DocFormat format) {
    Losses out;
    if (format == DocFormat::Docx)
        out.add(dropped_comments, band_only_comments(document).size());
    // The range checks stand before the early return because ODT and RTF hold comments and would
    // never reach a check placed after it.
    if (format == DocFormat::Odt) {
        out.add(tracked_paragraph_ends, ends_without_next(document));
        out.add(bookmark_points, bookmarks_out_of_reach(document, RangeReach::Paragraphs));
        out.add(comment_points, CommentRanges(document, RangeReach::Paragraphs, format).points());
    }
    if (format == DocFormat::Rtf || format == DocFormat::Rtfd) {
        out.add(bookmark_points, bookmarks_out_of_reach(document, RangeReach::Unnested));
        out.add(comment_points, CommentRanges(document, RangeReach::Cells, format).points());
    }
    // From here on the format keeps no comments, so each one is a loss wherever its marks stand.
    if (holds_comments(format))
        return out;
    out.add(dropped_comments, document.comments.size());
    // A picture comment's pictures go with it.
    for (const auto& comment : document.comments)
        out.add(dropped_pictures, comment.images.size());
    out.add(dropped_hidden_text, hidden_pieces(document));
    out.add(endnotes_as_text, document.endnotes.size());
    // HTML is spared this count, so bookmarks are no loss there.
    if (format != DocFormat::Html)
        out.add(dropped_bookmarks, shown_bookmarks(document));
    if (format == DocFormat::Html)
        out.add(tracked_paragraph_ends, tracked_ends(document));
    // Added once for the whole document, however many sections have bands; the message carries no
    // number.
    if (std::ranges::any_of(document.sections(), &Section::has_bands))
        out.add(headers_footers);
    // Only top-level tables are passed in, as nested_tables_in finds the inner ones itself.
    // Passing those too would count them twice.
    if (format == DocFormat::Text || format == DocFormat::Markdown)
        for (const auto& block : document.blocks)
            if (const auto* table = std::get_if<Table>(&block))
                out.add(nested_tables, nested_tables_in(*table));
    if (format == DocFormat::Text)
        add_text(document, out);
    out.add(page_fields, field_runs(document));
    // HTML keeps the page in an @page rule.
    const bool paged = std::ranges::any_of(document.sections(), [](const Section* s) { return s->page != PageSetup{}; });
    // Pages equal to a default PageSetup in every section are no loss; one section that differs is
    // enough, and it is reported once.
    if (paged && format != DocFormat::Html)
        out.add(page_setup);
    if (format == DocFormat::Html || format == DocFormat::Markdown)
        out.add(metafile_pictures, metafiles(document));
    if (format == DocFormat::Markdown)
        add_markdown(document, out);
    return out;
}

// The order is fixed: blocks, notes, bands, endnotes, then images, with a table before its rows, a
// row before its cells and a cell before its paragraphs. The visitor gets references into the
// document, and empty markup is skipped, so it never has to test for a missing Native.
void for_each_markup(const Document& document, const std::function<void(const Native&, MarkupSlot)>& visit) {
    for (const auto& block : document.blocks) {
        if (const auto* native = std::get_if<Native>(&block)) {
            visit(*native, MarkupSlot::Block);
        } else if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            visit_paragraph(*paragraph, visit);
        } else if (const auto* table = std::get_if<Table>(&block)) {
            if (table->native)
                visit(*table->native, MarkupSlot::Table);
            for (const auto& row : table->rows) {
                if (row.native)
                    visit(*row.native, MarkupSlot::Row);
                for (const auto& cell : row.cells) {
                    if (cell.native)
                        visit(*cell.native, MarkupSlot::Cell);
                    visit_paragraphs(cell.paragraphs, visit);
                }
            }
        }
    }
    for (const auto& note : document.notes) {
        if (note.native)
            visit(*note.native, MarkupSlot::Note);
        visit_paragraphs(note.paragraphs, visit);
    }
    for (const auto* band : document.band_paragraphs())
        visit_paragraphs(*band, visit);
    for (const auto& endnote : document.endnotes)
        visit_paragraphs(endnote.paragraphs, visit);
    for (const auto& image : document.images) {
        if (image.native)
            visit(*image.native, MarkupSlot::Image);
    }
}

bool holds_markup_of(const Document& document, DocFormat format) {
    bool found = false;
    // The visitor cannot stop the walk, so it runs to the end even after a match; the `found ||`
    // keeps a later mismatch from undoing it.
    for_each_markup(document, [&](const Native& native, MarkupSlot) { found = found || native.format == format; });
    return found;
}

std::size_t lost_list_labels(const Document& document, bool digits_only) {
    std::size_t count = 0;
    for (const Paragraph* paragraph : document.body_paragraphs()) {
        const auto& item = paragraph->format.list;
        // Bullets and paragraphs outside lists have no number to lose.
        if (!item || item->kind != ListKind::Numbered)
            continue;
        // An item without a number style is taken as decimal.
        bool digits = !item->number_style || *item->number_style == NumberStyle::Decimal;
        // The plain label is the item's own number and a dot, with the level held to 8: level 0
        // expects "%1.", level 2 "%3." and level 10 "%9.". At level 1 a label "%1.%2." differs
        // from "%2." and is lost.
        bool plain_label = !item->label || *item->label == fmt::format("%{}.", std::min<int>(item->level, 8) + 1);
        // An ordered list's numbers are ASCII digits.
        bool wide = item->number_style == NumberStyle::FullWidthDecimal;
        // An unset style equals neither None nor FullWidthDecimal, so it passes these tests. Roman
        // numerals with a plain label count only when digits_only is set.
        if (item->number_style == NumberStyle::None || wide || !plain_label || (digits_only && !digits))
            ++count;
    }
    return count;
}

} // namespace core::document

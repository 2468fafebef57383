/*
 * Turns a document's blocks into pages of placed marks: glyph runs, fills, lines, pictures and
 * links. Paragraphs become styled items in prepare, items become lines, and draw_line puts the
 * lines on the open page; tables go through row layouts that can be cut between lines. m_y,
 * m_bottom and m_notes_height say how much room the page has left, and code that moves to a new
 * page calls finish_page and then new_page. m_at has to name the block and line being placed
 * before new_page runs, since the page's section, its bands and its restart point are read from
 * it. A document that shows its page count is laid out again once the count is known.
 */
#include "core/typeset/typesetter.hpp"

#include <algorithm>
#include <deque>
#include <limits>

#include <fmt/format.h>

#include "core/document/edit.hpp"
#include "core/document/metrics.hpp"
#include "core/text/ascii.hpp"
#include "core/typeset/picture_room.hpp"

namespace core::typeset {
namespace doc = core::document;
namespace {

constexpr Rgb black{0, 0, 0};
constexpr std::string_view line_separator = "\xE2\x80\xA8"; // U+2028, the model's line break
constexpr Rgb border_grey{64, 64, 64};

// The comparison is case-sensitive and looks at the prefix alone. Text linked to another scheme,
// or to a place inside the document, is still drawn but gets no link area.
bool is_openable_link(std::string_view uri) {
    return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

// The last resort of a chain: prepare asks the paragraph first, then its style, and comes here
// when neither gives a spacing. Paragraphs laid out as notes use 2 instead.
float default_space_after(const doc::Role& role) {
    switch (role.kind) {
    case doc::Role::Kind::Title: return 12;
    case doc::Role::Kind::Heading: return 6;
    case doc::Role::Kind::Code: return 0;
    default: return 6;
    }
}

float default_space_before(const doc::Role& role) { return role.is(doc::Role::Kind::Heading) ? 12 : 0; }

} // namespace

// A line with no ascent of its own takes the empty line's measures, so a blank paragraph still has
// height. With ascent 9, descent 3 and spacing 1.5 the line is 18 high. The same choice of ascent
// is made wherever a baseline is worked out, and these must agree or lines drift from the room
// counted for them.
float LaidParagraph::line_height(const Line& line) const {
    float ascent = line.ascent > 0 ? line.ascent : empty_ascent;
    float descent = line.ascent > 0 ? line.descent : empty_descent;
    return (ascent + descent) * line_spacing;
}

// Holds both outer spacings in full. Bands and footnotes stack paragraphs by this sum, so spacings
// of neighbours add up there, while place_paragraph and lay_out_row let the larger one hold.
float LaidParagraph::height() const {
    float h = space_before + space_after;
    for (const auto& line : lines)
        h += line_height(line);
    return h;
}

// The fallback's callback captures this object, so the typesetter has to stay at the address it
// was built at. Going through open means fallback faces land in the same cache as the faces the
// styles ask for.
Typesetter::Typesetter(const doc::Document& document, const fonts::FontCatalog& catalog, PageSink& sink,
                       std::size_t total_pages, std::shared_ptr<OpenFaces> faces)
    : m_document(document), m_catalog(catalog), m_canvas(sink), m_total_pages(total_pages),
      m_open_faces(faces ? std::move(faces) : std::make_shared<OpenFaces>()),
      m_fallback(catalog, [this](const fonts::Face& face) { return open(face); }),
      m_section_starts(document.section_starts()) {
    // A word-processing table has no room above and below its cell text, 0.075
    // inch beside it, and nothing after it but the next paragraph's spacing.
    if (document.origin == doc::DocFormat::Docx)
        m_table = {5.4f, 0, 0, 0};
}

// A slanted face gets a key of its own because prepare reads the slant back from the opened face;
// under a shared key, upright and slanted text would get whichever was opened first. One object
// per key also lets draw_line compare faces by pointer.
std::shared_ptr<const ShapingFace> Typesetter::open(const fonts::Face& face) {
    std::string key = face.key() + (face.synthetic_italic ? "|slanted" : "");
    // The lookup inserts an empty slot, which is filled on first use. Should opening throw, the
    // slot stays null and the next request tries again.
    auto& slot = m_open_faces->by_key[key];
    if (!slot)
        slot = std::make_shared<const ShapingFace>(face);
    return slot;
}

namespace {

// What the document's font table says of a face it names, for a machine that lacks it.
std::optional<fonts::Generic> table_generic(const doc::Document& document, std::string_view family) {
    // The first entry that matches the name and states a family decides. An entry of the right
    // name without a family is passed over, so a later one may still answer.
    for (const auto& entry : document.fonts) {
        if (!entry.family || !text::equals_ignoring_ascii_case(entry.name, family))
            continue;
        switch (*entry.family) {
        case doc::FontFamily::Serif: return fonts::Generic::Serif;
        case doc::FontFamily::Sans: return fonts::Generic::Sans;
        case doc::FontFamily::Mono: return fonts::Generic::Mono;
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

Rgb rgb(const doc::Rgb& c) { return {c.red, c.green, c.blue}; }

} // namespace

// Two caches work together: by_request remembers the answer to a family, bold and italic request
// and so spares the catalog search, while by_key, inside open, holds one shaping face per face
// found. Two requests that the catalog answers with the same face therefore share one object.
std::shared_ptr<const ShapingFace> Typesetter::face(const std::optional<std::string>& family, bool bold, bool italic) {
    std::string key = fmt::format("{}|{}|{}", family.value_or(""), bold, italic);
    auto found = m_open_faces->by_request.find(key);
    if (found != m_open_faces->by_request.end())
        return found->second;
    auto shaping = open(family ? m_catalog.face(*family, bold, italic, table_generic(m_document, *family))
                               : m_catalog.face(std::nullopt, bold, italic));
    m_open_faces->by_request.emplace(key, shaping);
    return shaping;
}

// A field other than Page shows the total. That total is 0 in the first of several passes, which
// typeset repeats with the real count.
std::string field_text(doc::Field field, std::size_t page, std::size_t total) {
    return std::to_string(field == doc::Field::Page ? page : total);
}

// A note is numbered by its place in the document's note list, wherever its reference stands.
std::string note_number(std::size_t note) { return std::to_string(note + 1); }

// A size given by the run, its character style or the paragraph style wins over the note size, so
// the small size applies just where none of the three speaks.
bool takes_note_size(const doc::ParagraphFormat& format, const doc::RunStyle& style) {
    return !style.size && !style.look->size && !format.look->size;
}

// The page number is the one current while the paragraph is prepared. Band paragraphs are
// therefore laid out anew for each page that has bands.
std::string Typesetter::field_text(doc::Field field) const { return typeset::field_text(field, m_page, m_total_pages); }

// Makes the lines at once, for callers that need the whole height before drawing: bands, notes and
// table cells. The boxes refer to items inside the result, so it should be moved and not copied;
// moving a vector leaves its elements where they are.
LaidParagraph Typesetter::lay_out(const doc::Paragraph& paragraph, float width, std::optional<std::size_t> number,
                                  bool in_note) {
    LaidParagraph laid = prepare(paragraph, width, number, in_note);
    laid.lines = fill_lines(laid.items, laid.first_width, laid.width);
    return laid;
}

// Does all the work that comes before line breaking: runs to items, the list marker, the measures
// of an empty line, indents and spacings. Besides the result it records newly met notes in
// m_note_numbers and whether pictures take room in m_images.
LaidParagraph Typesetter::prepare(const doc::Paragraph& paragraph, float width, std::optional<std::size_t> number,
                                  bool in_note) {
    const doc::ParagraphFormat& format = paragraph.format;
    // The paragraph style's look, where the source gives one, stands in for the role's defaults.
    const doc::StyleLook& look = format.look;
    LaidParagraph laid;
    // A snapshot, so the paragraph can be drawn after m_source has moved on. Footers depend on it:
    // they are all laid out before the first is drawn.
    laid.source = m_source;
    // A style's explicit false beats the role, so a heading style can turn bold off. Further down,
    // a run's character style overrides this value in turn, while the run's own bold flag can add
    // bold but not take it away.
    bool role_bold = look.bold.value_or(format.role.is(doc::Role::Kind::Title) || format.role.is(doc::Role::Kind::Heading));
    bool role_italic = look.italic.value_or(format.role.is(doc::Role::Kind::Quote));
    std::optional<std::string> role_family;
    if (look.font)
        role_family = *look.font->name();
    else if (format.role.is(doc::Role::Kind::Code))
        role_family = "Noto Sans Mono";
    // Faces the style names for Chinese, Japanese and Korean, and for complex
    // scripts: tried first for characters the run's own face lacks.
    std::vector<std::optional<std::string>> script_families;
    for (const auto& named : {look.east_asia_font, look.complex_font})
        if (named)
            script_families.push_back(*named->name());
    // In a note, text without a size of its own is set at the note size, and raised or lowered
    // text at 0.65 of it. Everything else gets the size it would have in the body.
    auto size_of = [&](const doc::RunStyle& style) {
        if (in_note && takes_note_size(format, style))
            return style.vertical == doc::baseline ? note_size : note_size * 0.65f;
        return doc::glyph_size(format, style);
    };

    laid.items.reserve(paragraph.runs.size() * 2 + 2);
    auto text_item = [&](std::string text, const doc::RunStyle& style) {
        // The family is settled from the weakest to the strongest: the role's or paragraph style's
        // font, then the monospace face for code, then the character style's font, and last the
        // font set on the run itself.
        std::optional<std::string> family = style.code ? std::optional<std::string>("Noto Sans Mono") : role_family;
        if (const auto& named = style.font ? style.font : style.look->font)
            family = *named->name();
        Item item;
        item.text = std::move(text);
        bool bold = style.bold || style.look->bold.value_or(role_bold);
        bool italic = style.italic || style.look->italic.value_or(role_italic);
        item.face = face(family, bold, italic);
        // Faces from the run's character style go in before those of the paragraph style, so the
        // nearer style is tried first.
        for (const auto& named : {style.look->east_asia_font, style.look->complex_font})
            if (named)
                item.script_faces.push_back(face(*named->name(), bold, italic));
        for (const auto& script_family : script_families)
            item.script_faces.push_back(face(script_family, bold, italic));
        item.slant = item.face->face().synthetic_italic;
        item.size = size_of(style);
        // A DOCX kerns only what its styles ask for; other sources are kerned.
        item.kerning = look.kerning ? *look.kerning > 0 && item.size >= *look.kerning
                                    : m_document.origin != doc::DocFormat::Docx;
        auto color = style.color ? style.color : style.look->color ? style.look->color : look.color;
        item.color = color ? rgb(*color) : black;
        item.underline = style.underline;
        item.strike = style.strike;
        if (style.highlight)
            item.highlight = Rgb{style.highlight->red, style.highlight->green, style.highlight->blue};
        // Shifts are added to the baseline and y grows downward, so the negative value raises a
        // superscript and the positive one lowers a subscript. The fixed pair goes with the note
        // size and is left aside once the run sets a size itself.
        item.shift = in_note && !style.size && style.vertical != doc::baseline ? (style.vertical == doc::superscript ? -3.0f : 1.5f)
                                                                               : doc::baseline_shift(format, style);
        if (style.link && is_openable_link(*style.link->name()))
            item.link = *style.link->name();
        return item;
    };
    // The paragraph character the run being read starts at; an atom's items all point at the atom.
    std::uint32_t run_at = 0;
    bool atom = false;
    // Cuts text at line breaks and gives each piece the paragraph character it starts at. For
    // "ab", a break and "cd" in a run starting at 5, the items start at 5, 7 and 8. For an atom
    // the position stands still, since all its shown text stands for one character.
    auto push_text = [&](std::string_view text, const doc::RunStyle& style) {
        std::uint32_t chars = run_at;
        // Line breaks inside a run become items of their own: the model's
        // U+2028 (code lines, hard breaks, DOCX and ODT breaks) and the LF or
        // VT of a native's text.
        for (std::size_t at = 0; at <= text.size();) {
            std::size_t next = at, length = 1;
            // Not find_first_of: that asks memchr of the set once per character.
            for (; next < text.size(); ++next) {
                if (text[next] == '\n' || text[next] == '\v')
                    break;
                // The first byte is compared before the whole separator, which keeps the test
                // cheap. It also begins other characters, so the full comparison is still needed.
                if (text[next] == line_separator[0] && text.substr(next, line_separator.size()) == line_separator) {
                    length = line_separator.size();
                    break;
                }
            }
            if (next == text.size())
                next = std::string_view::npos;
            std::string_view piece = text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at);
            if (!piece.empty()) {
                laid.items.push_back(text_item(std::string(piece), style));
                laid.items.back().at = chars;
                laid.items.back().atom = atom;
                if (!atom)
                    chars = advance_source(chars, piece, 0, piece.size());
            }
            if (next == std::string_view::npos)
                break;
            laid.items.push_back(text_item("\n", style));
            laid.items.back().at = chars;
            laid.items.back().atom = atom;
            chars += atom ? 0 : 1;
            at = next + length;
        }
    };

    std::uint32_t next_at = 0;
    for (std::size_t r = 0; r < paragraph.runs.size(); ++r) {
        // Positions are counted for runs that show nothing as well, before any of the skips below.
        // Otherwise text after a deletion or a comment anchor would point at the wrong character.
        const doc::Run& run = paragraph.runs[r];
        run_at = next_at;
        // A note's number put before its text by the typesetter is no character of the note.
        if (!(r == 0 && m_lead_mark))
            next_at += static_cast<std::uint32_t>(run.char_len());
        else
            run_at = Item::no_source;
        atom = run.text == doc::atom_text;
        // Deleted text takes no room in the layout, but its characters have already been counted
        // into next_at.
        if (run.revision && run.revision->kind == doc::RevisionKind::Deletion)
            continue;
        if (run.image && *run.image < m_document.images.size()) {
            const doc::Image& image = m_document.images[*run.image];
            // The answer is kept by image index, so a picture used many times is examined once per
            // typesetter.
            auto shown = m_images.find(*run.image);
            if (shown == m_images.end())
                shown = m_images.emplace(*run.image, takes_room(image)).first;
            if (!shown->second) {
                // A picture format no painter reads (EMF, …), or one the file only links to: its markup's text.
                if (run.native && atom)
                    push_text(run.native->text, run.style);
                continue;
            }
            // A missing width or height is replaced on its own. The picture is then scaled down,
            // never up, to fit the line width and nine tenths of the body height: 600 by 400 in a
            // width of 450 and a body of 700 gives min(1, 0.75, 1.575), so 450 by 300.
            float w = image.width > 0 ? image.width : 144, h = image.height > 0 ? image.height : 108;
            float fit = std::min({1.0f, width / w, (m_bottom - m_top) * 0.9f / h});
            Item item;
            item.image = static_cast<int>(*run.image);
            item.image_width = w * fit;
            item.image_height = h * fit;
            item.at = run_at;
            item.atom = true;
            laid.items.push_back(std::move(item));
        } else if (run.field) {
            push_text(field_text(*run.field), run.style);
        } else if (run.note && *run.note < m_document.notes.size()) {
            // Records the order in which notes are first met, which note_order and page_start pass
            // on. References to notes 4, 1 and 4 give note 4 the number 1 and note 1 the number 2;
            // the repeat changes nothing. The number printed comes from note_number instead, by
            // place in the document's list.
            m_note_numbers.try_emplace(*run.note, m_note_numbers.size() + 1);
            doc::RunStyle mark = run.style;
            mark.vertical = doc::superscript;
            laid.items.push_back(text_item(note_number(*run.note), mark));
            // The item's note lets place_paragraph find the note from the line its reference falls
            // on. The list in laid.notes serves table cells, where notes are taken per paragraph.
            laid.items.back().note = *run.note;
            laid.items.back().at = run_at;
            laid.items.back().atom = true;
            laid.notes.push_back(*run.note);
        } else if (run.native && atom && run.native->names && run.native->names->table) {
            // A table held in a paragraph (in a cell or a page band) shows its
            // cells' text a line each, with its page fields live.
            bool first = true;
            // Held in a std::function because it calls itself for tables within tables. The flag
            // `first` is shared by all depths, so one break stands between two paragraphs however
            // deep they lie: four cells of one paragraph each give four lines and three breaks.
            std::function<void(const doc::Table&)> cells = [&](const doc::Table& table) {
                for (const doc::Row& row : table.rows)
                    for (const doc::Cell& cell : row.cells)
                        for (const doc::Paragraph& inner : cell.paragraphs) {
                            if (!std::exchange(first, false))
                                push_text(line_separator, run.style);
                            if (const doc::Table* nested = doc::nested_table(inner)) {
                                cells(*nested);
                                continue;
                            }
                            for (const doc::Run& part : inner.runs) {
                                if (part.field)
                                    push_text(field_text(*part.field), part.style);
                                else if (part.text != doc::atom_text)
                                    push_text(part.text, part.style);
                                else if (part.native)
                                    push_text(part.native->text, part.style);
                            }
                        }
            };
            cells(*run.native->names->table);
        } else if (run.native && atom) {
            push_text(run.native->text, run.style);
        } else if (atom) {
            continue; // comment anchors and kept marks show nothing
        } else {
            // A stray U+FFFC inside a text run shows nothing but stays a character.
            std::string_view text = run.text;
            // Pushes the text between the marks and moves run_at past each mark, because push_text
            // starts counting from run_at. In a run at 10 holding "ab", a mark and "c", the "c"
            // starts at 13. The next run sets run_at afresh from next_at.
            for (std::size_t at = 0;;) {
                std::size_t next = text.find(doc::atom_text, at);
                std::size_t end = next == std::string_view::npos ? text.size() : next;
                push_text(text.substr(at, end - at), run.style);
                if (next == std::string_view::npos)
                    break;
                if (run_at != Item::no_source)
                    run_at = advance_source(run_at, text, at, end) + 1;
                at = next + doc::atom_text.size();
            }
        }
    }

    // The first run's style also dresses the list marker and sizes an empty line. Its vertical
    // position is reset, or a paragraph that opens with a superscript would get a small, raised
    // marker.
    doc::RunStyle first_style = paragraph.runs.empty() ? doc::RunStyle{} : paragraph.runs.front().style;
    first_style.vertical = doc::baseline;
    // A marker without a number (an outline level's literal text) runs into
    // the text instead of hanging before it.
    if (format.list && format.list->number_style == doc::NumberStyle::None) {
        if (auto shown = doc::list_marker(*format.list, number); !shown.empty())
            laid.items.insert(laid.items.begin(), text_item(std::move(shown), first_style));
    } else if (format.list) {
        // The marker goes through the fallback like other text, since the text face may lack a
        // bullet's glyph. It is kept apart from the items so that it takes no part in line
        // breaking.
        std::vector<Item> marker;
        marker.push_back(text_item(doc::list_marker(*format.list, number), first_style));
        laid.marker = m_fallback.split(std::move(marker));
    }
    auto base = face(role_family, role_bold, role_italic);
    // Font units are scaled to the text size, the line gap goes above the text, and the descender,
    // which lies below zero, is turned positive. With 1000 units per em, ascender 800, gap 100,
    // descender -200 and size 10, the ascent is 9 and the descent 2.
    float base_size = size_of(first_style);
    float scale = base_size / static_cast<float>(base->units_per_em());
    laid.empty_ascent = (base->ascender() + base->line_gap()) * scale;
    laid.empty_descent = -base->descender() * scale;

    laid.left = doc::left_indent(format);
    laid.right = format.indent_right;
    laid.first_indent = format.first_line_indent;
    // The paragraph's own value comes first, then its style's, then a default. Zero counts as a
    // value: a heading that sets 0 gets 0, not the role's 12.
    laid.space_before = format.space_before.value_or(look.space_before.value_or(in_note ? 0 : default_space_before(format.role)));
    laid.space_after = format.space_after.value_or(look.space_after.value_or(in_note ? 2 : default_space_after(format.role)));
    laid.line_spacing = format.line_spacing.value_or(look.line_spacing.value_or(1.0f));
    // A spacing of zero or less would stack the lines on one another. Values outside the range
    // fall back to single spacing; 10 itself is still accepted.
    if (laid.line_spacing <= 0 || laid.line_spacing > 10)
        laid.line_spacing = 1;
    laid.align = format.align;
    laid.quote = format.role.is(doc::Role::Kind::Quote);
    // The items must not change after these two cuts: boxes point at items, and source_at compares
    // their addresses and measures byte offsets into their text.
    laid.items = m_fallback.split(std::move(laid.items));
    split_by_level(laid.items);
    // The floor of 24 keeps room for text when the indents use up a narrow cell. A hanging first
    // line has a negative indent and so becomes wider: 400 with an indent of -18 gives 418.
    laid.width = std::max(24.0f, width - laid.left - laid.right);
    laid.first_width = std::max(24.0f, laid.width - laid.first_indent);
    return laid;
}

// `x` is the left edge of the column, before indents, and `first` means the first line of the
// paragraph, not the first on the page. The marker and the first-line indent depend on it, so a
// paragraph continued on a new page gets neither again.
void Typesetter::draw_line(const LaidParagraph& laid, const Line& line, float x, float baseline, float width,
                           bool first) {
    float indent = laid.left + (first ? laid.first_indent : 0);
    float room = width - indent - laid.right;
    // A line wider than its room gets no extra space, so it starts at its indent and runs over on
    // the right, whatever its alignment.
    float extra = std::max(0.0f, room - line.width);
    float cursor = x + indent;
    float stretch = 0;
    if (laid.align == doc::Align::Center)
        cursor += extra / 2;
    else if (laid.align == doc::Align::Right)
        cursor += extra;
    else if (laid.align == doc::Align::Justify && !line.last) {
        // Spaces are counted except in the line's last box, and the advance below widens exactly
        // the same boxes. Both conditions have to match, or a justified line ends short of the
        // margin or past it. With 30 to spare and 6 gaps, each gap grows by 5.
        std::size_t gaps = 0;
        for (std::size_t i = 0; i + 1 < line.boxes.size(); ++i)
            gaps += line.boxes[i].space;
        if (gaps)
            stretch = extra / static_cast<float>(gaps);
    }
    if (first && !laid.marker.empty()) {
        // The marker is not among the paragraph's characters, so its source is the empty range at
        // the start.
        Source marker = laid.source;
        marker.begin = marker.end = 0;
        float pen = x + std::max(0.0f, laid.left - 18);
        for (const Item& piece : laid.marker) {
            auto glyphs = piece.face->shape(piece.text, piece.size, false, piece.kerning);
            m_canvas.draw_glyphs(piece.face, piece.size, pen, baseline, glyphs, piece.text, piece.color, piece.slant,
                                 marker);
            for (const Glyph& glyph : glyphs)
                pen += glyph.advance;
        }
    }
    // Text that stands for no paragraph character keeps the range already in the paragraph's
    // source. The end is never placed before the beginning.
    auto source_of = [&](std::uint32_t begin, std::uint32_t end) {
        Source source = laid.source;
        if (begin != Item::no_source)
            source.begin = begin, source.end = std::max(begin, end);
        return source;
    };
    // Neighbouring boxes of one face, size and colour are drawn as one glyph run.
    GlyphRunBuffer& run = m_run; // its storage serves every line
    run.item = nullptr;
    auto flush = [&] {
        if (run.item && !run.glyphs.empty()) {
            const Item& item = *run.item;
            m_canvas.draw_glyphs(item.face, item.size, run.x, baseline + item.shift, run.glyphs, run.text, item.color,
                                 item.slant, source_of(run.first, run.last));
        }
        run.item = nullptr;
        run.text.clear();
        run.glyphs.clear();
        run.first = run.last = Item::no_source;
    };
    // Compares what one draw_glyphs call can express. Underline, strike, highlight and link are
    // missing on purpose: they are drawn box by box, so they need not part a run.
    auto same_look = [](const Item& a, const Item& b) {
        return a.face == b.face && a.size == b.size && a.color == b.color && a.slant == b.slant && a.shift == b.shift;
    };
    std::uint32_t line_begin = Item::no_source, line_end = 0;
    const float line_left = cursor;
    std::vector<std::size_t> order = visual_order(line);
    for (std::size_t v = 0; v < order.size(); ++v) {
        // `v` is the place on the page and `i` the place in reading order. The test for the line's
        // last box needs `i`, since the counting of gaps above went in reading order.
        std::size_t i = order[v];
        const Box& box = line.boxes[i];
        const Item& item = *box.item;
        std::uint32_t begin = source_at(box);
        std::uint32_t end = item.atom ? begin + 1 : advance_source(begin, box.text, 0, box.text.size());
        if (begin != Item::no_source) {
            // In right-to-left text the boxes come with falling positions, so the line's range is
            // gathered by minimum and maximum and not taken from the first and last box.
            line_begin = line_begin == Item::no_source ? begin : std::min(line_begin, begin);
            line_end = std::max(line_end, end);
        }
        float advance = box.width + (box.space && i + 1 < line.boxes.size() ? stretch : 0);
        // The fill is put on the page at once while the box's glyphs wait in the buffer until a
        // flush, so the text lies on top of its highlight.
        if (item.highlight)
            m_canvas.fill_rect(cursor, baseline - line.ascent, advance, line.ascent + line.descent, *item.highlight);
        if (item.image >= 0) {
            // The pending text goes out first. This keeps the marks in drawing order and makes the
            // text after the picture start a run of its own.
            flush();
            m_canvas.draw_image(static_cast<std::size_t>(item.image), cursor, baseline - item.image_height,
                                item.image_width, item.image_height, source_of(begin, end));
        } else if (!box.glyphs.empty()) {
            // A character that shows nothing (a comment's reference, a kept mark) parts the run, so
            // each run's glyphs stand for the characters its source names and carets find them.
            const bool gap = begin != Item::no_source && run.last != Item::no_source && begin > run.last;
            if (!run.item || !same_look(*run.item, item) || gap) {
                flush();
                run.item = &item;
                run.x = run.end_x = cursor;
            } else if (cursor != run.end_x) {
                // A run has a single x and its glyphs follow by their advances, so a gap before
                // this box has to go into the last glyph's advance. If the run ends at 100 and the
                // cursor is at 105, that advance grows by 5. The run holds a glyph here, as its
                // item is set just before glyphs are added.
                run.glyphs.back().advance += cursor - run.end_x; // stretched space, tab
            }
            if (begin != Item::no_source) {
                run.first = run.first == Item::no_source ? begin : std::min(run.first, begin);
                run.last = run.last == Item::no_source ? end : std::max(run.last, end);
            }
            // Glyph clusters are offsets into their box's text and must become offsets into the
            // joined text. The length is taken before appending: with 6 bytes already there,
            // cluster 2 becomes 8.
            auto offset = static_cast<std::uint32_t>(run.text.size());
            run.text += box.text;
            run.end_x = cursor;
            for (Glyph glyph : box.glyphs) {
                glyph.cluster += offset;
                run.end_x += glyph.advance;
                run.glyphs.push_back(glyph);
            }
        }
        // The line covers the whole advance, stretched spaces included, so it has no breaks in
        // justified text. At size 10 it lies 1.2 below the baseline and is 0.6 thick; small text
        // keeps a thickness of 0.5.
        if (item.underline)
            m_canvas.line(cursor, baseline + item.size * 0.12f, cursor + advance, baseline + item.size * 0.12f,
                          std::max(0.5f, item.size * 0.06f), item.color);
        if (item.strike)
            m_canvas.line(cursor, baseline - item.size * 0.28f, cursor + advance, baseline - item.size * 0.28f,
                          std::max(0.5f, item.size * 0.06f), item.color);
        if (item.link)
            m_canvas.link(cursor, baseline - line.ascent, advance, line.ascent + line.descent, *item.link);
        cursor += advance;
    }
    flush();
    float ascent = line.ascent > 0 ? line.ascent : laid.empty_ascent;
    // A record of where the line stands and which characters it shows, kept beside the marks. Its
    // height includes line spacing, so the records of a paragraph's lines meet without gaps on a
    // page.
    PlacedLine placed;
    placed.source = source_of(line_begin, line_end);
    placed.left = line_left;
    placed.right = cursor;
    placed.top = baseline - ascent;
    placed.baseline = baseline;
    placed.bottom = placed.top + laid.line_height(line);
    // The bar runs down the whole line, so a quotation's bar is unbroken.
    if (laid.quote) {
        const float bar = x + laid.left - quote_bar_offset;
        m_canvas.line(bar, placed.top, bar, placed.bottom, quote_bar_width, quote_bar_color);
    }
    m_canvas.page().lines.push_back(placed);
}

// The paragraph character a box starts at: counted on from the last box of
// the same item, as a line's boxes come in order.
std::uint32_t Typesetter::source_at(const Box& box) {
    const Item& item = *box.item;
    if (item.at == Item::no_source || item.atom)
        return item.at;
    // A box whose text does not lie inside its item's text cannot be counted by offset, so it gets
    // the item's start.
    if (item.text.empty() || box.text.data() < item.text.data() ||
        box.text.data() > item.text.data() + item.text.size())
        return item.at;
    auto byte = static_cast<std::size_t>(box.text.data() - item.text.data());
    // The count goes on from the last box, which keeps a long item from being counted from its
    // start for each box. It starts over for another item, or when the byte lies further back, as
    // happens when boxes are visited in visual order.
    if (m_counted.item != &item || m_counted.byte > byte)
        m_counted = {&item, 0, item.at};
    m_counted.at = advance_source(m_counted.at, item.text, m_counted.byte, byte);
    m_counted.byte = byte;
    return m_counted.at;
}

// Draws the lines from first_line up to but not including end_line; an end past the last line is
// allowed. `top` is the top of the first line drawn, so callers add the space before themselves.
void Typesetter::draw(const LaidParagraph& laid, float x, float top, float width, std::size_t first_line,
                      std::size_t end_line) {
    float y = top;
    for (std::size_t i = first_line; i < end_line && i < laid.lines.size(); ++i) {
        const Line& line = laid.lines[i];
        float ascent = line.ascent > 0 ? line.ascent : laid.empty_ascent;
        draw_line(laid, line, x, y + ascent, width, i == 0);
        y += laid.line_height(line);
    }
}

// Measures by laying the note out at the current page width and drops the result; finish_page lays
// it out again to draw it. The 2 added is counted once per note.
float Typesetter::note_height(std::size_t note) {
    float height = 0;
    for (const auto& paragraph : m_document.notes[note].paragraphs)
        height += lay_out(paragraph, m_width, std::nullopt, true).height();
    return height + 2;
}

// The section of the block the page begins in.
const doc::Section& Typesetter::page_section() const {
    if (m_section_pages == SectionPages::Last)
        return m_document.section;
    // Section starts are sorted, and the number of starts at or before the block is the section's
    // index. With starts 5 and 9, block 4 gives 0, block 5 gives 1 and block 9 gives 2; an index
    // past the earlier sections means the document's last section.
    const auto later = std::upper_bound(m_section_starts.begin(), m_section_starts.end(), m_at.block);
    const auto index = static_cast<std::size_t>(later - m_section_starts.begin());
    return index < m_document.earlier_sections.size() ? m_document.earlier_sections[index].section : m_document.section;
}

bool Typesetter::starts_section(std::size_t block) const {
    return m_section_pages == SectionPages::Each && std::ranges::binary_search(m_section_starts, block);
}

// The order matters: the number goes up first because bands show it, the margins are set before
// the bands are laid out in them, and the content box is recorded after the bands have narrowed
// it.
void Typesetter::new_page() {
    ++m_page;
    const doc::PageSetup& page = page_section().page;
    float width = page.width > 72 ? page.width : 595.27563f;
    float height = page.height > 72 ? page.height : 841.8898f;
    // The sheet's height is known once its text is placed: nothing breaks before.
    if (m_sheet)
        width = std::max(m_sheet->width, 1.0f), height = std::numeric_limits<float>::infinity();
    // If the page is refused, the canvas has no open page. What is still drawn until the loops
    // notice m_stopped is not handed to the sink.
    if (!m_canvas.begin_page(width, height, page_start(), m_stop))
        m_stopped = true;
    const float margin_left = m_sheet ? Sheet::margin : page.margin_left;
    const float margin_right = m_sheet ? Sheet::margin : page.margin_right;
    m_left = margin_left;
    // At least 72 is left for text in both directions, however large the margins. The bands may
    // still take from the height afterwards.
    m_width = std::max(72.0f, width - margin_left - margin_right);
    m_top = m_sheet ? Sheet::margin : page.margin_top;
    m_bottom = std::max(m_top + 72, height - (m_sheet ? Sheet::margin : page.margin_bottom));
    m_page_notes.clear();
    m_notes_height = 0;
    m_page_has_body = false;
    if (!m_sheet)
        draw_bands();
    Page& placed = m_canvas.page();
    placed.content_left = m_left;
    placed.content_top = m_top;
    placed.content_width = m_width;
    placed.content_bottom = m_bottom;
    // With m_page_has_body false, the first line or row is placed even if it is taller than the
    // page, which is what keeps page breaking from going on forever.
    m_y = m_top;
    m_space_after = 0;
    m_previous_paragraph = false;
}

void Typesetter::draw_bands() {
    const doc::Section& section = page_section();
    const doc::PageSetup& page = section.page;
    // A section's first page is the one it begins on: page 1, or the page its
    // first block starts.
    const bool first = m_page == 1 || (m_at.line == 0 && starts_section(m_at.block));
    const bool even = m_section_pages == SectionPages::Each && m_page % 2 == 0;
    // Falls through in order: the first-page bands if this is a first page and the section has
    // them, then the even-page bands, then the usual ones. A first page without bands of its own
    // can so get the even ones.
    const doc::HeaderFooter& bands = first && section.first ? *section.first
                                     : even && section.even ? *section.even
                                                            : section.bands;
    float height = page.height > 72 ? page.height : 841.8898f;
    float y = page.header_distance;
    SourceScope scope(*this, {Source::Story::Header});
    for (std::size_t p = 0; p < bands.header.size(); ++p) {
        const auto& paragraph = bands.header[p];
        m_source.paragraph = p;
        LaidParagraph laid = lay_out(paragraph, m_width, std::nullopt);
        draw(laid, m_left, y + laid.space_before, m_width, 0, laid.lines.size());
        y += laid.height();
    }
    // A tall header pushes the body down rather than overlapping it.
    m_top = std::max(m_top, y + 6);
    // The footer is laid out whole before drawing, because it is set upward from the bottom edge
    // and its start depends on its total height. On a page 842 high, with distance 36 and a footer
    // of 30, it starts at 776 and the body must end by 770.
    std::vector<LaidParagraph> footer;
    float footer_height = 0;
    m_source.story = Source::Story::Footer;
    for (std::size_t p = 0; p < bands.footer.size(); ++p) {
        m_source.paragraph = p;
        footer.push_back(lay_out(bands.footer[p], m_width, std::nullopt));
        footer_height += footer.back().height();
    }
    float top = height - page.footer_distance - footer_height;
    m_bottom = std::min(m_bottom, top - 6);
    for (const auto& laid : footer) {
        draw(laid, m_left, top + laid.space_before, m_width, 0, laid.lines.size());
        top += laid.height();
    }
}

// Adds what can be known once the body is placed, but does not hand the page over; the canvas does
// that when the next page begins or the document ends.
void Typesetter::finish_page() {
    if (m_sheet) {
        // Footnotes would stand below an endless text: the sheet shows none.
        Page& sheet = m_canvas.page();
        sheet.height = m_y + Sheet::margin;
        sheet.content_bottom = m_y;
        return;
    }
    if (m_page_notes.empty())
        return;
    // Notes stand on the bottom of the body, in the room m_notes_height kept free while lines were
    // placed. The first 10 of it holds the short rule.
    float y = m_bottom - m_notes_height;
    m_canvas.line(m_left, y + 4, m_left + 144, y + 4, 0.5f, black);
    y += 10;
    for (std::size_t note : m_page_notes) {
        const auto& paragraphs = m_document.notes[note].paragraphs;
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            // A copy, because the number is put in as a run of its own and the document is not to
            // be changed.
            doc::Paragraph paragraph = paragraphs[p];
            SourceScope scope(*this, {Source::Story::Note, note, Source::none, Source::none, p}, p == 0);
            // The note's number leads its first paragraph.
            if (p == 0) {
                doc::RunStyle mark;
                mark.vertical = doc::superscript;
                paragraph.runs.insert(paragraph.runs.begin(), doc::Run::plain(note_number(note) + " ", mark));
            }
            LaidParagraph laid = lay_out(paragraph, m_width, std::nullopt, true);
            draw(laid, m_left, y + laid.space_before, m_width, 0, laid.lines.size());
            y += laid.height();
        }
    }
}

// `skip_lines` is for starting in the middle of a paragraph: its lines are made again from the
// first and those already on earlier pages are dropped. Line indexes count from the paragraph's
// start throughout, so m_at.line can serve as the next starting point.
void Typesetter::place_paragraph(const doc::Paragraph& paragraph, std::optional<std::size_t> number, bool in_note,
                                 std::size_t skip_lines) {
    // Lines are made and drawn one at a time: a long paragraph never holds all its lines.
    LaidParagraph laid = prepare(paragraph, m_width, number, in_note);
    const doc::StyleLook& look = paragraph.format.look;
    // Between two paragraphs of the same style, each gives up the space on its own side. The
    // previous paragraph's space is already in m_y, so it is taken back: from 100 with 6 after it,
    // m_y returns to 94.
    if (m_previous_paragraph && look.style == m_previous_style) {
        if (m_previous_contextual) {
            m_y -= m_space_after;
            m_space_after = 0;
        }
        if (look.contextual_spacing.value_or(false))
            laid.space_before = 0;
    }
    // Space before is dropped at the top of a page, but not at the start of the
    // document. Between paragraphs the larger of the two spacings holds, as
    // LibreOffice lays word-processing documents out.
    if (m_page_has_body || (m_page == 1 && !m_started))
        m_y += std::max(0.0f, laid.space_before - m_space_after);
    m_started = true;
    LineFiller filler(laid.items, laid.first_width, laid.width);
    // Widow and orphan control looks up to three lines ahead.
    const bool control = paragraph.format.look->widow_control.value_or(true);
    std::deque<Line> ahead;
    // Fills the queue up to `count` lines and tells whether that many are left. The current line
    // has been taken out by the time the page rules ask, so have(1) means that another line
    // follows it.
    auto have = [&](std::size_t count) {
        for (Line next; ahead.size() < count && filler.next(next);)
            ahead.push_back(std::move(next));
        return ahead.size() >= count;
    };
    for (std::size_t k = 0; k < skip_lines && have(1); ++k)
        ahead.pop_front();
    for (std::size_t index = skip_lines; !m_stopped && have(1); ++index) {
        Line line = std::move(ahead.front());
        ahead.pop_front();
        const bool first = index == 0;
        float height = laid.line_height(line);
        std::vector<std::size_t> notes;
        // Collects the notes this line brings to the page. Their height counts against the room
        // for the line, so a reference and its note land on the same page. The page's first note
        // also brings 10 for the rule above it.
        for (const Box& box : line.boxes)
            if (box.item->note && std::find(m_page_notes.begin(), m_page_notes.end(), *box.item->note) == m_page_notes.end())
                notes.push_back(*box.item->note);
        float notes_height = notes.empty() ? 0 : (m_page_notes.empty() ? 10 : 0);
        for (std::size_t note : notes)
            notes_height += note_height(note);
        float room = m_bottom - m_notes_height - notes_height - m_y;
        // A line may move just when the page already holds something. Without that condition a
        // line taller than a page would ask for new pages without end.
        bool move = m_page_has_body && height > room;
        if (!move && control && m_page_has_body) {
            // Asks whether this line and the next `lines` fit together. It reads the queue by
            // index, so a matching have() must come first, as the && chains below see to.
            auto fits = [&](std::size_t lines) {
                float total = height;
                for (std::size_t k = 0; k < lines; ++k)
                    total += laid.line_height(ahead[k]);
                return total <= room;
            };
            // A two-line paragraph stays together, and so does one of three lines. In a paragraph
            // of five lines with room for four, the fourth moves along with the fifth, leaving
            // three and two. The second line is exempt, as moving it would leave the first alone.
            if (first) // an orphan first line, or a three-line paragraph whose last would be a widow
                move = (have(1) && !fits(1)) || (have(2) && !have(3) && !fits(2));
            else if (index >= 2) // the last line would be a widow: this one goes with it
                move = have(1) && !have(2) && !fits(1);
        }
        if (move) {
            // Set before new_page, which copies it into the page's start. The notes are then
            // measured again, with the 10 for the rule, because the new page has none yet.
            m_at.line = index;
            finish_page();
            new_page();
            notes_height = notes.empty() ? 0 : 10;
            for (std::size_t note : notes)
                notes_height += note_height(note);
        }
        float ascent = line.ascent > 0 ? line.ascent : laid.empty_ascent;
        draw_line(laid, line, m_left, m_y + ascent, m_width, first);
        m_page_notes.insert(m_page_notes.end(), notes.begin(), notes.end());
        m_notes_height += notes_height;
        m_y += height;
        m_page_has_body = true;
    }
    // The space is added at once and also remembered, so the next paragraph can add just what its
    // own space before has in excess, or take it back.
    m_y += laid.space_after;
    m_space_after = laid.space_after;
    m_previous_paragraph = true;
    m_previous_style = look.style;
    m_previous_contextual = look.contextual_spacing.value_or(false);
}

namespace {

// The grid columns a DOCX row leaves empty before its first cell (w:gridBefore).
std::size_t grid_before(const doc::Row& row) {
    if (!row.native || row.native->format != doc::DocFormat::Docx)
        return 0;
    const std::string& xml = row.native->xml;
    // Reads the value straight from the row's kept markup. The value has to stand before the end
    // of the same tag, so another element's value is not taken for it. Markup with val="2" in that
    // tag gives 2; no tag, no value or no digits gives 0.
    auto at = xml.find("gridBefore");
    if (at == std::string::npos)
        return 0;
    auto end = xml.find('>', at);
    auto value = xml.find("val=\"", at);
    if (value == std::string::npos || (end != std::string::npos && value > end))
        return 0;
    std::size_t n = 0;
    // Reading stops once the number reaches the column limit, so a long string of digits cannot
    // overflow. The result is then cut to the limit.
    for (std::size_t k = value + 5; k < xml.size() && xml[k] >= '0' && xml[k] <= '9' && n < doc::max_table_columns; ++k)
        n = n * 10 + static_cast<std::size_t>(xml[k] - '0');
    return std::min(n, doc::max_table_columns);
}

// Layout widths of the grid: the rows' cells after the columns each row
// leaves empty take the grid columns they stand in.
std::vector<float> grid_widths(const doc::Table& table, float available) {
    // table.columns() does not count the empty columns in front, so rows that have them can need a
    // wider grid. If none does, the table's own widths are used as they come.
    std::size_t columns = table.columns();
    for (const auto& row : table.rows)
        columns = std::max(columns, grid_before(row) + row.columns());
    if (columns == table.columns())
        return table.column_widths(available);
    float sum = 0;
    for (float w : table.widths)
        sum += w;
    // The given widths are used if there is one for each column and their sum is positive;
    // otherwise the columns share the room equally. Widths 100, 100 and 200 in a room of 200
    // become 50, 50 and 100. The count is above zero here, since it exceeds the table's own.
    if (table.widths.size() != columns || sum <= 0)
        return std::vector<float>(columns, available / static_cast<float>(columns));
    std::vector<float> out;
    for (float w : table.widths)
        out.push_back(w / sum * available);
    return out;
}

} // namespace

// Measures a row without drawing it. The cells' x positions are absolute, taken from the current
// m_left, and the sources use m_at.block, so the table's block must be the current one.
Typesetter::RowLayout Typesetter::lay_out_row(const doc::Row& row, std::size_t index, const std::vector<float>& widths) {
    RowLayout laid;
    laid.height = m_table.min_row;
    // Column edges once per row; each cell then takes its edges in constant time.
    std::vector<float> edges(widths.size() + 1, m_left);
    for (std::size_t k = 0; k < widths.size(); ++k)
        edges[k + 1] = edges[k] + widths[k];
    std::size_t column = std::min(grid_before(row), widths.size());
    for (std::size_t c = 0; c < row.cells.size() && column < widths.size(); ++c) {
        // A span that reaches past the grid is cut off at its last column, and cells that would
        // begin beyond it are left out.
        std::size_t end = std::min(widths.size(), column + row.cells[c].effective_span());
        float x = edges[column], w = edges[end] - edges[column];
        column = end;
        if (w <= 0)
            continue;
        // Keeps a pointer to the look inside the document's row, so the layout must not outlive
        // that row.
        CellLayout cell{x, w, row.cells[c].look ? &*row.cells[c].look : nullptr, {}, {}};
        SourceScope scope(*this, {Source::Story::Body, m_at.block, index, c});
        cell.source = m_source;
        for (std::size_t p = 0; p < row.cells[c].paragraphs.size(); ++p) {
            m_source.paragraph = p;
            cell.paragraphs.push_back(lay_out(row.cells[c].paragraphs[p], w - 2 * m_table.pad_x, std::nullopt));
        }
        // Each line with the paragraph spacing around it, so a row can be cut between any two.
        for (std::size_t p = 0; p < cell.paragraphs.size(); ++p) {
            const LaidParagraph& paragraph = cell.paragraphs[p];
            for (std::size_t l = 0; l < paragraph.lines.size(); ++l) {
                float height = paragraph.line_height(paragraph.lines[l]);
                // Between two paragraphs the larger spacing holds. The space after is already in
                // the previous slot, so this one adds the rest: 6 after and 12 before give 6 + 6.
                float before = l > 0 ? 0 : p == 0 ? paragraph.space_before
                                              : std::max(0.0f, paragraph.space_before - cell.paragraphs[p - 1].space_after);
                float after = l + 1 == paragraph.lines.size() ? paragraph.space_after : 0;
                cell.slots.push_back({p, l, before, before + height + after});
            }
        }
        float height = 2 * m_table.pad_y;
        for (const auto& slot : cell.slots)
            height += slot.height;
        laid.height = std::max(laid.height, height);
        laid.cells.push_back(std::move(cell));
    }
    return laid;
}

// A cell without a look of its own gets the plain grid; one with a look draws
// only the edges it has.
void Typesetter::draw_borders(const CellLayout& cell, float top, float height) {
    if (!cell.look) {
        m_canvas.stroke_rect(cell.x, top, cell.width, height, 0.5f, border_grey);
        return;
    }
    // An edge that is absent or has no width draws nothing. The width is held to 12, and an edge
    // without a colour is black.
    auto edge = [&](const std::optional<doc::BorderLine>& border, float x1, float y1, float x2, float y2) {
        if (border && border->width > 0)
            m_canvas.line(x1, y1, x2, y2, std::min(border->width, 12.0f), border->color ? rgb(*border->color) : black);
    };
    float right = cell.x + cell.width, bottom = top + height;
    edge(cell.look->top, cell.x, top, right, top);
    edge(cell.look->bottom, cell.x, bottom, right, bottom);
    edge(cell.look->left, cell.x, top, cell.x, bottom);
    edge(cell.look->right, right, top, right, bottom);
}

// Draws the cells' lines from `next` on that fit in `room` (all of them when
// `whole`) and returns the slice's height; 0 when no line fits and `force` is
// off. With `force`, a line taller than the room still goes, overflowing it.
float Typesetter::draw_row_slice(RowLayout& row, float room, bool whole, bool force) {
    // Cells advance independently: each takes as many of its own lines as fit, and `next`
    // remembers where it stopped. The slice is as high as the tallest part, and no less than the
    // smallest row.
    float slice = m_table.min_row;
    std::vector<std::size_t> ends;
    bool advanced = false;
    for (auto& cell : row.cells) {
        float used = 2 * m_table.pad_y;
        std::size_t end = cell.next;
        while (end < cell.slots.size() && (whole || used + cell.slots[end].height <= room))
            used += cell.slots[end++].height;
        advanced = advanced || end > cell.next;
        ends.push_back(end);
        slice = std::max(slice, used);
    }
    // A return of 0 leaves the page untouched, so the caller can try the next one. When forced,
    // each unfinished cell gives one line, so a row gets shorter with every forced slice and the
    // cutting comes to an end.
    if (!advanced && !whole) {
        if (!force)
            return 0;
        for (std::size_t c = 0; c < row.cells.size(); ++c)
            if (ends[c] < row.cells[c].slots.size())
                slice = std::max(slice, 2 * m_table.pad_y + row.cells[c].slots[ends[c]++].height);
    }
    if (whole)
        slice = std::max(slice, row.height);
    // Shading first, then borders, so a neighbour's fill never covers a shared edge.
    for (const auto& cell : row.cells)
        if (cell.look && cell.look->fill)
            m_canvas.fill_rect(cell.x, m_y, cell.width, slice, rgb(*cell.look->fill));
    for (const auto& cell : row.cells) {
        draw_borders(cell, m_y, slice);
        // Recorded for each slice, so a cell cut across pages has its box on every page it
        // touches.
        m_canvas.page().cells.push_back({cell.source, cell.x, m_y, cell.width, slice});
    }
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        auto& cell = row.cells[c];
        float y = m_y + m_table.pad_y;
        for (std::size_t k = cell.next; k < ends[c]; ++k) {
            const auto& slot = cell.slots[k];
            const LaidParagraph& laid = cell.paragraphs[slot.paragraph];
            // Lines are drawn singly because each slot has its own spacing. The line keeps its
            // index in the paragraph, so the first one still gets its indent and marker.
            draw(laid, cell.x + m_table.pad_x, y + slot.before, cell.width - 2 * m_table.pad_x, slot.line, slot.line + 1);
            y += slot.height;
            // Notes are taken with the paragraph's first line, so a paragraph cut across pages
            // asks for them once. The height is added before the note is listed; in the other
            // order the test for the page's first note would fail and the rule would get no room.
            if (slot.line == 0)
                for (std::size_t note : laid.notes)
                    if (std::find(m_page_notes.begin(), m_page_notes.end(), note) == m_page_notes.end()) {
                        m_notes_height += note_height(note) + (m_page_notes.empty() ? 10 : 0);
                        m_page_notes.push_back(note);
                    }
        }
        cell.next = ends[c];
    }
    m_y += slice;
    m_page_has_body = true;
    return slice;
}

// For a table, the line part of a page start is a row index. Header rows are those leading the
// table without a gap; a later row marked as header is set like any other.
void Typesetter::place_table(const doc::Table& table, std::size_t first_row) {
    std::vector<float> widths = grid_widths(table, m_width);
    std::size_t headers = 0;
    while (headers < table.rows.size() && table.rows[headers].header)
        ++headers;
    // Header rows are repeated only when they leave room for the body on a page.
    auto repeat_headers = [&](std::size_t row_index) {
        // While the header rows themselves are being placed there is nothing to repeat.
        if (row_index < headers)
            return;
        float height = 0;
        std::vector<RowLayout> repeated;
        for (std::size_t h = 0; h < headers; ++h) {
            repeated.push_back(lay_out_row(table.rows[h], h, widths));
            height += repeated.back().height;
        }
        // Headers that fill more than half of the body are dropped on later pages, so the rows
        // always have room to advance.
        if (height > (m_bottom - m_top) / 2)
            return;
        for (auto& header : repeated)
            draw_row_slice(header, header.height, true, true);
    };
    // `whole`: the row begins on the new page, so a layout may start there.
    auto start_page = [&](std::size_t row_index, bool whole) {
        // m_resumable matters just while new_page copies it into the page's start, so it is set
        // before and put back after. The headers come last, onto the open page.
        m_at.line = row_index;
        finish_page();
        m_resumable = whole;
        new_page();
        m_resumable = true;
        repeat_headers(row_index);
    };
    if (first_row > 0)
        repeat_headers(first_row);
    for (std::size_t r = first_row; r < table.rows.size() && !m_stopped; ++r) {
        RowLayout row = lay_out_row(table.rows[r], r, widths);
        float room = m_bottom - m_notes_height - m_y;
        if (row.height <= room) {
            draw_row_slice(row, room, true, true);
            continue;
        }
        // A row that fits on a page of its own moves there whole; a taller one is cut across pages.
        if (m_page_has_body && (row.height <= m_bottom - m_top || room < 3 * 14))
            start_page(r, true);
        // `fresh` lets a line go even if it does not fit. It is off at first on a page with other
        // content, where moving on may still help, and on after a page change, so repeated headers
        // cannot make the loop run forever.
        for (bool fresh = !m_page_has_body;; fresh = true) {
            room = m_bottom - m_notes_height - m_y;
            if (row.height <= room) {
                draw_row_slice(row, room, true, true);
                break;
            }
            draw_row_slice(row, room, false, fresh);
            bool done = std::all_of(row.cells.begin(), row.cells.end(),
                                    [](const CellLayout& cell) { return cell.next >= cell.slots.size(); });
            if (done || m_stopped)
                break;
            start_page(r, !m_page_has_body);
            // What is left of the row is measured afresh: its lines are unchanged.
            float left = 0;
            // The tallest remainder among the cells becomes the row's height, so the last slice is
            // tested and drawn by what is left and not by the full row.
            for (const auto& cell : row.cells) {
                float height = 2 * m_table.pad_y;
                for (std::size_t k = cell.next; k < cell.slots.size(); ++k)
                    height += cell.slots[k].height;
                left = std::max(left, height);
            }
            row.height = left;
        }
    }
    // The gap stands in for spacing after the table. Clearing the paragraph state lets the next
    // paragraph use its whole space before and keeps same-style spacing from reaching across the
    // table.
    m_y += m_table.gap_after;
    m_space_after = 0;
    m_previous_paragraph = false;
}

Result<std::size_t> Typesetter::run(const CancelToken& cancel) {
    new_page();
    return lay_out_blocks(0, 0, cancel);
}

// Restores the state a full run would have at this page, then lays out from there. All of it has
// to be in place before new_page, which reads the position for the section and bands.
Result<std::size_t> Typesetter::run_from(const PageStart& from, std::span<const std::size_t> note_order,
                                         const std::function<bool(const PageStart&)>& stop, const CancelToken& cancel) {
    // new_page counts up first, so a start on page 7 sets 6 here.
    m_page = from.page - 1;
    m_counter.counts = from.list_counts;
    m_note_numbers.clear();
    // Rebuilds the note numbers given before this page. Notes met from here on go on counting from
    // them, as a new number is the map's size plus one.
    for (std::size_t i = 0; i < from.notes_numbered && i < note_order.size(); ++i)
        m_note_numbers.emplace(note_order[i], i + 1);
    m_started = from.started;
    m_at = {from.block, from.line};
    m_counts_before = from.list_counts;
    new_page();
    m_stop = stop; // never the page it starts from
    return lay_out_blocks(from.block, from.line, cancel);
}

std::vector<std::size_t> Typesetter::note_order() const {
    // Numbers run from 1 without holes, since each new note gets the next one, so every place is
    // filled. Note 4 numbered 1 and note 1 numbered 2 give the order 4, 1.
    std::vector<std::size_t> order(m_note_numbers.size());
    for (auto [note, number] : m_note_numbers)
        order[number - 1] = note;
    return order;
}

PageStart Typesetter::page_start() const {
    PageStart start = m_at;
    start.page = m_page;
    // The counts from before the current block, not the present ones. A run started here lays that
    // block out again and counts its list item again, so the present counts would number it one
    // too high.
    start.list_counts = m_counts_before;
    start.notes_numbered = m_note_numbers.size();
    start.started = m_started;
    start.resumable = m_resumable;
    return start;
}

// Places blocks in order and returns the number of the last page laid out. `skip` applies to the
// first block alone: lines of a paragraph or rows of a table that earlier pages already hold.
Result<std::size_t> Typesetter::lay_out_blocks(std::size_t first_block, std::size_t skip, const CancelToken& cancel) {
    for (std::size_t b = first_block; b < m_document.blocks.size() && !m_stopped; ++b) {
        const doc::Block& block = m_document.blocks[b];
        TRY(cancel.check());
        m_at = {b, 0};
        m_source = {Source::Story::Body, b};
        m_counts_before = m_counter.counts;
        std::size_t skipped = b == first_block ? skip : 0;
        // Every section the readers keep begins on a page of its own, which
        // is the page a page break leading the section would begin.
        if (!skipped && starts_section(b)) {
            // A page that is still empty is used as it is, so a section that follows a page break
            // does not leave a blank page between.
            if (m_page_has_body) {
                finish_page();
                new_page();
            }
            // The break has done its work by starting the section's page. Handling it again below
            // would leave that page empty.
            if (std::holds_alternative<doc::PageBreak>(block) && !m_sheet)
                continue;
        }
        if (const auto* paragraph = std::get_if<doc::Paragraph>(&block)) {
            // Looks ahead before the list counter moves, so the paragraphs tried out there use up
            // no numbers. A paragraph continued from an earlier page is not moved again.
            if (!skipped && paragraph->format.look->keep_with_next.value_or(false) && b + 1 < m_document.blocks.size())
                keep_with_next(b);
            place_paragraph(*paragraph, m_counter.next(paragraph->format.list), false, skipped);
        } else if (const auto* table = std::get_if<doc::Table>(&block)) {
            place_table(*table, skipped);
        } else if (std::holds_alternative<doc::PageBreak>(block) && m_sheet) {
            // A sheet is one endless page, so a break is recorded by its position and takes a band
            // of its own height in place of a new page.
            m_canvas.page().breaks.push_back(m_y);
            m_y += Sheet::break_band;
            m_page_has_body = true;
            m_space_after = 0;
            m_previous_paragraph = false;
        } else if (std::holds_alternative<doc::PageBreak>(block)) {
            finish_page();
            // The new page belongs to the block after the break. Setting the position before
            // new_page gives it that block's section and bands, and a later run from this page
            // does not repeat the break.
            m_at = {b + 1, 0};
            m_counts_before = m_counter.counts;
            new_page();
        } else if (std::holds_alternative<doc::Rule>(block)) {
            if (m_page_has_body && m_y + 12 > m_bottom - m_notes_height) {
                finish_page();
                new_page();
            }
            m_canvas.line(m_left, m_y + 6, m_left + m_width, m_y + 6, 0.75f, border_grey);
            m_y += 12;
            m_page_has_body = true;
            m_space_after = 0;
            m_previous_paragraph = false;
        } else if (const auto* native = std::get_if<doc::Native>(&block)) {
            place_paragraph(doc::Paragraph::plain(native->text), std::nullopt);
        }
    }
    if (m_stopped) {
        m_canvas.finish();
        // The refused page was already counted when new_page began, so it is taken off again.
        return m_page - 1;
    }
    // Past the last block: pages begun for the endnotes belong to the document's last section and
    // start after the body.
    m_at = {m_document.blocks.size(), 0};
    m_counts_before = m_counter.counts;
    m_source = {};
    place_endnotes();
    finish_page();
    m_canvas.finish();
    return m_page;
}

// A paragraph kept with the next starts a page when it, the paragraphs kept
// with it in a chain, and the first lines of the block after them (two of a
// paragraph, a table's first row) would not fit below. A chain taller than a
// page keeps only this paragraph with the next block.
void Typesetter::keep_with_next(std::size_t block) {
    // On an empty page nothing is gained by moving on.
    if (!m_page_has_body)
        return;
    float page = m_bottom - m_top;
    float needed = kept_height(block, std::numeric_limits<std::size_t>::max());
    if (needed > page)
        needed = kept_height(block, 1);
    // The second test matters after the chain has been cut down: if even this paragraph and the
    // first lines after it are taller than a page, a new page would not hold them together either.
    if (m_y + needed > m_bottom - m_notes_height && needed <= page) {
        finish_page();
        new_page();
    }
}

// The height from `block` through up to `members` paragraphs kept with their
// next to the first lines of the block after them; past a page's height the
// sum is not taken further.
float Typesetter::kept_height(std::size_t block, std::size_t members) {
    // Makes up to `count` lines and keeps their height alone, so a long paragraph is not broken in
    // full for the sake of its first lines.
    auto lines_height = [](const LaidParagraph& laid, std::size_t count) {
        LineFiller filler(laid.items, laid.first_width, laid.width);
        float height = 0;
        Line line;
        for (std::size_t k = 0; k < count && filler.next(line); ++k)
            height += laid.line_height(line);
        return height;
    };
    constexpr std::size_t most = 8; // a longer paragraph is not moved whole
    float page = m_bottom - m_top;
    float needed = 0;
    // Starts from the space already below the last paragraph, so the first member's space before
    // is counted by the same larger-of-two rule that place_paragraph uses.
    float space_after = m_space_after;
    std::size_t b = block;
    for (std::size_t kept = 0; b < m_document.blocks.size() && needed <= page; ++b) {
        const auto* paragraph = std::get_if<doc::Paragraph>(&m_document.blocks[b]);
        if (!paragraph)
            break;
        // Once `members` paragraphs are in the chain, the next one counts as its end, whatever its
        // style asks. It adds two lines and no space after.
        bool keeps = kept < members && paragraph->format.look->keep_with_next.value_or(false);
        LaidParagraph laid = prepare(*paragraph, m_width, std::nullopt);
        needed += std::max(0.0f, laid.space_before - space_after) + lines_height(laid, keeps ? most : 2);
        if (!keeps)
            return needed;
        needed += laid.space_after;
        space_after = laid.space_after;
        ++kept;
    }
    if (b < m_document.blocks.size() && needed <= page) {
        // The chain has run into a block that is no paragraph. A table adds its first row; a rule,
        // a page break or the document's end adds nothing.
        if (const auto* table = std::get_if<doc::Table>(&m_document.blocks[b]); table && !table->rows.empty())
            needed += lay_out_row(table->rows.front(), 0, grid_widths(*table, m_width)).height;
    }
    return needed;
}

// Endnotes follow the body below a short rule, each led by its mark, set as footnotes are.
void Typesetter::place_endnotes() {
    if (m_document.endnotes.empty())
        return;
    if (m_page_has_body && m_y + 12 > m_bottom - m_notes_height) {
        finish_page();
        new_page();
    }
    m_canvas.line(m_left, m_y + 6, m_left + 144, m_y + 6, 0.5f, black);
    m_y += 12;
    m_page_has_body = true;
    m_space_after = 0;
    m_previous_paragraph = false;
    for (std::size_t e = 0; e < m_document.endnotes.size(); ++e) {
        const auto& endnote = m_document.endnotes[e];
        std::vector<doc::Paragraph> paragraphs = endnote.paragraphs;
        // An endnote without text still gets a paragraph, so that its mark has a place to stand.
        if (paragraphs.empty())
            paragraphs.emplace_back();
        doc::RunStyle mark;
        mark.vertical = doc::superscript;
        paragraphs.front().runs.insert(paragraphs.front().runs.begin(), doc::Run::plain(endnote.mark + " ", mark));
        for (std::size_t p = 0; p < paragraphs.size(); ++p) {
            SourceScope scope(*this, {Source::Story::Endnote, e, Source::none, Source::none, p}, p == 0);
            place_paragraph(paragraphs[p], std::nullopt, true);
        }
    }
}

bool Typesetter::Canvas::begin_page(float width, float height, PageStart start,
                                    const std::function<bool(const PageStart&)>& stop) {
    // The previous page is handed over before `stop` is asked, so a refusal ends the run with that
    // page delivered. No page is open after a refusal.
    finish();
    if (stop && stop(start))
        return false;
    m_page = Page{};
    m_page.width = width;
    m_page.height = height;
    m_page.start = std::move(start);
    m_open = true;
    return true;
}

// Hands the page over at most once. Calling it again, or with no page open, does nothing.
void Typesetter::Canvas::finish() {
    if (m_open)
        m_sink.page(std::move(m_page));
    m_open = false;
}

void Typesetter::Canvas::draw_glyphs(const std::shared_ptr<const ShapingFace>& face, float size, float x,
                                     float baseline, std::span<const Glyph> glyphs, std::string_view text, Rgb color,
                                     bool slant, Source source) {
    // Glyphs and text are copied, because draw_line clears and refills its buffers for the next
    // run.
    m_page.marks.emplace_back(PlacedText{face, size, x, baseline, std::vector<Glyph>(glyphs.begin(), glyphs.end()),
                                         std::string(text), color, slant, source});
}

void Typesetter::Canvas::fill_rect(float x, float y, float width, float height, Rgb color) {
    m_page.marks.emplace_back(Fill{x, y, width, height, color});
}

void Typesetter::Canvas::stroke_rect(float x, float y, float width, float height, float line_width, Rgb color) {
    m_page.marks.emplace_back(Frame{x, y, width, height, line_width, color});
}

void Typesetter::Canvas::line(float x1, float y1, float x2, float y2, float line_width, Rgb color) {
    m_page.marks.emplace_back(Rule{x1, y1, x2, y2, line_width, color});
}

void Typesetter::Canvas::draw_image(std::size_t image, float x, float y, float width, float height, Source source) {
    m_page.marks.emplace_back(Picture{image, x, y, width, height, source});
}

void Typesetter::Canvas::link(float x, float y, float width, float height, std::string uri) {
    m_page.marks.emplace_back(Link{x, y, width, height, std::move(uri)});
}

namespace {

// A paragraph that holds a table is judged by the table's cells, at any depth, and its own runs
// are not looked at.
bool counts_pages(const std::vector<doc::Paragraph>& paragraphs) {
    for (const auto& paragraph : paragraphs) {
        if (const doc::Table* table = doc::nested_table(paragraph)) {
            for (const auto& row : table->rows)
                for (const auto& cell : row.cells)
                    if (counts_pages(cell.paragraphs))
                        return true;
            continue;
        }
        for (const auto& run : paragraph.runs)
            if (run.field == doc::Field::NumPages)
                return true;
    }
    return false;
}

} // namespace

bool shows_page_count(const doc::Document& document) {
    for (const auto* band : document.band_paragraphs())
        if (counts_pages(*band))
            return true;
    for (const auto& paragraph : document.body_paragraphs())
        if (counts_pages({*paragraph}))
            return true;
    return false;
}

// Lays the document out once, or two or three times when it shows its page count. Each pass asks
// `pass` for a sink by its index, from 0, and sends all its pages there. The note order and
// missing characters are overwritten each time, so they describe the last pass.
Result<std::size_t> typeset(const doc::Document& document, const fonts::FontCatalog& catalog,
                            const std::function<PageSink&(std::size_t pass)>& pass, const CancelToken& cancel,
                            std::vector<std::size_t>* note_order, std::shared_ptr<OpenFaces> faces,
                            std::u32string* missing, SectionPages pages) {
    std::size_t total = 0, passes = 0;
    if (!faces)
        faces = std::make_shared<OpenFaces>(); // shared by the passes
    auto run = [&](std::size_t shown_total) -> Result<std::size_t> {
        Typesetter typesetter(document, catalog, pass(passes++), shown_total, faces);
        typesetter.set_section_pages(pages);
        std::size_t laid = TRY(typesetter.run(cancel));
        if (note_order)
            *note_order = typesetter.note_order();
        if (missing)
            *missing = typesetter.missing_characters();
        return laid;
    };
    // The count is not known yet, so this pass shows 0 and serves to find it.
    if (shows_page_count(document))
        total = TRY(run(0));
    std::size_t count = TRY(run(total));
    // Showing the real number can change line widths and with them the page count, for example
    // when 0 becomes 10. Then one more pass runs with the new count. Without a shown count the
    // total stays 0 and this is skipped.
    if (total && count != total)
        TRY(run(count));
    return count;
}

} // namespace core::typeset

/*
 * Builds the model's runs, paragraphs, rows and images, measures them, and answers questions about
 * the markup kept with them. Apart from the factories and the one method that appends text, the
 * functions here only read. A missing answer comes back as an empty optional, a null pointer or an
 * empty list. Comment ranges are found by searching kept XML as text, without parsing it, and the
 * searches rely on U+FFFC to tell reference atoms from words. Row geometry runs through effective
 * spans, so grid columns and cell indices convert consistently in both directions.
 */
#include "core/document/model.hpp"

#include <algorithm>
#include <cmath>

#include "core/document/image_probe.hpp"
#include "core/document/metrics.hpp"
#include "core/text/utf8.hpp"

namespace core::document {

bool operator==(const NativeNames& a, const NativeNames& b) {
    // Naming every field: one added to the record stops the build here until it is compared.
    const auto& [a_bookmarks, a_links, a_table, a_ends, a_late, a_early] = a;
    const auto& [b_bookmarks, b_links, b_table, b_ends, b_late, b_early] = b;
    // Pointer equality settles two null tables and a table shared by both sides; only distinct
    // tables are compared by content, and a null on one side alone makes the records unequal.
    return a_bookmarks == b_bookmarks && a_links == b_links &&
           (a_table == b_table || (a_table && b_table && *a_table == *b_table)) && a_ends == b_ends
        && a_late == b_late && a_early == b_early;
}

const std::vector<std::string>& bookmarks_of(const Box<Native>& native) {
    // A static empty list, because the function returns a reference and a local one would dangle.
    // Otherwise the result borrows from `native` and must not outlive it.
    static const std::vector<std::string> none;
    return native && native->names ? native->names->bookmarks : none;
}

BookmarkMarks bookmark_marks(const Box<Native>& native, MarkSide side) {
    if (!native || !native->names)
        return {};
    const NativeNames& names = *native->names;
    // Markup among the runs has no text of its own to stand around, so the early and late lists
    // play no part here.
    if (side == MarkSide::Inline)
        return {names.bookmark_ends, names.bookmarks};
    auto named = [](const std::vector<std::string>& list, const std::string& name) {
        return std::ranges::find(list, name) != list.end();
    };
    // Before the text: the early ends and the starts that are not late; after it, the rest.
    bool before = side == MarkSide::BeforeText;
    BookmarkMarks out;
    // Ends and starts test in opposite senses, so a name in each list lands on exactly one side.
    // With ends {a, b} and early_ends {a}, BeforeText gets a and AfterText gets b; a start goes
    // after the text only when late_starts names it.
    for (const auto& name : names.bookmark_ends)
        if (named(names.early_ends, name) == before)
            out.ends.push_back(name);
    for (const auto& name : names.bookmarks)
        if (named(names.late_starts, name) != before)
            out.starts.push_back(name);
    return out;
}

const std::vector<std::string>& links_of(const Native& native) {
    static const std::vector<std::string> none;
    return native.names ? native.names->links : none;
}

std::optional<Symbol> markup_font(const Run& run, DocFormat format) {
    // Markup of the same format already carries its font, markup without text has nothing to draw,
    // and a font set on the run itself takes precedence.
    if (!run.native || run.native->format == format || run.native->text.empty() || run.style.font)
        return std::nullopt;
    return run.style.look->font;
}

std::string_view format_name(DocFormat format) {
    switch (format) {
    case DocFormat::Docx: return "docx";
    case DocFormat::Odt: return "odt";
    case DocFormat::Rtf: return "rtf";
    case DocFormat::Rtfd: return "rtfd";
    case DocFormat::Html: return "html";
    case DocFormat::Markdown: return "markdown";
    case DocFormat::Text: return "text";
    }
    // Reached only by a value outside the enumerators, such as one cast from an unchecked number.
    return "unknown";
}

std::uint8_t format_byte(std::optional<DocFormat> format) {
    return format ? static_cast<std::uint8_t>(*format) : 255;
}

std::optional<DocFormat> format_from_byte(std::uint8_t value) {
    // Relies on Text staying the highest enumerator. The 255 that format_byte writes for none
    // fails this test and so reads back as none.
    if (value > static_cast<std::uint8_t>(DocFormat::Text))
        return std::nullopt;
    return static_cast<DocFormat>(value);
}

Run Run::plain(std::string text, RunStyle style) {
    Run run;
    run.text = std::move(text);
    run.style = std::move(style);
    return run;
}

Run Run::image_atom(std::size_t index) {
    Run run = plain(std::string(atom_text));
    run.image = index;
    return run;
}

Run Run::field_atom(Field field) {
    Run run = plain(std::string(atom_text));
    run.field = field;
    return run;
}

Run Run::note_atom(std::size_t index) {
    Run run = plain(std::string(atom_text));
    run.note = index;
    return run;
}

// Counts UTF-8 lead bytes, so the three bytes of U+FFFC count as one.
std::size_t Run::char_len() const { return text::utf8::count_leads(text); }

std::size_t quotes_around(const ParagraphFormat& format) {
    // The larger of the two, not their sum: a Quote paragraph with quote_depth 2 stands in two
    // quotes, and with 0 in one.
    return std::max<std::size_t>(format.quote_depth, format.role.is(Role::Kind::Quote) ? 1 : 0);
}

std::optional<std::uint8_t> continued_level(const ParagraphFormat& format) {
    // Written as a negated comparison so that a NaN indent is rejected along with zero and
    // negative ones.
    if (format.list || format.first_line_indent != 0 || !(format.indent_left > 0))
        return std::nullopt;
    const float steps = format.indent_left / list_text_indent(0);
    const float whole = std::round(steps);
    // The tolerance absorbs rounding in stored indents: 0.001 of a step is 0.036 points. The cap
    // of 256 steps keeps the level within a byte, so the cast below cannot overflow. An indent of
    // 72 is 2 steps and gives level 1; 50 is about 1.39 steps and gives none.
    if (whole < 1 || whole > 256 || std::abs(steps - whole) > 0.001f)
        return std::nullopt;
    return static_cast<std::uint8_t>(whole - 1);
}

Role Role::heading(std::uint8_t level) {
    return {Kind::Heading, static_cast<std::uint8_t>(level < 1 ? 1 : level > 3 ? 3 : level)};
}

bool holds_range(const std::vector<Run>& runs, std::size_t comment) {
    return std::ranges::any_of(runs, [&](const Run& run) { return run.text != atom_text && run.comment == comment; });
}

namespace {

// `attribute="value"` as kept markup writes it.
std::string attribute_text(std::string_view attribute, std::string_view value) {
    // The value is escaped because it is searched for in raw markup, where an id holding & or a
    // quote stands escaped. Both quotes belong to the needle: an id of 1 must not match inside 12.
    std::string out = std::string(attribute) + "=\"";
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out + '"';
}

// The comment of a reference atom kept from `format`.
const Comment* referenced(const Run& run, DocFormat format, const std::vector<Comment>& comments) {
    // The index is checked against the list before use, so a stale one counts as no comment. The
    // pointer returned borrows from `comments`.
    if (!run.comment || *run.comment >= comments.size() || run.text != atom_text || !run.native || run.native->format != format)
        return nullptr;
    return &comments[*run.comment];
}

} // namespace

std::optional<std::size_t> range_start(const Paragraph& paragraph, std::size_t at, const std::vector<Comment>& comments) {
    // `at` throws std::out_of_range when the position is past the runs.
    const Comment* comment = referenced(paragraph.runs.at(at), DocFormat::Docx, comments);
    if (!comment)
        return std::nullopt;
    // The leading colon leaves the namespace prefix open while still requiring one.
    auto id = attribute_text(":id", comment->id);
    auto starts = [&](const Box<Native>& native) {
        return native && native->format == DocFormat::Docx && native->xml.find("commentRangeStart") != std::string::npos
            && native->xml.find(id) != std::string::npos;
    };
    for (std::size_t i = 0; i < at; ++i) {
        if (starts(paragraph.runs[i].native))
            return i;
    }
    // Asked only after the earlier runs, so a start held by a run wins over one in the paragraph's
    // own markup.
    if (starts(paragraph.native))
        return at;
    return std::nullopt;
}

std::optional<std::size_t> range_end(const std::vector<Run>& runs, std::size_t at, const std::vector<Comment>& comments) {
    const Comment* comment = referenced(runs.at(at), DocFormat::Odt, comments);
    if (!comment)
        return std::nullopt;
    auto named = attribute_text("name", comment->id);
    // Begins past the annotation itself, so a result is always greater than `at`.
    for (std::size_t i = at + 1; i < runs.size(); ++i) {
        const auto& native = runs[i].native;
        if (native && native->format == DocFormat::Odt && native->xml.find(":annotation-end ") != std::string::npos
            && native->xml.find(named) != std::string::npos)
            return i;
    }
    return std::nullopt;
}

std::optional<std::string> known_date(std::string_view text) {
    // One nonzero digit is enough to keep the text, which is returned unchanged and not checked as
    // a date. Empty text and text without digits give none as well.
    if (std::ranges::none_of(text, [](char c) { return c >= '1' && c <= '9'; }))
        return std::nullopt;
    return std::string(text);
}

Paragraph Paragraph::plain(std::string_view text) {
    Paragraph paragraph;
    paragraph.runs.push_back(Run::plain(text));
    return paragraph;
}

std::string Paragraph::text() const {
    std::string out;
    for (const auto& run : runs)
        out += run.text;
    return out;
}

std::size_t Paragraph::char_len() const {
    std::size_t n = 0;
    for (const auto& run : runs)
        n += run.char_len();
    return n;
}

void Paragraph::push_text(std::string_view text, const RunStyle& style) {
    if (text.empty())
        return;
    if (!runs.empty()) {
        auto& last = runs.back();
        // Atoms and runs with kept markup must stay whole, and text added to a tracked or wrapped
        // run would wrongly join its change or element. Style equality includes the link, so text
        // with another link target starts a new run.
        if (last.is_plain() && !last.revision && !last.wrapper && last.style == style) {
            last.text += text;
            return;
        }
    }
    runs.push_back(Run::plain(text, style));
}

bool Paragraph::has_atomic() const {
    for (const auto& run : runs) {
        if (!run.is_plain())
            return true;
    }
    return false;
}

bool Paragraph::has_image() const {
    for (const auto& run : runs) {
        if (run.image)
            return true;
    }
    return false;
}

Cell Cell::empty() {
    Cell cell;
    // The cell gets a paragraph without runs, unlike Paragraph::plain, which pushes one run even
    // for empty text.
    cell.paragraphs.emplace_back();
    return cell;
}

std::string Cell::text() const {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += paragraphs[i].text();
    }
    return out;
}

Row Row::empty(std::size_t cells) {
    Row row;
    row.cells.assign(cells, Cell::empty());
    return row;
}

std::size_t Row::columns() const { return column_of(cells.size()); }

std::size_t Row::column_of(std::size_t cell) const {
    std::size_t column = 0;
    // With spans 2, 1 and 3, cell 2 starts at column 3 and the row covers 6 columns.
    for (std::size_t i = 0; i < cell && i < cells.size(); ++i)
        column += cells[i].effective_span();
    return column;
}

std::optional<std::size_t> Row::cell_at(std::size_t column) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        start += cells[i].effective_span();
        // `start` is now the column just past cell i, so the first cell to exceed `column` covers
        // it. With spans 2, 1 and 3, column 2 gives cell 1 and column 6 gives none. Effective
        // spans are at least 1, so every cell can be reached.
        if (start > column)
            return i;
    }
    return std::nullopt;
}

Image Image::from_data(SharedBytes data, std::string media_type) {
    Image image;
    // Probed before `data` is moved into the image below. When the header yields no size, width
    // and height keep their zero defaults.
    if (auto extent = probe_image(data.span())) {
        // 72 points over 96 pixels per inch is 0.75, so 400 pixels become 300 points.
        image.width = static_cast<float>(extent->width) * 0.75f;
        image.height = static_cast<float>(extent->height) * 0.75f;
    }
    image.data = std::move(data);
    image.media_type = std::move(media_type);
    return image;
}

Document Document::from_paragraphs(std::vector<Paragraph> paragraphs) {
    Document document;
    document.blocks.reserve(paragraphs.size());
    // The vector was taken by value, so its paragraphs can be moved out; order is kept, and the
    // fields besides `blocks` stay at their defaults.
    for (auto& paragraph : paragraphs)
        document.blocks.emplace_back(std::move(paragraph));
    return document;
}

} // namespace core::document

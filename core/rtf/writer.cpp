/*
 * Turns a Document into RTF text. Building a Writer first walks the paragraphs to gather colors,
 * fonts and authors, because the tables at the top are written before the text that refers to them
 * by index. write() then appends header, page setup, sections and blocks to one growing string,
 * with paragraph() and runs() descending to single runs. Lists work the other way round: they are
 * found while items are written, so their table is inserted at a remembered offset at the end. A
 * Writer serves one call, since write() moves its output away.
 */
#include "core/rtf/writer.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/document/metrics.hpp"
#include "core/rtf/picture_data.hpp"
#include "core/rtf/rtf.hpp"
#include "core/text/utf8.hpp"

namespace core::document::rtf {
namespace {

constexpr std::string_view courier = "Courier New";

// Gives the position of the value, appending it if it is new. Entries are not reordered, so a
// position stays good, and the indices written later are derived from it.
template <typename T>
std::size_t add_once(std::vector<T>& list, const T& value) {
    auto found = std::ranges::find(list, value);
    if (found != list.end())
        return static_cast<std::size_t>(found - list.begin());
    list.push_back(value);
    return list.size() - 1;
}

bool is_courier(const Symbol& font) { return *font.name() == courier; }

// Puts the role's look on the run itself, besides the \s number that paragraph() writes. Sizes and
// the code font only fill gaps, so a run's own choice wins, while bold and italic are forced.
// Levels outside 1 to 3 are held to that range: level 5 takes 14 points, the same as \fs28 in the
// stylesheet.
RunStyle with_role_look(RunStyle style, Role role) {
    static constexpr float heading_sizes[] = {24, 18, 14};
    switch (role.kind) {
    case Role::Kind::Title:
        style.bold = true;
        if (!style.size)
            style.size = 28.0f;
        break;
    case Role::Kind::Heading:
        style.bold = true;
        if (!style.size)
            style.size = heading_sizes[std::clamp<int>(role.level, 1, 3) - 1];
        break;
    case Role::Kind::Quote:
        style.italic = true;
        break;
    case Role::Kind::Code:
        if (!style.font)
            style.font = Symbol(courier);
        break;
    case Role::Kind::Normal:
        break;
    }
    return style;
}

// The whole text has to be a number: from_chars() stops quietly at the first other character, so
// the end is compared. It also rejects a leading plus, which is why that is removed. Empty text
// and overflow give nothing.
std::optional<std::int64_t> decimal(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Brings a measure into the 32-bit range that Parser takes for parameters. NaN has to be caught
// first, because it would pass through the clamp and its conversion to an integer is undefined.
// Infinities end at the bounds.
std::int64_t rtf_number(double value) {
    if (std::isnan(value))
        return 0;
    double rounded = std::round(value);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(std::clamp(rounded, lowest, highest));
}

// Takes either a number that is already packed or a date that begins like 2024-03-05T14:30. The
// fields are read by position, so the separators are not looked at and whatever follows the
// minutes is ignored. A field that is no number makes the whole date fail.
std::optional<std::int64_t> dttm_of(std::string_view date) {
    std::string_view trimmed = core::text::utf8::trim_white_space(date);
    if (auto value = decimal(trimmed))
        return value;
    if (trimmed.size() < 16)
        return std::nullopt;
    std::int64_t parts[5];
    constexpr std::pair<std::size_t, std::size_t> fields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}};
    for (std::size_t i = 0; i < 5; ++i) {
        auto value = decimal(trimmed.substr(fields[i].first, fields[i].second));
        if (!value)
            return std::nullopt;
        parts[i] = *value;
    }
    auto [year, month, day, hour, minute] = parts;
    // Minute, hour, day, month and year sit in adjoining bit fields, and the masks keep an
    // oversized value out of its neighbour. 2024-03-05T14:30 gives 30 + 14 * 64 + 5 * 2048 + 3 *
    // 65536 + 124 * 1048576 = 130231198. Years can be told apart from 1900 to 2411.
    return (minute & 63) + (hour & 31) * 64 + (day & 31) * 2048 + (month & 15) * 65536 + ((year - 1900) & 511) * 1048576;
}

// Takes the first character of each word as it stands, without changing its case: "layout team"
// gives "lt". White space at the start or doubled adds nothing.
std::string initials(std::string_view text) {
    std::string out;
    bool at_word_start = true;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        char32_t c = core::text::utf8::next(text, i);
        if (core::text::utf8::is_white_space(c)) {
            at_word_start = true;
        } else if (at_word_start) {
            out.append(text.substr(start, i - start));
            at_word_start = false;
        }
    }
    return out;
}

// Bands, notes and endnotes are walked as well as the blocks, since their runs refer to the same
// tables. The gathering has to be complete before header() writes those tables out.
Writer::Writer(const Document& document) : m_document(document), m_bookmark_ranges(document, RangeReach::Unnested),
      m_comment_ranges(document, RangeReach::Cells, DocFormat::Rtf) {
    for (const Block& block : document.blocks)
        for (const Paragraph* p : Document::block_paragraphs(block))
            collect(*p);
    for (const auto* band : document.band_paragraphs())
        for (const Paragraph& p : *band)
            collect(p);
    for (const Note& note : document.notes)
        for (const Paragraph& p : note.paragraphs)
            collect(p);
    for (const Endnote& endnote : document.endnotes)
        for (const Paragraph& p : endnote.paragraphs)
            collect(p);
}

// Courier New is left out because header() gives it the fixed slot 2. markup_font() is asked too,
// as run() may write a run's native text in a font that its style does not name.
void Writer::collect(const Paragraph& paragraph) {
    m_bullets |= paragraph.format.list && paragraph.format.list->kind == ListKind::Bullet;
    for (const auto* mark : {&paragraph.mark_revision, &paragraph.mark_deletion})
        if (*mark && (*mark)->author)
            add_once(m_authors, *(*mark)->author);
    for (const Run& run : paragraph.runs) {
        if (run.style.color)
            add_once(m_colors, *run.style.color);
        if (run.style.highlight)
            add_once(m_colors, *run.style.highlight);
        if (run.style.font && !is_courier(*run.style.font))
            add_once(m_fonts, *run.style.font);
        if (auto font = markup_font(run, DocFormat::Rtf); font && !is_courier(*font))
            add_once(m_fonts, *font);
        if (run.revision && run.revision->author)
            add_once(m_authors, *run.revision->author);
        m_code |= run.style.code;
    }
}

std::string Writer::write() {
    header();
    // There is one section more than there are starts: starts[k] is the block at which sections[k
    // + 1] begins. \sect closes the section before, so it goes ahead of the new section's own
    // words.
    auto sections = m_document.sections();
    auto starts = m_document.section_starts();
    page(*sections.front());
    section(*sections.front(), false);
    for (std::size_t i = 0, next = 0; i < m_document.blocks.size(); ++i) {
        // An earlier section that holds no block still ends with a break.
        bool started = false;
        // Several sections may start at the same block, so they are taken in a loop, which relies
        // on the starts being in ascending order.
        for (; next < starts.size() && starts[next] == i; ++next) {
            m_out += "\\sect";
            section(*sections[next + 1], true);
            started = true;
        }
        // The section's own break starts the page its page break would.
        if (started && std::holds_alternative<PageBreak>(m_document.blocks[i]))
            continue;
        block(m_document.blocks[i]);
    }
    // Sections that start past the last block are not reached by the loop above, yet their bands
    // and page size have to be written too.
    for (std::size_t next = 0; next < starts.size(); ++next) {
        if (starts[next] == m_document.blocks.size()) {
            m_out += "\\sect";
            section(*sections[next + 1], true);
        }
    }
    // run() writes an endnote only where a run refers to it, so the others follow here as ordinary
    // blocks.
    for (auto& p : m_document.unreferenced_endnote_paragraphs())
        block(Block(std::move(p)));
    m_out += '}';
    // Only now is it known which lists the items needed. The insertion shifts what lies behind the
    // offset, so it has to wait until the rest is in place.
    m_out.insert(m_table_at, list_table());
    return std::move(m_out);
}

namespace {

// \leveltext and \levelnumbers of a level: the label's characters with each
// level's number as its level's index, or "%N." for the level's own.
std::string level_text(const std::string& label, int level) {
    if (label.empty())
        return fmt::format("{{\\leveltext\\'02\\'{:02x}.;}}{{\\levelnumbers\\'01;}}", level);
    // A level index counts as one character, and positions count from 1. For the label %1.%2 the
    // body is \'00.\'01, the positions are \'01\'03 and the length is 3. The length is written as
    // a single byte, hence the limit of 255.
    std::string body, numbers;
    std::size_t length = 0;
    for (std::size_t at = 0; at < label.size() && length < 255;) {
        if (label[at] == '%' && at + 1 < label.size() && label[at + 1] >= '1' && label[at + 1] <= '9') {
            body += fmt::format("\\'{:02x}", label[at + 1] - '1');
            numbers += fmt::format("\\'{:02x}", length + 1);
            at += 2;
        } else {
            auto c = static_cast<unsigned char>(label[at]);
            // Steps by whole UTF-8 characters, sized by the lead byte, so that append_text() gets
            // complete ones and the length counts characters, not bytes.
            std::size_t size = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            append_text(body, std::string_view(label).substr(at, size));
            at += size;
        }
        ++length;
    }
    return fmt::format("{{\\leveltext\\'{:02x}{};}}{{\\levelnumbers{};}}", length, body, numbers);
}

} // namespace

// List items also name lists of the list table, which LibreOffice reads
// before the paragraph numbering: it takes a bullet's below the first level
// for a numbered list, and numbers' styles and starts only from the table.
std::string Writer::list_table() const {
    // A document without list items gets neither of the two tables.
    if (!m_bullets && m_lists.empty())
        return {};
    std::string out = "{\\*\\listtable";
    auto level_words = [](int format, std::uint64_t start, int level, std::string_view text) {
        return fmt::format("{{\\listlevel\\levelnfc{0}\\levelnfcn{0}\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat{1}"
                           "{2}\\fi-360\\li{3}\\lin{3}}}",
                           format, start, text, 720 * (level + 1));
    };
    if (m_bullets) {
        out += "{\\list\\listtemplateid1\\listhybrid";
        for (int level = 0; level < 9; ++level)
            out += level_words(23, 1, level, "{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\f1");
        out += "{\\listname ;}\\listid1}";
    }
    for (std::size_t i = 0; i < m_lists.size(); ++i) {
        // Numbered lists start at id 2 because 1 is the bullet list. table_list() returns the same
        // i + 2, and the override table below maps each \ls number to the list with the same id,
        // so the three places must change together.
        out += fmt::format("{{\\list\\listtemplateid{}", i + 2);
        // A list is written with nine levels. Those that no item claimed are filled in as decimal,
        // starting at 1, with the label for the level's own number.
        for (int level = 0; level < 9; ++level) {
            const auto& given = m_lists[i].levels[static_cast<std::size_t>(level)];
            out += level_words(given ? given->format : 0, given ? given->start : 1, level,
                               level_text(given ? given->label : std::string(), level));
        }
        out += fmt::format("{{\\listname ;}}\\listid{}}}", i + 2);
    }
    out += "}\n{\\*\\listoverridetable";
    if (m_bullets)
        out += "{\\listoverride\\listid1\\listoverridecount0\\ls1}";
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        out += fmt::format("{{\\listoverride\\listid{0}\\listoverridecount0\\ls{0}}}", i + 2);
    return out + "}\n";
}

// Finds the \ls number for a numbered item; 0 means that it gets none. An item stays in the
// current list only if its level has the same format and label there and its number is the one due
// next. Items 1, 2 and 3 share list 2; another 1 after them fails, as 4 is due, and opens list 3.
std::size_t Writer::table_list(std::size_t level, int format, std::uint64_t number, const std::string& label) {
    // Past this many lists, items carry their paragraph numbering only.
    constexpr std::size_t max_lists = 1000;
    level = std::min<std::size_t>(level, 8);
    // Claims an unused level as a side effect. A failed test changes nothing, so the current list
    // can be left as it is when a new one is opened.
    auto shows = [&](TableList& list) {
        auto& given = list.levels[level];
        if (!given) {
            given = TableList::Level{format, number, label};
            return true;
        }
        auto next = list.shown[level] ? *list.shown[level] + 1 : given->start;
        return given->format == format && given->label == label && next == number;
    };
    if (!m_current_list || !shows(m_lists[*m_current_list])) {
        if (m_lists.size() >= max_lists)
            return 0;
        m_lists.emplace_back();
        m_current_list = m_lists.size() - 1;
        // A new list has no level in use, so this call cannot fail and serves to record the item's
        // level.
        shows(m_lists.back());
    }
    auto& list = m_lists[*m_current_list];
    list.shown[level] = number;
    // An item restarts the levels below it: after 1, a, b, 2 the next item on the lower level has
    // to show that level's start again to stay in the list.
    for (std::size_t deeper = level + 1; deeper < list.shown.size(); ++deeper)
        list.shown[deeper].reset();
    return *m_current_list + 2;
}

void Writer::header() {
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    m_out += "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}{\\f2\\fmodern\\fcharset0 Courier New;}";
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        m_out += fmt::format("{{\\f{}\\fnil\\fcharset0 ", i + 3);
        text(*m_fonts[i].name());
        m_out += ";}";
    }
    m_out += "}\n{\\colortbl;";
    for (const Rgb& c : m_colors)
        m_out += fmt::format("\\red{}\\green{}\\blue{};", c.red, c.green, c.blue);
    m_out += "}\n";
    // These numbers have to agree with the \s1 to \s6 that paragraph() picks for the roles and
    // with the \cs10 of style_words().
    m_out += "{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b\\fs48 heading 1;}{\\s2\\outlinelevel1\\b\\fs36 heading 2;}"
             "{\\s3\\outlinelevel2\\b\\fs28 heading 3;}{\\s4\\b\\fs56 Title;}{\\s5\\i Quote;}{\\s6\\f2 Code;}";
    if (m_code)
        m_out += "{\\*\\cs10\\additive\\f2 Verbatim Char;}";
    m_out += "}\n";
    // The list tables go in here, behind the stylesheet and ahead of the revision table and the
    // text.
    m_table_at = m_out.size();
    if (!m_authors.empty()) {
        m_out += "{\\*\\revtbl{Unknown;}";
        for (const Symbol& author : m_authors) {
            m_out += '{';
            text(*author.name());
            m_out += ";}";
        }
        m_out += "}\n";
    }
}

namespace {

// A point is 20 twips, so 72 points give 1440.
std::int64_t twips_of(float points) { return rtf_number(static_cast<double>(points) * 20.0); }

} // namespace

// Gives the first section's page as the document's own. That is why write() calls section() for it
// without own_page: the size and margins are not repeated there.
void Writer::page(const Section& first) {
    const PageSetup& p = first.page;
    m_out += fmt::format("\\paperw{}\\paperh{}\\margl{}\\margr{}\\margt{}\\margb{}", twips_of(p.width), twips_of(p.height),
                         twips_of(p.margin_left), twips_of(p.margin_right), twips_of(p.margin_top), twips_of(p.margin_bottom));
    if (p.width > p.height)
        m_out += "\\landscape";
    // Left and right pages' bands are the document's choice, not a section's.
    if (std::ranges::any_of(m_document.sections(), [](const Section* s) { return s->even.has_value(); }))
        m_out += "\\facingp";
}

// \sectd resets the section's properties, so it has to stand ahead of the words that set them.
// What differs from the defaults is therefore given again for each section, even if it equals the
// section before.
void Writer::section(const Section& section, bool own_page) {
    const PageSetup& p = section.page;
    m_out += "\n\\sectd";
    if (own_page) {
        m_out += fmt::format("\\pgwsxn{}\\pghsxn{}\\marglsxn{}\\margrsxn{}\\margtsxn{}\\margbsxn{}", twips_of(p.width),
                             twips_of(p.height), twips_of(p.margin_left), twips_of(p.margin_right), twips_of(p.margin_top),
                             twips_of(p.margin_bottom));
        if (p.width > p.height)
            m_out += "\\lndscpsxn";
    }
    m_out += fmt::format("\\headery{}\\footery{}", twips_of(p.header_distance), twips_of(p.footer_distance));
    if (section.first)
        m_out += "\\titlepg";
    m_out += '\n';
    if (section.even) {
        // A left page without a band of its own shows an empty one.
        const bool header = !section.bands.header.empty() || !section.even->header.empty();
        const bool footer = !section.bands.footer.empty() || !section.even->footer.empty();
        band("headerl", section.even->header, header);
        band("headerr", section.bands.header, header);
        band("footerl", section.even->footer, footer);
        band("footerr", section.bands.footer, footer);
    } else {
        band("header", section.bands.header);
        band("footer", section.bands.footer);
    }
    if (section.first) {
        band("headerf", section.first->header);
        band("footerf", section.first->footer);
    }
}

// A section that gives no band shows the one in effect before it. m_inherited_bands holds the
// words with a band in effect, so that one can be ended by an empty band. If section 1 has a
// header and sections 2 and 3 have none, section 2 writes an empty one and drops the key, and
// section 3 writes nothing.
void Writer::band(std::string_view word, const std::vector<Paragraph>& paragraphs, bool even_empty) {
    // The right-hand band shares the key of the ordinary one, so inheritance is still noticed when
    // one section has separate left pages and the next does not.
    const std::string key = word == "headerr" ? "header" : word == "footerr" ? "footer" : std::string(word);
    const auto inherited = std::ranges::find(m_inherited_bands, key);
    const bool inherits = inherited != m_inherited_bands.end();
    if (paragraphs.empty() && inherits)
        m_inherited_bands.erase(inherited);
    else if (!paragraphs.empty() && !inherits)
        m_inherited_bands.push_back(key);
    if (paragraphs.empty() && (even_empty || inherits)) {
        m_out += fmt::format("{{\\{}\\pard\\plain\\par}}\n", word);
        return;
    }
    if (paragraphs.empty())
        return;
    m_out += fmt::format("{{\\{}\\plain ", word);
    for (const Paragraph& p : paragraphs) {
        if (const Table* inner = nested_table(p))
            table(*inner);
        else
            paragraph(p, false, "\\par");
    }
    m_out += "}\n";
}

void Writer::block(const Block& b) {
    if (const auto* p = std::get_if<Paragraph>(&b)) {
        paragraph(*p, false, "\\par");
    } else if (const auto* t = std::get_if<Table>(&b)) {
        table(*t);
    } else if (std::holds_alternative<PageBreak>(b)) {
        m_out += "\\page\n";
    } else if (std::holds_alternative<Rule>(b)) {
        m_out += "{\\pard\\brdrb\\brdrs\\brdrw10\\brsp20 \\par}\n";
    } else if (const auto* native = std::get_if<Native>(&b)) {
        // Markup that is RTF already goes out unchanged, without escaping, so its braces have to
        // balance by themselves.
        if (native->format == DocFormat::Rtf) {
            m_out += native->xml;
            m_out += '\n';
            return;
        }
        // Markup of another format is shown by its text, one paragraph a line, with the CR of a
        // CRLF removed. Two lines give two paragraphs, and empty text still gives one.
        std::string_view rest = native->text;
        while (true) {
            auto end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            m_out += "\\pard ";
            text(line);
            m_out += "\\par\n";
            if (end == std::string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
}

// A nested table's rows end as RTF 1.8 has them: its cells with \nestcell,
// then the row's definition in \nesttableprops, which readers without
// nested tables skip for the \nonesttables paragraph after it. Paragraphs of
// a cell that holds one name their depth (\itap).
void Writer::table(const Table& t, float available) {
    // Counts the tables being written around this point. The recursion for nested tables depends
    // on the matching decrement at the end, so the function must not return early.
    ++m_depth;
    const bool nested = m_depth > 1;
    const std::string_view cell_end = nested ? "\\nestcell" : "\\cell";
    std::size_t columns = 1;
    for (const Row& row : t.rows)
        columns = std::max(columns, row.columns());
    // Given widths count only if there is exactly one for each column of the widest row; otherwise
    // they are worked out from the space available.
    std::vector<float> widths = t.widths.size() == columns ? t.widths : t.column_widths(available);
    for (const Row& row : t.rows) {
        std::string definition = "\\trowd\\trgaph108";
        if (row.header)
            definition += "\\trhdr";
        std::vector<float> cell_widths;
        std::size_t column = 0;
        double left = 0;
        for (const Cell& cell : row.cells) {
            // \cellx names the right edge of a cell, measured from the start of the row, not its
            // width. With columns of 100 and 50 points the cells end at 2000 and 3000. A span that
            // reaches past the last column is cut off there.
            column = std::min(column + cell.effective_span(), columns);
            double right = 0;
            for (std::size_t c = 0; c < column && c < widths.size(); ++c)
                right += widths[c];
            definition += fmt::format("\\cellx{}", rtf_number(right * 20.0));
            // Kept in points for a table inside this cell, which gets it as its available width.
            cell_widths.push_back(static_cast<float>(std::max(right - left, 0.0)));
            left = right;
        }
        if (!nested)
            m_out += definition + '\n';
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            // The result is held in a variable of its own because paragraphs may refer into it for
            // the rest of the cell.
            const auto apart = tables_apart(row.cells[c].paragraphs);
            const auto& paragraphs = apart ? *apart : row.cells[c].paragraphs;
            const bool holds_table = std::ranges::any_of(paragraphs, [](const Paragraph& p) { return nested_table(p); });
            const std::string itap = nested || holds_table ? fmt::format("\\itap{}", m_depth) : std::string();
            if (paragraphs.empty()) {
                m_out += fmt::format("\\pard\\intbl{} {}\n", itap, cell_end);
                continue;
            }
            for (std::size_t i = 0; i < paragraphs.size(); ++i) {
                const bool last = i + 1 == paragraphs.size();
                if (const Table* inner = nested_table(paragraphs[i])) {
                    table(*inner, cell_widths[c]);
                    // The cell goes on, or ends, in a paragraph of its own.
                    if (last)
                        m_out += fmt::format("\\pard\\intbl{} {}\n", itap, cell_end);
                    continue;
                }
                // Handed to paragraph() through a member and cleared straight after, so the depth
                // applies to this paragraph alone.
                m_itap = itap;
                paragraph(paragraphs[i], true, last ? cell_end : std::string_view("\\par"));
                m_itap.clear();
            }
        }
        if (nested)
            m_out += fmt::format("{{\\*\\nesttableprops{}\\nestrow}}{{\\nonesttables\\par}}\n", definition);
        else
            m_out += "\\row\n";
    }
    --m_depth;
}

// Writes the item's marker in the older \pntext and \pn form, and leaves in m_item_list the \ls
// number that paragraph() adds afterwards. Each call advances the counters, so an item must pass
// through here exactly once.
void Writer::list_marker(const ListItem& item) {
    // The numbers the model shows: bullets between numbered items count for nothing.
    auto n = static_cast<std::int64_t>(m_counters.next(item).value_or(0));
    static constexpr std::pair<NumberStyle, std::string_view> words[] = {
        {NumberStyle::Decimal, "pndec"},     {NumberStyle::LowerLetter, "pnlcltr"}, {NumberStyle::UpperLetter, "pnucltr"},
        {NumberStyle::LowerRoman, "pnlcrm"}, {NumberStyle::UpperRoman, "pnucrm"}, {NumberStyle::FullWidthDecimal, "pndec"},
    };
    auto style = item.number_style.value_or(NumberStyle::Decimal);
    auto word = std::ranges::find(words, style, &std::pair<NumberStyle, std::string_view>::first);
    static constexpr std::pair<NumberStyle, int> formats[] = {
        {NumberStyle::UpperRoman, 1}, {NumberStyle::LowerRoman, 2}, {NumberStyle::UpperLetter, 3}, {NumberStyle::LowerLetter, 4},
        {NumberStyle::FullWidthDecimal, 14},
    };
    auto format = std::ranges::find(formats, style, &std::pair<NumberStyle, int>::first);
    const std::string label = item.kind == ListKind::Numbered ? item.label.value_or("") : std::string();
    // Bullets use list 1, which list_table() sets aside for them. A number style that has no entry
    // in formats is given as 0, which is decimal.
    m_item_list = item.kind == ListKind::Bullet
                    ? 1
                    : table_list(item.level, format == std::end(formats) ? 0 : format->second, static_cast<std::uint64_t>(n), label);
    if (item.kind == ListKind::Bullet) {
        m_out += "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent360{\\pntxtb\\'b7}}";
        return;
    }
    const std::string own = number_text(word == std::end(words) ? NumberStyle::Decimal : style, static_cast<std::uint64_t>(n));
    std::string shown = own + ".";
    if (!label.empty()) {
        // The label as the list table gives it: upper levels' numbers as counted so far.
        shown.clear();
        // Each %N is replaced by a number: the item's own for its own level, the running count in
        // plain digits for another. With the label %1.%2 on the second level, 3 counted above and
        // b as the item's own number, the text is 3.b. Other characters are copied.
        for (std::size_t at = 0; at < label.size(); ++at) {
            if (label[at] == '%' && at + 1 < label.size() && label[at + 1] >= '1' && label[at + 1] <= '9') {
                std::size_t q = static_cast<std::size_t>(label[at + 1] - '1');
                if (q == std::min<std::size_t>(item.level, 8))
                    shown += item.number_style == NumberStyle::None ? std::string() : own;
                else if (q < m_counters.counts.size())
                    shown += std::to_string(m_counters.counts[q]);
                ++at;
            } else {
                shown += label[at];
            }
        }
    }
    m_out += "{\\pntext\\f0 ";
    text(shown);
    m_out += fmt::format("\\tab}}{{\\*\\pn\\pnlvlbody\\pnf0\\pnindent360\\pnstart{}\\{}{{\\pntxta .}}}}", n,
                         word == std::end(words) ? "pndec" : word->second);
}

// Opens with \pard, so that no property carries over from the paragraph before. Properties come
// first, then a space that ends the last control word, then the runs and the terminator. The
// caller chooses that: \par, the end of a cell, or nothing where the enclosing group ends the
// paragraph.
void Writer::paragraph(const Paragraph& p, bool in_table, std::string_view terminator) {
    const ParagraphFormat& f = p.format;
    auto tw = [](float points) { return rtf_number(static_cast<double>(points) * 20.0); };
    m_out += "\\pard";
    if (in_table)
        m_out += "\\intbl" + m_itap;
    switch (f.role.kind) {
    case Role::Kind::Title:
        m_out += "\\s4";
        break;
    case Role::Kind::Heading: {
        int level = std::clamp<int>(f.role.level, 1, 3);
        m_out += fmt::format("\\s{}\\outlinelevel{}", level, level - 1);
        break;
    }
    case Role::Kind::Quote:
        m_out += "\\s5";
        break;
    case Role::Kind::Code:
        m_out += "\\s6";
        break;
    case Role::Kind::Normal:
        break;
    }
    if (f.align == Align::Center)
        m_out += "\\qc";
    else if (f.align == Align::Right)
        m_out += "\\qr";
    else if (f.align == Align::Justify)
        m_out += "\\qj";
    if (!f.list) {
        // The counters are told of paragraphs outside lists too, by way of an empty item.
        m_counters.next(std::nullopt);
        // The test is on the rounded twips, so an indent too small to show is left out and not
        // written as 0.
        for (auto [word, value] : {std::pair{"li", f.indent_left}, {"ri", f.indent_right}, {"fi", f.first_line_indent}})
            if (tw(value) != 0)
                m_out += fmt::format("\\{}{}", word, tw(value));
    } else {
        list_marker(*f.list);
        std::int64_t level = f.list->level;
        // The marker hangs 360 twips to the left of the text, whose indent grows by 720 a level,
        // as in the list table. An item on level 1 without indents of its own gets \fi-360\li1440.
        m_out += fmt::format("\\fi{}\\li{}\\ilvl{}", rtf_number(static_cast<double>(tw(f.first_line_indent)) - 360),
                             rtf_number(static_cast<double>(tw(f.indent_left)) + 720.0 * static_cast<double>(level + 1)),
                             level);
        if (m_item_list)
            m_out += fmt::format("\\ls{}", m_item_list);
        if (tw(f.indent_right) != 0)
            m_out += fmt::format("\\ri{}", tw(f.indent_right));
    }
    if (f.space_before)
        m_out += fmt::format("\\sb{}", tw(*f.space_before));
    if (f.space_after)
        m_out += fmt::format("\\sa{}", tw(*f.space_after));
    // With \slmult1 a single line is 240, so a spacing of 1.5 is written as \sl360.
    if (f.line_spacing)
        m_out += fmt::format("\\sl{}\\slmult1", rtf_number(static_cast<double>(*f.line_spacing) * 240.0));
    m_out += ' ';
    bool foreign = !p.native || p.native->format != DocFormat::Rtf;
    if (foreign) {
        // Before the text bookmarks come ahead of comment ranges, and after it behind them, so the
        // two calls mirror each other around the runs.
        bookmarks(p.native, MarkSide::BeforeText);
        range_marks("atrfstart", m_comment_ranges.starts(p.native, MarkSide::BeforeText));
    }
    runs(p);
    if (foreign) {
        range_marks("atrfstart", m_comment_ranges.starts(p.native, MarkSide::AfterText));
        bookmarks(p.native, MarkSide::AfterText);
    }
    // The paragraph mark takes the character formatting in effect at \par:
    // an inserted or deleted end is a \par marked so, one inserted and then
    // deleted a \par marked both ways.
    if (p.mark_revision && terminator == "\\par")
        m_out += "{" + style_words(RunStyle{}, p.mark_revision) + (p.mark_deletion ? revision_words(*p.mark_deletion) : "")
               + " \\par}";
    else
        m_out += terminator;
    m_out += '\n';
}

// Takes the runs in stretches that share a link, so a link over several runs becomes one field.
// Comment ranges come from several sources: those that cross paragraphs, held by m_comment_ranges,
// text tied to a comment by its run, and stretches that open or close at a comment's mark. In each
// case the annotation follows the end of its range.
void Writer::runs(const Paragraph& p) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges_to_close;  // the run ending each, the comment
    // A comment read from DOCX on a stretch of text: its range opens where
    // the stretch starts and closes at its reference, the annotation after it.
    std::vector<std::pair<std::size_t, std::size_t>> docx_ranges;  // the run starting each, the reference
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
        if (auto start = range_start(p, i, m_document.comments))
            docx_ranges.emplace_back(*start, i);
    }
    auto range_mark = [&](std::string_view word, std::size_t comment) { range_marks(word, {comment}); };
    // A range whose start is its own reference opens ahead of the first run. The loop over the
    // runs leaves out its opening for that reason and only closes it at the reference.
    for (const auto& [start, reference] : docx_ranges) {
        if (start == reference)
            range_mark("atrfstart", *p.runs[reference].comment);
    }
    for (std::size_t i = 0; i < p.runs.size();) {
        const std::optional<Symbol>& link = p.runs[i].style.link;
        std::size_t end = i;
        while (end < p.runs.size() && p.runs[end].style.link == link)
            ++end;
        if (link) {
            m_out += "{\\field{\\*\\fldinst{HYPERLINK \"";
            text(*link->name());
            m_out += "\"}}{\\fldrslt{";
        }
        for (; i < end; ++i) {
            // A range from an earlier paragraph ends here, its annotation after it, or one to a later one starts.
            auto span_ends = m_comment_ranges.ends(p.runs[i]);
            auto span_starts = m_comment_ranges.starts(p.runs[i]);
            for (auto comment : span_ends) {
                range_mark("atrfend", comment);
                annotation(m_document.comments[comment]);
            }
            range_marks("atrfstart", span_starts);
            // A run that served to place these marks is used up by them, so it is not written as
            // text as well.
            if (m_comment_ranges.moved(p.runs[i]) || !span_ends.empty() || !span_starts.empty())
                continue;
            // Text tied to a comment is that comment's range, its annotation after it.
            auto range = ranged_comment(p.runs[i]);
            // Neighbouring runs tied to the same comment form one range. It opens where the run
            // before is not tied to that comment, and closes, with the annotation, where the run
            // after is not.
            if (range && (i == 0 || ranged_comment(p.runs[i - 1]) != range)) {
                m_out += "{\\*\\atrfstart ";
                text(m_document.comments[*range].id);
                m_out += '}';
            }
            // A comment with its range here gets its annotation after the range, not at its mark.
            const Run& r = p.runs[i];
            for (const auto& [start, reference] : docx_ranges) {
                if (start == i && start != reference)
                    range_mark("atrfstart", *p.runs[reference].comment);
                else if (reference == i)
                    range_mark("atrfend", *r.comment);
            }
            // The mark at this run opens a range that ends at a later run or at this one. The mark
            // itself is not written: its annotation comes when the range is closed, and giving it
            // here too would show the comment twice.
            if (auto last = range_end(p.runs, i, m_document.comments)) {
                m_out += "{\\*\\atrfstart ";
                text(m_document.comments[*r.comment].id);
                m_out += '}';
                ranges_to_close.emplace_back(*last, *r.comment);
            } else if (!(r.comment && r.text == atom_text && holds_range(p.runs, *r.comment))) {
                run(r, p.format.role);
            }
            // Checked after the run has been written, so that the last run of a range still lies
            // inside it.
            for (const auto& [end_at, ranged] : ranges_to_close) {
                if (end_at != i)
                    continue;
                m_out += "{\\*\\atrfend ";
                text(m_document.comments[ranged].id);
                m_out += '}';
                annotation(m_document.comments[ranged]);
            }
            if (range && (i + 1 == p.runs.size() || ranged_comment(p.runs[i + 1]) != range)) {
                m_out += "{\\*\\atrfend ";
                text(m_document.comments[*range].id);
                m_out += '}';
                annotation(m_document.comments[*range]);
            }
        }
        if (link)
            m_out += "}}}";
    }
}

// The cases are tried in order and the first that fits returns, so pictures, endnotes, comments
// read from elsewhere and native runs do not reach the style group at the end. A new kind of run
// has to be placed with that in mind.
void Writer::run(const Run& r, Role role) {
    if (r.image && (*r.image >= m_document.images.size() || !m_document.images[*r.image].linked_only())) {
        // An image number past the document's list writes nothing.
        if (*r.image < m_document.images.size())
            picture(m_document.images[*r.image]);
        return;
    }
    // A picture the source only links to is named by its alternative text, else its address.
    if (r.image) {
        const Image& image = m_document.images[*r.image];
        text(r.native && !r.native->text.empty() ? std::string_view(r.native->text) : std::string_view(image.link));
        return;
    }
    if (auto index = r.endnote(); index && *index < m_document.endnotes.size()) {
        endnote(m_document.endnotes[*index]);
        return;
    }
    // A comment read from another format keeps its markup there; here it is an annotation.
    if (r.comment && r.text == atom_text && r.native && r.native->format != DocFormat::Rtf) {
        annotation_if(*r.comment);
        return;
    }
    // Another format's markup of a page field is that format's: here the field is live.
    if (r.native && !(r.field && r.native->format != DocFormat::Rtf)) {
        if (r.native->format == DocFormat::Rtf) {
            m_out += r.native->xml;
        } else if (!bookmark_marks(r.native, MarkSide::Inline).empty()) {
            bookmarks(r.native, MarkSide::Inline);
        } else if (auto font = markup_font(r, DocFormat::Rtf)) {
            // The font that the markup names takes the place of the style's, and the text is
            // written within it. collect() asks markup_font() the same question, so the font has
            // its entry in the table.
            RunStyle style = r.style;
            style.font = font;
            m_out += "{" + style_words(with_role_look(style, role), r.revision) + " ";
            text(r.native->text);
            m_out += '}';
        } else {
            text(r.native->text);
        }
        return;
    }
    // The group keeps the formatting from reaching the next run, and the space ends the last
    // control word so that text does not run into it. Without style words neither is needed, and
    // the closing brace hangs on the same test.
    std::string words = style_words(with_role_look(r.style, role), r.revision);
    if (!words.empty())
        m_out += "{" + words + " ";
    if (r.field)
        m_out += *r.field == Field::Page ? "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}"
                                         : "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}";
    else if (r.note)
        footnote(*r.note);
    else if (r.comment && r.text == atom_text)
        annotation_if(*r.comment);
    else
        text(r.text);
    if (!words.empty())
        m_out += '}';
}

std::string Writer::style_words(const RunStyle& s, const Box<Revision>& revision) const {
    std::string w;
    if (s.bold)
        w += "\\b";
    if (s.italic)
        w += "\\i";
    if (s.underline)
        w += "\\ul";
    if (s.strike)
        w += "\\strike";
    // \cs10 only names the style, so its face is given as well, unless the run has a font of its
    // own. Parser::run_style() takes Courier New off again for this style, so the face does not
    // come back as the run's choice.
    if (s.code && !s.font)
        w += "\\cs10\\f2";
    else if (s.code)
        w += "\\cs10";
    if (s.vertical == superscript)
        w += "\\super";
    else if (s.vertical == subscript)
        w += "\\sub";
    if (s.size)
        w += fmt::format("\\fs{}", rtf_number(static_cast<double>(*s.size) * 2.0));
    if (s.font) {
        // A font that is not in the table is left out, as there is no number for it.
        if (is_courier(*s.font))
            w += "\\f2";
        else if (auto found = std::ranges::find(m_fonts, *s.font); found != m_fonts.end())
            w += fmt::format("\\f{}", found - m_fonts.begin() + 3);
    }
    // Relies on collect() having seen the color: one that is not in the list would get a number
    // past the end of the table. The 1 is for the empty first entry.
    auto color_index = [&](const Rgb& c) { return std::ranges::find(m_colors, c) - m_colors.begin() + 1; };
    if (s.color)
        w += fmt::format("\\cf{}", color_index(*s.color));
    if (s.highlight)
        w += fmt::format("\\cb{0}\\highlight{0}", color_index(*s.highlight));
    if (revision)
        w += revision_words(*revision);
    return w;
}

// The entry Unknown is author 0, so the first gathered author is 1. A date that dttm_of() cannot
// read is left out, and the revision is still marked.
std::string Writer::revision_words(const Revision& revision) const {
    bool deletion = revision.kind == RevisionKind::Deletion;
    std::string w = deletion ? "\\deleted" : "\\revised";
    if (revision.author) {
        auto index = std::ranges::find(m_authors, *revision.author) - m_authors.begin() + 1;
        w += fmt::format("\\{}{}", deletion ? "revauthdel" : "revauth", index);
    }
    if (auto dttm = revision.date ? dttm_of(*revision.date->name()) : std::nullopt)
        w += fmt::format("\\{}{}", deletion ? "revdttmdel" : "revdttm", *dttm);
    return w;
}

// Also used by Parser::body_text(), so hidden text is escaped there in the same way. The space
// after \tab and \line belongs to the word and keeps following letters from being read as part of
// it. Other control characters below 0x20, and DEL, are dropped.
void append_text(std::string& out, std::string_view t) {
    for (std::size_t i = 0; i < t.size();) {
        char32_t c = core::text::utf8::next(t, i);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\n' || c == U'\u2028') {
            out += "\\line ";
        } else if (c < 0x20 || c == 0x7F) {
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            auto unit = [&](std::uint32_t u) { out += fmt::format("\\u{}?", static_cast<std::int16_t>(u)); };
            if (c < 0x10000) {
                unit(c);
            } else {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        }
    }
}

void Writer::text(std::string_view t) { append_text(m_out, t); }

// The story counts its own lists, so the counters and the current list are set aside and put back
// afterwards; otherwise a list in a footnote would disturb the numbering around its reference. The
// last paragraph gets no \par, since the caller's group ends it.
void Writer::inline_story(const std::vector<Paragraph>& paragraphs) {
    auto saved = std::exchange(m_counters, {});
    auto saved_list = std::exchange(m_current_list, std::nullopt);
    if (paragraphs.empty())
        m_out += "\\pard ";
    for (std::size_t i = 0; i < paragraphs.size(); ++i)
        paragraph(paragraphs[i], false, i + 1 < paragraphs.size() ? "\\par" : "");
    m_counters = std::move(saved);
    m_current_list = saved_list;
}

// The size is in points: \picw and \pich count 0.75 points to a pixel, the goals are in twips. A
// width of 72 gives \picw96 and \picwgoal1440. A picture that picture_data() cannot supply is left
// out.
void Writer::picture(const Image& image) {
    auto data = picture_data(image);
    if (!data)
        return;
    m_out += fmt::format("{{\\pict\\{}\\picw{}\\pich{}\\picwgoal{}\\pichgoal{}\n", data->format,
                         rtf_number(image.width / 0.75), rtf_number(image.height / 0.75),
                         rtf_number(static_cast<double>(image.width) * 20.0),
                         rtf_number(static_cast<double>(image.height) * 20.0));
    static constexpr char digits[] = "0123456789abcdef";
    std::span<const std::byte> bytes = data->bytes.span();
    // Two hex digits a byte, high half first, with a line break after 64 bytes and after the last
    // one.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        m_out += digits[b >> 4];
        m_out += digits[b & 15];
        if (i % 64 == 63 || i + 1 == bytes.size())
            m_out += '\n';
    }
    m_out += '}';
}

// The reference mark is written even if the number matches no note, with an empty story behind it.
void Writer::footnote(std::size_t index) {
    m_out += "{\\super\\chftn{\\footnote\\plain{\\super\\chftn}";
    inline_story(index < m_document.notes.size() ? m_document.notes[index].paragraphs : std::vector<Paragraph>{});
    m_out += "}}";
}

// A run of atom_text is left out because it stands for a comment's mark, not for text that the
// comment covers. A comment number past the list counts as none.
std::optional<std::size_t> Writer::ranged_comment(const Run& run) const {
    if (run.text == atom_text || !run.comment || *run.comment >= m_document.comments.size())
        return std::nullopt;
    return run.comment;
}

void Writer::bookmarks(const Box<Native>& native, MarkSide side) {
    auto mark = [&](std::string_view word, const std::string& name) {
        m_out += "{\\*\\";
        m_out += word;
        m_out += ' ';
        text(name);
        m_out += '}';
    };
    // A bookmark without a range is closed at the spot where it starts, so a separate end mark for
    // it is passed over; otherwise it would end twice.
    auto marks = bookmark_marks(native, side);
    for (const auto& name : marks.ends) {
        if (m_bookmark_ranges.ranged(name))
            mark("bkmkend", name);
    }
    for (const auto& name : marks.starts) {
        mark("bkmkstart", name);
        if (!m_bookmark_ranges.ranged(name))
            mark("bkmkend", name);
    }
}

// Differs from footnote() by \ftnalt, the word by which Parser::break_word() turns the story into
// an endnote.
void Writer::endnote(const Endnote& endnote) {
    m_out += "{\\super\\chftn{\\footnote\\ftnalt\\plain{\\super\\chftn}";
    inline_story(endnote.paragraphs);
    m_out += "}}";
}

void Writer::range_marks(std::string_view word, const std::vector<std::size_t>& comments) {
    for (auto comment : comments) {
        m_out += "{\\*\\";
        m_out += word;
        m_out += ' ';
        text(m_document.comments[comment].id);
        m_out += '}';
    }
}

void Writer::annotation_if(std::size_t index) {
    if (index < m_document.comments.size())
        annotation(m_document.comments[index]);
}

// The first brace opens a group around the whole annotation, initials and author included, and the
// last brace written closes it. The pieces in between close only their own groups, so a change
// here has to keep the count even.
void Writer::annotation(const Comment& comment) {
    // The initials go through the escaping too: an author named "}x" must not close the document.
    m_out += "{{\\*\\atnid ";
    text(initials(comment.author));
    m_out += "}{\\*\\atnauthor ";
    text(comment.author);
    m_out += "}\\chatn{\\*\\annotation{\\*\\atnref ";
    text(comment.id);
    m_out += '}';
    if (auto dttm = comment.date ? dttm_of(*comment.date) : std::nullopt)
        m_out += fmt::format("{{\\*\\atndate {}}}", *dttm);
    m_out += "\\plain";
    std::vector<Paragraph> paragraphs;
    std::string_view rest = comment.text;
    // The text is split at its newlines, and even an empty comment gives one paragraph. As
    // inline_story() leaves the last one open, the pictures written after it join that paragraph.
    while (true) {
        auto end = rest.find('\n');
        paragraphs.push_back(Paragraph::plain(rest.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    inline_story(paragraphs);
    // A picture comment's pictures close its last paragraph.
    for (auto index : comment.images)
        if (index < m_document.images.size())
            run(Run::image_atom(index), Role::normal());
    m_out += "}}";
}

std::string write(const Document& document) { return Writer(document).write(); }

} // namespace core::document::rtf

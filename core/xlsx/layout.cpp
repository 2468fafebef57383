/*
 * Records where the rows of a worksheet part stand, as byte offsets into the whole part, so that a
 * few rows can be read again without the rest. LayoutRecorder gathers the extents as a scan hands
 * rows over, and finish() turns them into a SheetLayout. layout_rows() later cuts the wanted rows
 * out of the part, scans them alone and moves the offsets back. skim_rows() gets the same extents
 * faster, with its own small reader, from parts written in a plain form. Input that does not fit
 * ends in null, none or false.
 */
#include "core/xlsx/xlsx.hpp"

#include <algorithm>
#include <array>

namespace core::workbook::scan {

// Once m_regular is false it stays so: later rows are ignored and finish() gives null.
void LayoutRecorder::add(const ScannedRow& row) {
    if (!m_regular)
        return;
    // Equal numbers fail as well as falling ones, since layout_rows() finds rows by binary search
    // on the index.
    if (!m_rows.empty() && row.index <= m_rows.back().index) {
        m_regular = false;
        return;
    }
    for (const auto& cell : row.cells)
        if (cell.at.row != row.index) {
            m_regular = false;
            return;
        }
    // row.end is where the end tag begins, so the extent must be carried past its ">". An empty
    // row has no end tag and stops at open_end.
    std::size_t after = row.open_end;
    if (!row.empty) {
        // An end tag holds no ">" before its own.
        const std::size_t close = m_part.find('>', row.end);
        if (close == std::string_view::npos) {
            m_regular = false;
            return;
        }
        after = close + 1;
    }
    m_rows.push_back({row.start, after, row.index, row.numbered});
}

// `later` must record the same part, as its offsets are taken over unchanged. Both lists already
// ascend, so comparing the last row here with the first one there is enough; an empty side passes.
void LayoutRecorder::absorb(LayoutRecorder&& later) {
    if (!later.m_regular || (!m_rows.empty() && !later.m_rows.empty() && later.m_rows.front().index <= m_rows.back().index))
        m_regular = false;
    if (m_regular)
        m_rows.insert(m_rows.end(), later.m_rows.begin(), later.m_rows.end());
}

std::shared_ptr<const SheetLayout> LayoutRecorder::finish(SheetXml outline) && {
    if (!m_regular || !outline.sheet_data || outline.beyond_edge)
        return nullptr;
    const Element& data = *outline.sheet_data;
    // The recorded rows must lie between the two sheetData tags, because layout_rows() copies the
    // text before and after them separately. The first and last row bound the others.
    if (!m_rows.empty() && (data.empty || m_rows.front().start < data.open_end || m_rows.back().after > data.end))
        return nullptr;
    auto layout = std::make_shared<SheetLayout>();
    outline.rows.clear();
    layout->outline = std::move(outline);
    layout->rows = std::move(m_rows);
    // Kept so that layout_rows() can refuse a part of another length.
    layout->part_size = m_part.size();
    return layout;
}

// None means that the part does not match the layout or the cut rows do not scan as expected. An
// index the layout lacks is passed over, so the result can be shorter than `indices`.
Result<std::optional<std::vector<ScannedRow>>> layout_rows(std::string_view part, const SheetLayout& layout,
                                                           std::span<const std::uint32_t> indices) {
    using Rows = std::optional<std::vector<ScannedRow>>;
    if (part.size() != layout.part_size || !layout.outline.sheet_data)
        return Rows();
    const Element& data = *layout.outline.sheet_data;
    // The part up to sheetData's start tag, the rows wanted, and the part
    // from sheetData's end tag on: the scan sees those rows as in the whole.
    std::string fragment(part.substr(0, data.open_end));
    struct Piece {
        std::size_t at = 0;
        std::size_t from = 0;
        std::uint32_t index = 0;
        bool numbered = true;
    };
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> numbers;
    for (std::uint32_t index : indices) {
        auto row = std::ranges::lower_bound(layout.rows, index, {}, &SheetLayout::Row::index);
        if (row == layout.rows.end() || row->index != index)
            continue;
        // fragment.size() is read before the row is appended, which makes it the row's start in
        // the fragment.
        pieces.push_back({fragment.size(), row->start, index, row->numbered});
        numbers.push_back(index);
        fragment += part.substr(row->start, row->after - row->start);
    }
    // No wanted row exists: an empty list, which is an answer, unlike none.
    if (pieces.empty())
        return Rows(std::vector<ScannedRow>());
    fragment += part.substr(data.end);

    std::vector<ScannedRow> rows;
    // Rows without their own `r` are numbered as in the whole part.
    auto scanned = sheet(fragment, [&](ScannedRow& row) { rows.push_back(std::move(row)); }, numbers);
    if (!scanned || rows.size() != pieces.size())
        return Rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ScannedRow& row = rows[i];
        const Piece& piece = pieces[i];
        // The scan must find the same row at the very place it was pasted; otherwise the shift
        // below would give wrong offsets.
        if (row.index != piece.index || row.numbered != piece.numbered || row.start != piece.at)
            return Rows();
        // With sheetData's start tag ending at 200 and a single wanted row at 1000, `at` is 200,
        // `from` is 1000 and `by` is 800: a cell found at 230 stands at 1030 in the part.
        const std::size_t by = piece.from - piece.at;
        const auto move = [&](Span& span) {
            span.start += by;
            span.end += by;
        };
        row.start += by;
        row.open_end += by;
        row.end += by;
        for (ScannedCell& cell : row.cells) {
            if (cell.at.row != row.index)
                return Rows();
            move(cell.span);
            move(cell.open);
            if (cell.formula)
                move(cell.formula->span);
        }
    }
    return Rows(std::move(rows));
}

} // namespace core::workbook::scan

namespace core::workbook::scan {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' || c == '.' ||
           c == '-';
}

// A reader of the plain form only: every method fails at anything else.
class Skimmer {
public:
    // The text is cut at `end` but not at `at`, so at() stays an offset into the whole part.
    Skimmer(std::string_view text, std::size_t at, std::size_t end) : m_text(text.substr(0, end)), m_at(at) {}

    std::size_t at() const { return m_at; }
    bool done() const { return m_at >= m_text.size(); }
    void spaces() {
        while (m_at < m_text.size() && is_space(m_text[m_at]))
            ++m_at;
    }
    // `<name` followed by a space, ">" or "/".
    bool opens(std::string_view name) const {
        // Looking at the character after the name keeps "<c" from matching "<col". For "row" at 10
        // that character is at 14.
        const std::size_t after = m_at + 1 + name.size();
        return after < m_text.size() && m_text[m_at] == '<' && m_text.substr(m_at + 1, name.size()) == name &&
               (is_space(m_text[after]) || m_text[after] == '>' || m_text[after] == '/');
    }
    // On a mismatch the position stays put, so callers can try one literal after another.
    bool take(std::string_view literal) {
        if (m_text.substr(m_at, literal.size()) != literal)
            return false;
        m_at += literal.size();
        return true;
    }
    // The attributes up to ">" or "/>", each name at most once, values of
    // printable ASCII without "&", "<" or white space.
    bool attributes(std::span<const std::string_view> names, std::span<std::optional<std::string_view>> found, bool& empty) {
        // A thirteenth attribute makes the tag fail, as does a repeated name.
        std::array<std::string_view, 12> seen;
        std::size_t count = 0;
        while (true) {
            const std::size_t before = m_at;
            spaces();
            if (take(">")) {
                empty = false;
                return true;
            }
            if (take("/>")) {
                empty = true;
                return true;
            }
            // No white space was passed, so `r="1"s="2"` fails at the `s`.
            if (m_at == before)
                return false;
            const std::size_t name_start = m_at;
            while (m_at < m_text.size() && is_name_char(m_text[m_at]))
                ++m_at;
            const std::string_view name = m_text.substr(name_start, m_at - name_start);
            if (name.empty() || count == seen.size() || std::ranges::find(seen.begin(), seen.begin() + count, name) != seen.begin() + count)
                return false;
            seen[count++] = name;
            spaces();
            if (!take("="))
                return false;
            spaces();
            if (m_at >= m_text.size() || (m_text[m_at] != '"' && m_text[m_at] != '\''))
                return false;
            const char quote = m_text[m_at++];
            const std::size_t value_start = m_at;
            while (m_at < m_text.size() && m_text[m_at] != quote) {
                const auto c = static_cast<unsigned char>(m_text[m_at]);
                if (c <= 0x20 || c >= 0x7F || c == '&' || c == '<')
                    return false;
                ++m_at;
            }
            if (m_at >= m_text.size())
                return false;
            const std::string_view value = m_text.substr(value_start, m_at - value_start);
            ++m_at;
            // Names not asked for are checked for form and then dropped. A name that is absent
            // leaves its entry in `found` as it was. The values are views into the part.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (name == names[i])
                    found[i] = value;
        }
    }
    // Text up to the next "<": printable ASCII or white space, no "&" or "]".
    std::optional<std::string_view> text() {
        // Standing at "<" already gives empty text, not none. Running out of text is no failure
        // here; the caller's take() of the end tag then fails.
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] != '<') {
            const auto c = static_cast<unsigned char>(m_text[m_at]);
            if ((c < 0x20 && !is_space(char(c))) || c >= 0x7F || c == '&' || c == ']')
                return std::nullopt;
            ++m_at;
        }
        return m_text.substr(start, m_at - start);
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// Whatever follows the row number is not checked here.
std::optional<CellRef> general_a1_prefix(std::string_view text) {
    auto column = cell::parse_column(text, 0);
    if (!column)
        return std::nullopt;
    auto row = cell::parse_row(text, column->end);
    if (!row)
        return std::nullopt;
    return CellRef{row->row, column->column};
}

} // namespace

std::optional<CellRef> a1_prefix(std::string_view text) {
    // Capitals and digits alone, as writers give them, read here at once.
    std::size_t i = 0;
    // "AB12" gives column 1 * 26 + 2 = 28 and row 12, returned zero-based as row 11, column 27.
    // Three letters and seven digits at most keep both sums far from overflow.
    std::uint32_t column = 0;
    while (i < text.size() && i < 3 && text[i] >= 'A' && text[i] <= 'Z')
        column = column * 26 + std::uint32_t(text[i++] - 'A' + 1);
    const std::size_t digits = i;
    std::uint32_t row = 0;
    while (i < text.size() && i - digits < 7 && text[i] >= '0' && text[i] <= '9')
        row = row * 10 + std::uint32_t(text[i++] - '0');
    // Lower case, a fourth letter, an eighth digit or a number past the edge fails this test and
    // goes to the general parser.
    if (digits > 0 && i > digits && i == text.size() && column <= last_column + 1 && row >= 1 && row <= last_row + 1)
        return CellRef{row - 1, column - 1};
    return general_a1_prefix(text);
}

// False means another form or a refusal by on_row, possibly after some rows were already reported,
// so the caller must drop what it gathered. The cells handed over last only for the call, as their
// vector is reused.
bool skim_rows(std::string_view part, std::size_t begin, std::size_t end,
               const std::function<bool(const SheetLayout::Row&, std::span<const SkimmedCell>)>& on_row) {
    if (begin > end || end > part.size())
        return false;
    Skimmer skim(part, begin, end);
    std::vector<SkimmedCell> cells;
    static constexpr std::string_view row_names[] = {"r"};
    static constexpr std::string_view cell_names[] = {"r", "s", "t"};
    while (true) {
        skim.spaces();
        if (skim.done())
            return true;
        const std::size_t start = skim.at();
        // opens() comes first because take() alone would accept "<rows".
        if (!skim.opens("row") || !skim.take("<row"))
            return false;
        std::optional<std::string_view> row_found[1];
        bool empty = false;
        if (!skim.attributes(row_names, row_found, empty))
            return false;
        // `r` counts from 1 and is reported from 0. A row whose number does not read ends the
        // skim.
        const auto r = number(row_found[0]);
        if (!r || *r == 0 || *r - 1 > last_row)
            return false;
        cells.clear();
        while (!empty) {
            skim.spaces();
            if (skim.take("</row")) {
                skim.spaces();
                if (!skim.take(">"))
                    return false;
                break;
            }
            if (!skim.opens("c") || !skim.take("<c"))
                return false;
            std::optional<std::string_view> found[3];
            bool cell_empty = false;
            if (!skim.attributes(cell_names, found, cell_empty) || !found[0])
                return false;
            SkimmedCell c;
            const auto at = a1_prefix(*found[0]);
            if (!at || at->row > last_row || at->column > last_column)
                return false;
            // Whether the cell belongs to this row is not compared here: skim_sheet() does so for
            // rows outside its area, layout_rows() for those it reads.
            c.at = *at;
            c.style = number(found[1]);
            // A style that is absent is fine, one that does not read as a number is not.
            if (found[1] && !c.style)
                return false;
            c.type = found[2];
            if (!cell_empty) {
                skim.spaces();
                // Only a bare value element is known. A formula or inline string is left standing,
                // so the take() of "</c>" fails and the skim ends.
                if (skim.take("<v>")) {
                    c.value = skim.text();
                    if (!c.value || !skim.take("</v>"))
                        return false;
                } else if (skim.take("<v/>")) {
                    // `<v/>` leaves no value, while `<v></v>` gives an empty one.
                    c.value.reset();
                }
                skim.spaces();
                if (!skim.take("</c>"))
                    return false;
            }
            cells.push_back(c);
        }
        // The extent runs from "<row" to just past the row's last ">", as LayoutRecorder::add()
        // records it.
        if (!on_row({start, skim.at(), *r - 1}, cells))
            return false;
    }
}

} // namespace core::workbook::scan

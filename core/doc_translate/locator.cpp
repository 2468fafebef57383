#include "core/doc_translate/locator.hpp"

#include <algorithm>
#include <charconv>
#include <span>
#include <string_view>

namespace core::doc_translate::locate {

const TableVocabulary& word_tables() {
    static const TableVocabulary tables{{xml::Ns::Word, "tbl"}, {xml::Ns::Word, "tr"}, {}, {{xml::Ns::Word, "tc"}}, {}};
    return tables;
}

const TableVocabulary& drawing_tables() {
    static const TableVocabulary tables{
        {xml::Ns::Drawing, "tbl"}, {xml::Ns::Drawing, "tr"}, {}, {{xml::Ns::Drawing, "tc"}}, {}};
    return tables;
}

std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::uint64_t TableTracker::repeat(const xml::Element& element, const std::optional<xml::Name>& attribute) {
    const auto value = attribute ? element.attr(*attribute) : std::nullopt;
    const auto number = value ? unsigned_decimal(*value) : std::nullopt;
    return number.value_or(1);
}

void TableTracker::enter(const xml::Element& element) {
    if (element.name() == m_vocabulary->table) {
        m_tables.push_back({++m_count, 0, 0, 0, 0});
    } else if (element.name() == m_vocabulary->row) {
        if (m_tables.empty())
            return;
        auto& table = m_tables.back();
        table.row = table.next_row + 1;
        table.next_row += repeat(element, m_vocabulary->row_repeat);
        table.cell = table.next_cell = 0;
    } else if (element.any(m_vocabulary->cells)) {
        if (m_tables.empty())
            return;
        auto& table = m_tables.back();
        table.cell = table.next_cell + 1;
        table.next_cell += repeat(element, m_vocabulary->cell_repeat);
    }
}

void TableTracker::leave(xml::Name name) {
    if (name == m_vocabulary->table && !m_tables.empty())
        m_tables.pop_back();
}

std::optional<TableCell> TableTracker::cell() const {
    if (m_tables.empty() || m_tables.back().row == 0 || m_tables.back().cell == 0)
        return std::nullopt;
    const auto& table = m_tables.back();
    return TableCell{table.id, table.row, table.cell};
}

namespace {

using xml::Ns;

bool is(xml::Name name, Ns ns, std::string_view local) { return name.first == ns && name.second == local; }

Location table_or_flow(const TableTracker& tables, Section section) {
    Location location{{Place::Flow{}}, std::move(section)};
    if (const auto cell = tables.cell())
        location.place.value = *cell;
    return location;
}

bool odf_cell(xml::Name name) { return is(name, Ns::Table, "table-cell") || is(name, Ns::Table, "covered-table-cell"); }

constexpr std::string_view odf_headers[] = {"header", "header-left", "header-first"};
constexpr std::string_view odf_footers[] = {"footer", "footer-left", "footer-first"};

bool style_any(xml::Name name, std::span<const std::string_view> locals) {
    return name.first == Ns::Style && std::ranges::find(locals, name.second) != locals.end();
}

} // namespace

const TableVocabulary& odf_tables() {
    static const TableVocabulary tables{{Ns::Table, "table"},
                                        {Ns::Table, "table-row"},
                                        xml::Name{Ns::Table, "number-rows-repeated"},
                                        {{Ns::Table, "table-cell"}, {Ns::Table, "covered-table-cell"}},
                                        xml::Name{Ns::Table, "number-columns-repeated"}};
    return tables;
}

std::optional<Location> FixedLocator::locate() const { return table_or_flow(m_tables, m_section); }

std::string cell_reference(std::uint64_t column, std::uint64_t row) {
    std::string letters;
    for (auto c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

std::optional<std::string> CellCursor::enter(const xml::Element& element) {
    if (element.name() == xml::Name{Ns::Sheet, "row"}) {
        const auto r = element.attr({Ns::None, "r"});
        const auto number = r ? unsigned_decimal(*r) : std::nullopt;
        m_row = number ? *number : m_row + 1;
        m_col = 0;
        return std::nullopt;
    }
    if (element.name() != xml::Name{Ns::Sheet, "c"})
        return std::nullopt;
    auto r = element.attr({Ns::None, "r"});
    if (!r) {
        ++m_col;
        return cell_reference(m_col, m_row);
    }
    std::uint64_t column = 0;
    std::size_t letters = 0;
    for (const char c : *r) {
        const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
        if (!upper && !lower)
            break;
        const auto value = static_cast<std::uint64_t>((upper ? c - 'A' : c - 'a') + 1);
        // A column beyond any sheet saturates rather than wrapping.
        column = column > (UINT64_MAX - value) / 26 ? UINT64_MAX : column * 26 + value;
        ++letters;
    }
    m_col = letters > 0 ? column : m_col + 1;
    return r;
}

void SharedStringsLocator::enter(const xml::Element& element) {
    if (element.name() == xml::Name{Ns::Sheet, "si"})
        ++m_count;
}

std::optional<Location> SharedStringsLocator::locate() const {
    if (m_count == 0)
        return std::nullopt;
    const auto index = m_count - 1;
    if (const auto found = m_first_use.find(index); found != m_first_use.end())
        return Location{{Place::Cell{found->second.reference}}, {Section::Sheet{found->second.sheet}}};
    return Location{{Place::SharedString{index}}, {Section::SharedStrings{}}};
}

void WorksheetLocator::enter(const xml::Element& element) {
    if (auto reference = m_cursor.enter(element))
        m_current = std::move(reference);
}

void WorksheetLocator::leave(xml::Name name) {
    if (is(name, Ns::Sheet, "c"))
        m_current.reset();
}

std::optional<Location> WorksheetLocator::locate() const {
    if (!m_current)
        return std::nullopt;
    return Location{{Place::Cell{*m_current}}, {Section::Sheet{m_name}}};
}

void OdfContentLocator::enter(const xml::Element& element) {
    m_tables.enter(element);
    const auto name = element.name();
    if (is(name, Ns::Office, "text"))
        m_body = Body::Text;
    else if (is(name, Ns::Office, "spreadsheet"))
        m_body = Body::Spreadsheet;
    else if (is(name, Ns::Office, "presentation"))
        m_body = Body::Presentation;
    else if (is(name, Ns::Draw, "page"))
        ++m_page;
    else if (is(name, Ns::OdfPresentation, "notes"))
        ++m_notes;
    else if (is(name, Ns::Table, "table")) {
        if (m_tables.open_tables() == 1)
            m_sheet = element.attr({Ns::Table, "name"});
    } else if (odf_cell(name))
        m_formulas.push_back(element.has_attr({Ns::Table, "formula"}));
}

void OdfContentLocator::leave(xml::Name name) {
    m_tables.leave(name);
    if (is(name, Ns::OdfPresentation, "notes")) {
        if (m_notes > 0)
            --m_notes;
    } else if (odf_cell(name) && !m_formulas.empty()) {
        m_formulas.pop_back();
    }
}

std::optional<Location> OdfContentLocator::locate() const {
    switch (m_body) {
    case Body::Text:
        return table_or_flow(m_tables, {Section::Body{}});
    case Body::Spreadsheet: {
        const auto cell = m_tables.cell();
        if ((!m_formulas.empty() && m_formulas.back()) || !cell)
            return std::nullopt;
        return Location{{Place::Cell{cell_reference(cell->cell, cell->row)}}, {Section::Sheet{m_sheet.value_or("")}}};
    }
    case Body::Presentation:
        if (m_notes > 0)
            return table_or_flow(m_tables, {Section::Notes{m_page}});
        return table_or_flow(m_tables, {Section::Slide{m_page}});
    }
    return std::nullopt;
}

void OdfStylesLocator::enter(const xml::Element& element) {
    const auto name = element.name();
    if (is(name, Ns::Style, "master-page"))
        ++m_masters;
    else if (style_any(name, odf_headers))
        m_sections.emplace_back().value.emplace<Section::Header>(m_masters);
    else if (style_any(name, odf_footers))
        m_sections.emplace_back().value.emplace<Section::Footer>(m_masters);
}

void OdfStylesLocator::leave(xml::Name name) {
    if ((style_any(name, odf_headers) || style_any(name, odf_footers)) && !m_sections.empty())
        m_sections.pop_back();
}

std::optional<Location> OdfStylesLocator::locate() const {
    if (m_sections.empty())
        return std::nullopt;
    return Location{{Place::Flow{}}, m_sections.back()};
}

} // namespace core::doc_translate::locate

#include "core/doc_translate/locator.hpp"

#include <algorithm>
#include <charconv>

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

std::uint64_t TableTracker::repeat(const xml::Element& element, const std::optional<xml::Name>& attribute) {
    if (!attribute)
        return 1;
    const auto value = element.attr(*attribute);
    if (!value)
        return 1;
    std::string_view digits = *value;
    if (digits.starts_with('+'))
        digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
        return 1;
    std::uint64_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return ec == std::errc{} && end == digits.data() + digits.size() ? number : 1;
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

std::optional<Location> FixedLocator::locate() const {
    Location location{{Place::Flow{}}, m_section};
    if (const auto cell = m_tables.cell())
        location.place.value = *cell;
    return location;
}

} // namespace core::doc_translate::locate

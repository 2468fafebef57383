// Locators follow the elements a scan enters and leaves and say where each
// paragraph that starts lies; a paragraph they cannot place is not translated.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/doc_translate/events.hpp"
#include "core/doc_translate/location.hpp"

namespace core::doc_translate::locate {

class Locator {
public:
    virtual ~Locator() = default;
    virtual void enter(const xml::Element& element) = 0;
    virtual void leave(xml::Name name) = 0;
    virtual std::optional<Location> locate() const = 0;
};

// An optional "+" then ASCII digits only, within 64 bits; none otherwise.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text);

struct TableVocabulary {
    xml::Name table;
    xml::Name row;
    std::optional<xml::Name> row_repeat;
    std::vector<xml::Name> cells;
    std::optional<xml::Name> cell_repeat;
};

const TableVocabulary& word_tables();
const TableVocabulary& drawing_tables();
const TableVocabulary& odf_tables();

class TableTracker {
public:
    explicit TableTracker(const TableVocabulary& vocabulary) : m_vocabulary(&vocabulary) {}
    void enter(const xml::Element& element);
    void leave(xml::Name name);
    // The innermost table's current cell, once it has a row and a cell.
    std::optional<TableCell> cell() const;
    std::size_t open_tables() const { return m_tables.size(); }
    // 1 without a usable repeat attribute, else its unsigned decimal value.
    static std::uint64_t repeat(const xml::Element& element, const std::optional<xml::Name>& attribute);

private:
    struct Table {
        std::uint64_t id = 0, row = 0, next_row = 0, cell = 0, next_cell = 0;
    };
    const TableVocabulary* m_vocabulary;
    std::vector<Table> m_tables;
    std::uint64_t m_count = 0;
};

// Every paragraph lies in one fixed section; table cells give its place.
class FixedLocator final : public Locator {
public:
    FixedLocator(Section section, bool drawing)
        : m_section(std::move(section)), m_tables(drawing ? drawing_tables() : word_tables()) {}
    void enter(const xml::Element& element) override { m_tables.enter(element); }
    void leave(xml::Name name) override { m_tables.leave(name); }
    std::optional<Location> locate() const override;

private:
    Section m_section;
    TableTracker m_tables;
};

// The first cell, in sheet then document order, whose value is a shared string.
struct SheetCell {
    std::string sheet;
    std::string reference;
    friend bool operator==(const SheetCell&, const SheetCell&) = default;
};
// Keyed by the 0-based shared-string index as cells write it.
using FirstUse = std::unordered_map<std::uint64_t, SheetCell>;

// Column letters (bijective base 26) then the row: (3, 12) is "C12"; column 0 has no letters.
std::string cell_reference(std::uint64_t column, std::uint64_t row);

// The position in a worksheet's row and cell stream, with r attributes honoured
// and missing or malformed ones counted on from the previous cell.
class CellCursor {
public:
    // The reference of a worksheet cell element; none for any other element.
    std::optional<std::string> enter(const xml::Element& element);

private:
    std::uint64_t m_row = 0;
    std::uint64_t m_col = 0;
};

// Shared strings are placed at the first cell that uses them; unused ones
// gather in their own section. Borrows the map.
class SharedStringsLocator final : public Locator {
public:
    explicit SharedStringsLocator(const FirstUse& first_use) : m_first_use(first_use) {}
    void enter(const xml::Element& element) override;
    void leave(xml::Name) override {}
    std::optional<Location> locate() const override;

private:
    const FirstUse& m_first_use;
    std::uint64_t m_count = 0;
};

// Only inline strings inside a cell are placed. Borrows the sheet name.
class WorksheetLocator final : public Locator {
public:
    explicit WorksheetLocator(const std::string& name) : m_name(name) {}
    void enter(const xml::Element& element) override;
    void leave(xml::Name name) override;
    std::optional<Location> locate() const override;

private:
    std::optional<std::string> m_current;
    const std::string& m_name;
    CellCursor m_cursor;
};

// content.xml of a text, spreadsheet or presentation document, told apart by
// its body element. Formula cells and text outside sheet cells are not placed.
class OdfContentLocator final : public Locator {
public:
    enum class Body : std::uint8_t { Text, Spreadsheet, Presentation };
    OdfContentLocator() : m_tables(odf_tables()) {}
    void enter(const xml::Element& element) override;
    void leave(xml::Name name) override;
    std::optional<Location> locate() const override;

private:
    TableTracker m_tables;
    std::vector<bool> m_formulas;
    std::optional<std::string> m_sheet;
    std::uint64_t m_page = 0;
    std::uint64_t m_notes = 0;
    Body m_body = Body::Text;
};

// styles.xml: headers and footers of the n-th master page are section n.
class OdfStylesLocator final : public Locator {
public:
    void enter(const xml::Element& element) override;
    void leave(xml::Name name) override;
    std::optional<Location> locate() const override;

private:
    std::vector<Section> m_sections;
    std::uint64_t m_masters = 0;
};

} // namespace core::doc_translate::locate

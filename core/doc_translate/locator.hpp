// Locators follow the elements a scan enters and leaves and say where each
// paragraph that starts lies; a paragraph they cannot place is not translated.
#pragma once

#include <memory>
#include <optional>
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

struct TableVocabulary {
    xml::Name table;
    xml::Name row;
    std::optional<xml::Name> row_repeat;
    std::vector<xml::Name> cells;
    std::optional<xml::Name> cell_repeat;
};

const TableVocabulary& word_tables();
const TableVocabulary& drawing_tables();

class TableTracker {
public:
    explicit TableTracker(const TableVocabulary& vocabulary) : m_vocabulary(&vocabulary) {}
    void enter(const xml::Element& element);
    void leave(xml::Name name);
    // The innermost table's current cell, once it has a row and a cell.
    std::optional<TableCell> cell() const;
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

} // namespace core::doc_translate::locate

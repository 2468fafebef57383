// How a package's styles make text and tables look, resolved for renderers:
// the document defaults, paragraph and table style chains, the theme's fonts
// and the font table. Reading only; nothing here changes what is written.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/docx/parts.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/package/xml_element.hpp"
#include "core/package/zip_package.hpp"

namespace core::document::docx {

// The fonts of a theme's font scheme; a theme reference ("minorHAnsi",
// "majorEastAsia", …) names one of them.
struct ThemeFonts {
    std::string major_latin, major_east_asia, major_complex;
    std::string minor_latin, minor_east_asia, minor_complex;

    static ThemeFonts parse(const xml::Element& theme);
    // None for an unknown reference or a scheme that leaves the face empty.
    std::optional<std::string> resolve(std::string_view reference) const;
};

// Overlays the properties a w:rPr or w:pPr sets on `look`.
void apply_run_properties(const xml::Element& rpr, const ThemeFonts& theme, StyleLook& look);
void apply_paragraph_properties(const xml::Element& ppr, StyleLook& look);
// Only how the paragraph flows over pages and beside its neighbours: keeping
// with the next, widow control, contextual spacing.
void apply_paragraph_flow(const xml::Element& ppr, StyleLook& look);
void overlay(const StyleLook& over, StyleLook& look);

// A border element (w:top, w:insideH, …): none for "none", "nil" or no val.
std::optional<BorderLine> border_line(const xml::Element& border);
std::optional<FontFamily> font_family(const xml::Element& font);

// Which of a table style's conditional parts a table asks for (w:tblLook).
struct TableLookFlags {
    bool first_row = false, last_row = false, first_column = false, last_column = false;
    bool row_bands = true, column_bands = true;
    static TableLookFlags parse(const xml::Element* tbl_look);
};

// One table's resolved looks, cell by grid position.
class TableLooks {
public:
    struct CellResult {
        CellLook look;
        StyleLook text;  // what the table's style gives the cell's paragraphs
    };
    CellResult cell(std::size_t row, std::size_t column, std::size_t span, const xml::Element* tc_pr) const;

private:
    friend class Looks;
    struct Region {
        std::string type;
        const xml::Element* tc_pr = nullptr;
        const xml::Element* r_pr = nullptr;
        const xml::Element* p_pr = nullptr;
    };
    struct Edges {
        std::optional<std::optional<BorderLine>> top, bottom, left, right, inside_h, inside_v;
    };
    static void read_edges(const xml::Element* borders, Edges& edges);
    bool applies(const Region& region, std::size_t row, std::size_t column, std::size_t span) const;

    const ThemeFonts* m_theme = nullptr;
    Edges m_table;  // style's, then the table's own
    std::vector<const xml::Element*> m_whole_tc;  // whole-table tcPr of the style chain, weakest first
    StyleLook m_whole_text;
    std::vector<Region> m_regions;  // in order of strength
    TableLookFlags m_flags;
    std::size_t m_rows = 0, m_columns = 0;
};

// Borrows the parts' style table: it must not outlive them.
class Looks {
public:
    static Result<Looks> load(const package::Package& package, const Parts& parts);

    // The look of a paragraph in the style (the default paragraph style when
    // none is named or it is unknown), over `under` (a table's text look).
    StyleLook paragraph(const std::optional<std::string>& style_id, const StyleLook* under = nullptr) const;
    TableLooks table(const xml::Element& tbl, std::size_t rows, std::size_t columns) const;
    // A run's look: its character style's chain (w:rStyle), then what the run's
    // properties still hold once the model has taken its own formatting.
    RunLook run(const xml::Element& leftover) const;
    const std::vector<FontEntry>& fonts() const { return m_fonts; }

private:
    // The style and its based-on ancestors, the root ancestor first.
    std::vector<const xml::Element*> chain(std::string_view type, std::optional<std::string_view> id) const;

    std::vector<const xml::Element*> m_styles;
    StyleLook m_defaults;
    ThemeFonts m_theme;
    std::vector<FontEntry> m_fonts;
};

} // namespace core::document::docx

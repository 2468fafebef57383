// Places a Document's blocks on pages: the page frame, headers and footers,
// paragraphs, lists, tables and footnotes, drawing through a PdfBuilder.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/document/model.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/job/job_context.hpp"
#include "core/pdf_export/line_breaker.hpp"
#include "core/pdf_export/pdf_builder.hpp"
#include "core/pdf_export/text_runs.hpp"

namespace core::pdf_export {

struct LaidParagraph {
    std::vector<Item> items; // the boxes of `lines` point into these
    std::vector<Line> lines;
    float width = 0, first_width = 0; // room for the lines
    std::optional<Item> marker; // list bullet or number
    std::vector<std::size_t> notes; // footnotes referenced, in order
    float left = 0, right = 0, first_indent = 0;
    float space_before = 0, space_after = 0;
    float line_spacing = 1;
    document::Align align = document::Align::Left;
    float empty_ascent = 0, empty_descent = 0; // for a line without boxes

    float line_height(const Line& line) const;
    float height() const;
};

class Typesetter {
public:
    Typesetter(const document::Document& document, const fonts::FontCatalog& catalog, PdfBuilder& builder,
               std::size_t total_pages);
    // Lays out and draws every page; returns the number of pages.
    Result<std::size_t> run(const CancelToken& cancel);

private:
    std::shared_ptr<const ShapingFace> face(const std::optional<std::string>& family, bool bold, bool italic);
    std::shared_ptr<const ShapingFace> open(const fonts::Face& face);
    LaidParagraph lay_out(const document::Paragraph& paragraph, float width, std::optional<std::size_t> number,
                          bool in_note = false);
    // Everything but the lines.
    LaidParagraph prepare(const document::Paragraph& paragraph, float width, std::optional<std::size_t> number,
                          bool in_note = false);
    void draw(const LaidParagraph& laid, float x, float top, float width, std::size_t first_line,
              std::size_t end_line);
    void draw_line(const LaidParagraph& laid, const Line& line, float x, float baseline, float width, bool first);

    void new_page();
    void finish_page();
    void draw_bands();
    void place_paragraph(const document::Paragraph& paragraph, std::optional<std::size_t> number, bool in_note = false);
    void place_endnotes();
    void keep_with_next(std::size_t block);
    float kept_height(std::size_t block, std::size_t members);
    struct LineSlot {
        std::size_t paragraph, line;
        float before, height; // height includes the paragraph's spacing around the line
    };
    struct CellLayout {
        float x, width;
        const document::CellLook* look; // none: the plain grid
        std::vector<LaidParagraph> paragraphs;
        std::vector<LineSlot> slots;
        std::size_t next = 0; // the first slot not drawn yet
    };
    struct RowLayout {
        std::vector<CellLayout> cells;
        float height = 0;
    };
    RowLayout lay_out_row(const document::Row& row, const std::vector<float>& widths);
    float draw_row_slice(RowLayout& row, float room, bool whole, bool force);
    void draw_borders(const CellLayout& cell, float top, float height);
    void place_table(const document::Table& table);
    float note_height(std::size_t note);
    std::string field_text(document::Field field) const;

    const document::Document& m_document;
    const fonts::FontCatalog& m_catalog;
    PdfBuilder& m_builder;
    std::size_t m_total_pages;
    std::map<std::string, std::pair<std::shared_ptr<const ShapingFace>, int>> m_faces;
    std::map<std::string, std::shared_ptr<const ShapingFace>> m_opened; // by Face::key
    FaceFallback m_fallback;
    std::map<std::size_t, int> m_images;
    std::map<std::size_t, std::size_t> m_note_numbers; // note index → its number
    std::vector<std::size_t> m_page_notes;
    float m_notes_height = 0;
    std::size_t m_page = 0;
    float m_y = 0;      // where the next block starts
    float m_top = 0, m_bottom = 0, m_left = 0, m_width = 0;
    bool m_page_has_body = false;
    bool m_started = false; // whether a body paragraph has been placed
    float m_space_after = 0; // below the block just placed, where the next one's space before may stand
    // Whether the block just placed is a paragraph; then its style (none: the default) and whether it drops
    // its space after beside a paragraph of that style.
    bool m_previous_paragraph = false;
    std::optional<document::Symbol> m_previous_style;
    bool m_previous_contextual = false;
    struct TableMetrics {
        float pad_x = 4, pad_y = 4; // between a cell's edges and its text
        float min_row = 14;
        float gap_after = 6;
    } m_table;
    // Neighbouring boxes of one face, size and colour, drawn as one glyph run.
    struct GlyphRunBuffer {
        const Item* item = nullptr;
        float x = 0, end = 0;
        std::string text;
        std::vector<Glyph> glyphs;
    } m_run;
};

} // namespace core::pdf_export

// Places a Document's blocks on pages: the page frame, headers and footers,
// paragraphs, lists, tables and footnotes. Every rule of the layout is here;
// what it places goes page by page to a PageSink as a page model (see
// page_model.hpp), which the PDF writer and the editor paint.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <utility>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/document/edit.hpp"
#include "core/document/model.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/job/job_context.hpp"
#include "core/typeset/line_breaker.hpp"
#include "core/typeset/page_model.hpp"
#include "core/typeset/text_runs.hpp"

namespace core::typeset {

struct LaidParagraph {
    std::vector<Item> items; // the boxes of `lines` point into these
    std::vector<Line> lines;
    float width = 0, first_width = 0; // room for the lines
    // A list bullet or number: pieces of one face each, as the face fallback cut it.
    std::vector<Item> marker;
    std::vector<std::size_t> notes; // footnotes referenced, in order
    float left = 0, right = 0, first_indent = 0;
    float space_before = 0, space_after = 0;
    float line_spacing = 1;
    document::Align align = document::Align::Left;
    bool quote = false; // a quotation: a bar stands left of each of its lines
    float empty_ascent = 0, empty_descent = 0; // for a line without boxes
    Source source; // the paragraph; its character range is left empty

    float line_height(const Line& line) const;
    float height() const;
};

// Faces opened for shaping, with what they have shaped: kept by a caller that
// lays the same document out again and again (one thread at a time), so a
// relayout opens and shapes nothing it met before. Each face's shaping
// memory is capped.
struct OpenFaces {
    std::map<std::string, std::shared_ptr<const ShapingFace>> by_request; // family|bold|italic
    std::map<std::string, std::shared_ptr<const ShapingFace>> by_key;     // Face::key
};

// One endless sheet instead of pages (the editor's web layout): `width`
// points wide, as tall as what it holds, with `margin` on every side, no
// header, footer or footnote area, and a band `break_band` tall where a page
// break stands.
struct Sheet {
    float width = 0;
    static constexpr float margin = 36;
    static constexpr float break_band = 18;
};

// Where each page takes its size and bands from: the last section on every
// page, first-page bands on page 1 (the editor, which edits those bands), or
// each section on pages of its own, with its first page's and the even
// pages' bands where it has them (a printed copy).
enum class SectionPages { Last, Each };

class Typesetter {
public:
    // `total_pages` is what "page N of M" fields show as M (0 until known).
    Typesetter(const document::Document& document, const fonts::FontCatalog& catalog, PageSink& sink,
               std::size_t total_pages, std::shared_ptr<OpenFaces> faces = nullptr);
    // Lays every page out and hands each to the sink; returns the number of pages.
    Result<std::size_t> run(const CancelToken& cancel);
    // Sets everything on one sheet; before `run`.
    void set_sheet(Sheet sheet) { m_sheet = sheet; }
    // Before `run`.
    void set_section_pages(SectionPages pages) { m_section_pages = pages; }
    // Lays out from a page an earlier run began (resumable), handing on that
    // page and the ones after it. `note_order` is that run's notes in the
    // order it numbered them. With `stop`, the run ends at the first page
    // start it accepts, before handing that page on; returns the number of
    // the last page handed on.
    Result<std::size_t> run_from(const PageStart& from, std::span<const std::size_t> note_order,
                                 const std::function<bool(const PageStart&)>& stop, const CancelToken& cancel);
    // The notes in the order they were numbered.
    std::vector<std::size_t> note_order() const;
    // Characters laid out so far that no face draws (they show as .notdef).
    const std::u32string& missing_characters() const { return m_fallback.missing(); }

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
    const document::Section& page_section() const;
    bool starts_section(std::size_t block) const;
    void place_paragraph(const document::Paragraph& paragraph, std::optional<std::size_t> number, bool in_note = false,
                         std::size_t skip_lines = 0);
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
        Source source;        // the cell's story, block, row and cell
    };
    struct RowLayout {
        std::vector<CellLayout> cells;
        float height = 0;
    };
    RowLayout lay_out_row(const document::Row& row, std::size_t index, const std::vector<float>& widths);
    float draw_row_slice(RowLayout& row, float room, bool whole, bool force);
    void draw_borders(const CellLayout& cell, float top, float height);
    void place_table(const document::Table& table, std::size_t first_row = 0);
    Result<std::size_t> lay_out_blocks(std::size_t first_block, std::size_t skip, const CancelToken& cancel);
    PageStart page_start() const;
    float note_height(std::size_t note);
    std::string field_text(document::Field field) const;

    const document::Document& m_document;
    const fonts::FontCatalog& m_catalog;
    // Records the page being laid out and hands it on when the next begins.
    class Canvas {
    public:
        explicit Canvas(PageSink& sink) : m_sink(sink) {}
        // False when `stop` accepts the start: the run ends, and the page is not handed on.
        bool begin_page(float width, float height, PageStart start, const std::function<bool(const PageStart&)>& stop);
        void finish();
        Page& page() { return m_page; }
        void draw_glyphs(const std::shared_ptr<const ShapingFace>& face, float size, float x, float baseline,
                         std::span<const Glyph> glyphs, std::string_view text, Rgb color, bool slant, Source source);
        void fill_rect(float x, float y, float width, float height, Rgb color);
        void stroke_rect(float x, float y, float width, float height, float line_width, Rgb color);
        void line(float x1, float y1, float x2, float y2, float line_width, Rgb color);
        void draw_image(std::size_t image, float x, float y, float width, float height, Source source);
        void link(float x, float y, float width, float height, std::string uri);

    private:
        PageSink& m_sink;
        Page m_page;
        bool m_open = false;
    } m_canvas;
    std::size_t m_total_pages;
    std::optional<Sheet> m_sheet;
    std::shared_ptr<OpenFaces> m_open_faces;
    FaceFallback m_fallback;
    std::map<std::size_t, bool> m_images; // whether each picture takes room (picture_room.hpp)
    Source m_source;           // of the paragraph being prepared
    bool m_lead_mark = false;  // its first run is a note's number, added here
    PageStart m_at;            // the block and line being placed
    document::edit::ListCounter m_counter;
    std::vector<std::size_t> m_counts_before; // the counter before the block being placed
    bool m_resumable = true;   // whether a page begun now could start a layout
    std::function<bool(const PageStart&)> m_stop;
    bool m_stopped = false;
    // The last box whose first character was counted, so counting goes on from there.
    struct Counted {
        const Item* item = nullptr;
        std::size_t byte = 0;
        std::uint32_t at = 0;
    } m_counted;
    std::uint32_t source_at(const Box& box);
    // Sets what the paragraphs prepared meanwhile come from; the last setting returns after.
    struct SourceScope {
        SourceScope(Typesetter& typesetter, Source source, bool lead_mark = false)
            : m_typesetter(typesetter), m_source(std::exchange(typesetter.m_source, source)),
              m_lead_mark(std::exchange(typesetter.m_lead_mark, lead_mark)) {}
        ~SourceScope() {
            m_typesetter.m_source = m_source;
            m_typesetter.m_lead_mark = m_lead_mark;
        }
        SourceScope(const SourceScope&) = delete;
        SourceScope& operator=(const SourceScope&) = delete;

    private:
        Typesetter& m_typesetter;
        Source m_source;
        bool m_lead_mark;
    };
    std::map<std::size_t, std::size_t> m_note_numbers; // note index → its number
    std::vector<std::size_t> m_page_notes;
    float m_notes_height = 0;
    std::size_t m_page = 0;
    SectionPages m_section_pages = SectionPages::Last;
    std::vector<std::size_t> m_section_starts; // the first block of each section after the first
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
        float x = 0, end_x = 0;
        std::string text;
        std::vector<Glyph> glyphs;
        std::uint32_t first = Item::no_source, last = Item::no_source; // the characters drawn
    } m_run;
};

// A quotation's bar, drawn beside each of its lines: its distance left of
// the quotation's text and its width (points), and its colour.
inline constexpr float quote_bar_offset = 12;
inline constexpr float quote_bar_width = 2.25f;
inline constexpr Rgb quote_bar_color{192, 198, 207};

// Notes' text runs without a size of their own are set at this size (points).
inline constexpr float note_size = 9;
bool takes_note_size(const document::ParagraphFormat& format, const document::RunStyle& style);
// What a field shows on page `page` (from 1) of `total` pages.
std::string field_text(document::Field field, std::size_t page, std::size_t total);
// The number printed for a note and its reference.
std::string note_number(std::size_t note);

// Whether a field shows the page count ("of M"), so the count needs a pass of its own.
bool shows_page_count(const document::Document& document);

// Lays the whole document out as often as "page N of M" needs: first a pass
// that counts the pages when a field shows the count, then the pass that
// shows it, and once more should that change the count. `pass` gives a fresh
// sink for each run (0, 1, 2); the last one given holds the pages. Returns
// the number of pages; `note_order`, when given, gets the last pass's order
// of numbered notes and `missing` the characters no face draws. `faces` may
// carry opened faces from run to run.
Result<std::size_t> typeset(const document::Document& document, const fonts::FontCatalog& catalog,
                            const std::function<PageSink&(std::size_t pass)>& pass, const CancelToken& cancel,
                            std::vector<std::size_t>* note_order = nullptr,
                            std::shared_ptr<OpenFaces> faces = nullptr, std::u32string* missing = nullptr,
                            SectionPages pages = SectionPages::Last);

} // namespace core::typeset

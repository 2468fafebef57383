// The editor's side of the one layout engine. The core typesetter places a
// document's text in points, exactly as the PDF export prints it; this
// adapter only turns its page model into screen pixels (pixels = points ×
// 1.3333334 × zoom, so line and page breaks never depend on the zoom) and
// answers the questions the editor's views ask: where the next block of a
// story goes on the pages (Pager), what a stacked story such as a cell or a
// note looks like at a wrap width (layout_flow), and which paragraph owns
// which lines (Placement). There is no second shaper, line breaker, face
// fallback or spacing rule here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "app/editor/page/page_grid.hpp"
#include "core/document/model.hpp"
#include "core/error/core_error.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/job/job_context.hpp"
#include "core/typeset/page_model.hpp"
#include "core/typeset/typesetter.hpp"

namespace app::editor::layout {

// A whole document laid out: pages in points, each shared between the
// layouts before and after an edit that left it alone.
struct DocumentLayout {
    std::vector<std::shared_ptr<const core::typeset::Page>> pages;
    std::vector<std::size_t> note_order; // notes in the order the layout numbered them
    std::size_t count() const { return pages.size(); }
    const core::typeset::Page& operator[](std::size_t page) const { return *pages[page]; }
};

// Lays the document out with the export's passes ("page N of M"), for a
// job of the blocking pool: the font catalog must not be first built on the
// UI thread. Pictures show when their format is one the PDF embeds.
// With `sheet`, everything goes onto one endless sheet (web layout).
core::Result<DocumentLayout> lay_out_document(const core::document::Document& document,
                                              const core::fonts::FontCatalog& catalog,
                                              const core::CancelToken& cancel = {},
                                              std::shared_ptr<core::typeset::OpenFaces> faces = nullptr,
                                              std::optional<core::typeset::Sheet> sheet = std::nullopt);

// Keeps a document's layout up to date across edits. After an edit, layout
// starts again at the page before the changed block and stops at the first
// page that starts where an old page started (same block, line, numbering
// and notes so far): the pages from there are the old ones. One thread owns
// a paginator at a time (the opening job may hand it to the UI thread).
class Paginator {
public:
    explicit Paginator(const core::fonts::FontCatalog& catalog) : m_catalog(&catalog) {}

    core::Result<void> lay_out(std::shared_ptr<const core::document::Document> document,
                               const core::CancelToken& cancel = {});
    struct Relaid {
        std::size_t first_page = 0; // index of the first page laid out again
        std::size_t pages_laid = 0;
        bool converged = false; // false: laid out to the end
    };
    // The document after an edit inside block `changed` that added `delta`
    // blocks after it (negative: removed them); 0 for a keystroke.
    core::Result<Relaid> relayout(std::shared_ptr<const core::document::Document> document, std::size_t changed,
                                  std::ptrdiff_t delta, const core::CancelToken& cancel = {});

    const DocumentLayout& layout() const { return m_layout; }
    const std::shared_ptr<const core::document::Document>& document() const { return m_document; }
    // Web layout's sheet from the next layout on; none: pages. A sheet is one
    // page, so every edit lays it out whole.
    void set_sheet(std::optional<core::typeset::Sheet> sheet) { m_sheet = sheet; }
    const std::optional<core::typeset::Sheet>& sheet() const { return m_sheet; }

private:
    const core::fonts::FontCatalog* m_catalog;
    std::optional<core::typeset::Sheet> m_sheet;
    std::shared_ptr<core::typeset::OpenFaces> m_faces = std::make_shared<core::typeset::OpenFaces>();
    std::shared_ptr<const core::document::Document> m_document;
    DocumentLayout m_layout;
};

// The style of one flow.
struct FlowStyle {
    // Search hits of the story: characters and the background they get.
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, page::Rgba>> hits;
    // Height in pixels to keep for each note, by note index.
    std::shared_ptr<const std::vector<float>> note_heights;
    float zoom = 1;
};

// The running state of pagination in pixels, passed from block to block of
// the body (web layout: `height` is infinite, so the page never advances).
struct Pager {
    std::vector<std::pair<std::size_t, std::size_t>> notes; // (page, note) in order of placement
    page::PageGrid grid;
    std::size_t page = 0;
    float height = 0;   // content height of a page, PageGrid::content_height
    float used = 0;     // of the current page
    float reserved = 0; // at the current page's foot, for its notes
    page::Point origin; // the flow widget's grid position; placed rows are relative to it

    static Pager start(const page::PageGrid& grid);
    // Places a block `height` tall: on the next page when it does not fit in
    // what is left of a page that holds something; its top-left corner.
    page::Point place(float height);
    struct Cursor {
        page::Point next; // where the next block goes
        float page_top = 0;
    };
    Cursor cursor() const;
};

// One paragraph of a laid-out flow.
struct Placement {
    std::vector<std::pair<std::size_t, std::size_t>> notes; // (character offset, note index)
    std::size_t first_row = 0;
    std::size_t rows = 0;
    float left = 0; // pixels: its lines' leftmost start
    float space_before = 0, space_after = 0;
};

// Drawn beside the text by a story view.
struct Marker {
    std::string text; // the list marker, as the typesetter printed it
    std::size_t row = 0; // the paragraph's first row
    float x = 0;         // right edge, relative to the flow's origin
};
using Decoration = std::variant<Marker>;

// A row of a flow in pixels, relative to the flow's origin.
struct Row {
    core::typeset::PlacedLine line; // in pixels
    std::size_t page = 0;            // with a pager: the page it went to
};

struct Flow {
    std::vector<Decoration> decorations;
    std::optional<Pager> pager; // as left after the flow, when one was given
    std::vector<Placement> paragraphs;
    std::vector<Row> rows;
    // The typesetter's page of the stacked flow, in points from its origin.
    core::typeset::Page laid;
    float height = 0; // pixels
};

// Lays a story's paragraphs out at `width` pixels with the typesetter's
// paragraph rules, stacked. With a pager, rows then go onto its pages whole,
// a row on an empty page staying where it is, and each note reference's
// reserved height moving with its row.
// `context` lends the pictures, notes and font table the paragraphs refer to;
// `faces`, when given, keeps what was opened and shaped for the next call.
Flow layout_flow(const std::vector<core::document::Paragraph>& paragraphs, float width, const FlowStyle& style,
                 std::optional<Pager> pager, const core::document::Document& context,
                 const core::fonts::FontCatalog& catalog, std::shared_ptr<core::typeset::OpenFaces> faces = nullptr);

} // namespace app::editor::layout

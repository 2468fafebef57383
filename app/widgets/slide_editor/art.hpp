// Painting one slide of the presentation model into a screen rectangle: the
// white page, pictures and other objects, tables, then text shapes, each
// group in document order. Text goes through the document layout engine and
// its glyph atlas; pictures through the editor's picture cache. The canvas
// passes hints (placeholder prompts, the text edited in place); thumbnails
// pass none. Nothing here changes the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/layout/layout.hpp"
#include "app/jobs/job_runner.hpp"
#include "core/presentation/presentation.hpp"

namespace app::widgets::slide_editor {
class Pictures;
}

namespace app::widgets::slide_editor::art {

namespace pres = core::document::presentation;
using pres::Frame;
using pres::TextAlign;
using pres::TextAnchor;
using pres::TextParagraph;

inline constexpr pres::color::Rgb default_text{0x1F, 0x23, 0x2B};

// Screen pixels per EMU of a slide `width` EMU wide shown `rect` wide.
float slide_scale(const ImRect& rect, std::int64_t width);
ImRect place(const Frame& frame, const ImRect& slide, std::int64_t width);
// The paragraphs' texts joined with "\n".
std::string paragraphs_text(const std::vector<TextParagraph>& paragraphs);
// The default size in points of a shape's text by its own size, else its role.
float default_size(const pres::TextShape& shape);

// The look of one character on screen.
struct CharFormat {
    float size = 0; // screen pixels
    pres::color::Rgb color = default_text;
    bool strong = false;
    bool italic = false;
    bool underline = false;
    friend bool operator==(const CharFormat&, const CharFormat&) = default;
};

// The formatted text of one text body: a format per code point, paragraph
// separators included; characters past the list take `base`.
struct Styler {
    CharFormat base;
    std::vector<CharFormat> formats;
    std::vector<std::uint8_t> levels;
    float indent = 0; // screen pixels per outline level

    static Styler make(const std::vector<TextParagraph>& paragraphs, float size, pres::color::Rgb color, float scale,
                       float floor);
    // The text cut into paragraphs of runs for the layout engine, in points
    // at zoom 1 (so a run's size is its screen size in pixels over 4/3).
    struct Job {
        std::vector<core::document::Paragraph> paragraphs;
        float width = 1; // pixels
    };
    Job job(std::string_view text, float wrap_width, TextAlign align) const;
    // Paragraph `number` of the text alone: `text` holds no "\n" and begins
    // at character `first`.
    core::document::Paragraph paragraph(std::string_view text, std::size_t first, std::size_t number,
                                        TextAlign align) const;
    // The styles of `now`, an edit of the text this styler was made for
    // (`was`), as the model gives them once it holds `now`: both unchanged
    // ends keep theirs; typed characters take those of the first run that
    // begins among the replaced ones, else of the character before them in
    // their paragraph, else of the one after, else of the paragraph's end.
    Styler retyped(std::u32string_view was, std::u32string_view now) const;
    // Changes whenever the look of some character does.
    std::uint64_t fingerprint() const;
};

// Laid-out flows by content and width, kept while they are drawn; one per
// editor, UI thread only.
class TextCache {
public:
    const editor::layout::Flow& lay_out(const Styler::Job& job);
    // Drops the flows not drawn since the previous call.
    void sweep();
    std::size_t size() const { return m_flows.size(); }

private:
    struct Entry {
        std::shared_ptr<const editor::layout::Flow> flow;
        bool used = false;
    };
    std::unordered_map<std::string, Entry> m_flows;
};

// The room the layout engine leaves above a flow's first line, in pixels:
// text in a shape begins at its inset, so it is left out.
float lead(const editor::layout::Flow& flow);

// What painting text needs besides the draw list.
struct TextPainter {
    TextCache& cache;
    editor::fonts::GlyphAtlas& atlas;
};

// Lays the text out inside `rect` less the insets and paints it, cut at the
// rectangle's edges. Nothing when the text is empty or its base size is
// below 1.5 pixels.
void paint_text(ImDrawList& list, TextPainter& painter, const ImRect& rect, const Styler& styler, std::string_view text,
                TextAlign align, TextAnchor anchor, float scale);

// A table cell's text as painted at `scale`.
Styler cell_styler(const pres::table::TableCell& cell, float scale);

// Screen edges of a table's grid.
struct Grid {
    std::vector<float> column_edges;
    std::vector<float> row_edges;
    // Rows as tall as their text needs, at least their own height: the text
    // is laid out (through `cache`) as it is painted.
    static std::optional<Grid> make(const pres::table::SlideTable& table, const ImRect& slide, std::int64_t width,
                                    TextCache& cache);
    std::optional<ImRect> cell(const pres::table::SlideTable& table, std::size_t row, std::size_t column) const;
    std::optional<std::pair<std::size_t, std::size_t>> hit(const pres::table::SlideTable& table, ImVec2 pos) const;
};

struct CanvasHints {
    std::optional<pres::edit::TextTarget> editing;
    std::string title_hint, body_hint, text_hint;
};

struct SlideArt {
    const pres::Presentation& presentation;
    Pictures& pictures;
    TextPainter text;
    std::int64_t width = 0, height = 0;
    // Decodes start only with a runner; icons of placeholders need the font.
    const jobs::JobRunner* runner = nullptr;
    ImFont* icons = nullptr;

    void paint(ImDrawList& list, const ImRect& rect, const pres::Slide& slide, const CanvasHints* hints);

private:
    void paint_object(ImDrawList& list, const ImRect& rect, const pres::SlideObject& object);
    void paint_table(ImDrawList& list, const ImRect& slide, std::size_t index, const pres::table::SlideTable& table,
                     const CanvasHints* hints);
    void paint_shape(ImDrawList& list, const ImRect& slide, std::size_t index, const pres::TextShape& shape,
                     const CanvasHints* hints);
};

ImU32 opaque(pres::color::Rgb colour);

} // namespace app::widgets::slide_editor::art

// The plain-text body's editable field on the shared layout engine: each
// hard line is a paragraph of the typesetter in one style, laid out only
// while it is in view (or holds the caret), so a frame costs the rows shown,
// not the text. Lines never laid out take a height estimated from their
// length; an edit lays out again only the lines it touched. The caret,
// selection and keys are the story text-edit widget's (text_edit.hpp) over
// the rows laid here, and highlights are backgrounds under the glyphs.
// Very long lines are laid out in pieces of about 2,000 characters, each
// from a break after a space where there is one, so a 2 MB line costs no
// more than its pieces in view; without wrapping each piece is a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "app/editor/fonts/glyph_atlas.hpp"
#include "app/editor/layout/layout.hpp"
#include "app/editor/plain/plain_text.hpp"
#include "app/editor/story/caret_map.hpp"
#include "app/editor/story/text_edit.hpp"
#include "app/ui/colour.hpp"
#include "app/ui/probe.hpp"

namespace app::ui {
class Ui;
}

namespace app::editor::plain {

// A background over characters [start, end).
struct Highlight {
    std::size_t start = 0, end = 0;
    ui::Premultiplied colour;
};

struct ViewLook {
    bool monospace = true;
    bool wrap = true;
    float font_px = 14;  // pixels per em
    float padding = 37.333336f; // around the text, inside the page
    bool editable = true;
    // False: the text alone on what lies beneath, with no page, margins or scroll bars
    // (a field in place over a slide's shape).
    bool page = true;
    core::document::Rgb colour{31, 35, 40};
    // Set: each line is laid as the paragraph this gives for it (the line's
    // index, its first character in the text, its text) instead of in the one
    // face above, so a field over text of several styles shows them. Called
    // only inside show(), with this frame's look. A new `styles` value lays
    // every line again.
    std::function<core::document::Paragraph(std::size_t line, std::size_t first, std::string_view text)> paragraph;
    std::uint64_t styles = 0;
};

class PlainView {
public:
    explicit PlainView(const core::fonts::FontCatalog* catalog = nullptr,
                       fonts::GlyphAtlas::Limits atlas = fonts::GlyphAtlas::Limits{});

    // Draws the page with the text in a scroll area of `size` at the cursor
    // and takes the pointer and keys given to it; `reveal` centres the row of
    // that character offset. True when the text changed.
    bool show(ui::Ui& ui, std::string_view id, ImVec2 size, PlainText& text, const ViewLook& look,
              std::span<const Highlight> highlights, std::optional<std::size_t> reveal);

    const story::TextEditState& state() const { return m_state; }
    void set_state(story::TextEditState state) { m_state = state; }
    bool focused() const { return m_focused; }
    void focus() { m_focused = true; }

    // Rectangles on screen, as drawn last, of characters [start, end) in the rows drawn.
    std::vector<ui::ProbeRect> rects(std::size_t start, std::size_t end) const;
    // Where the caret at a character offset stands, as drawn last (2 pixels wide); none out of view.
    std::optional<ui::ProbeRect> caret_rect(std::size_t position) const;
    // The first character of the top row in view, as drawn last.
    std::optional<std::size_t> first_visible() const { return m_first_visible; }
    // Pieces laid out since the view began (never per frame alone).
    std::uint64_t laid_count() const { return m_laid; }
    float scroll_y() const { return m_scroll_y; }

private:
    struct Piece {
        std::size_t begin = 0, end = 0;            // characters of the line
        std::size_t byte_begin = 0, byte_end = 0;  // bytes of the line
        std::shared_ptr<const layout::Flow> flow;  // none until laid out
        std::vector<story::CaretLine> carets;      // positions from the piece's start, y from its top, pixels
        float height = 0;                          // laid, else estimated
        float shift = 0;                           // of the laid rows up to the piece's top
    };
    struct Line {
        std::vector<Piece> pieces;  // empty until cut
        float height = 0;
    };
    struct Drawn {
        std::size_t line = 0, piece = 0;
        std::size_t base = 0;  // the piece's first character in the text
        ImVec2 origin;  // the piece's top-left on screen
    };

    void reset(const PlainText& text);
    void apply(PlainText& text);
    float estimate(std::size_t chars) const;
    void cut(const PlainText& text, std::size_t line);
    void lay(const PlainText& text, std::size_t line, std::size_t piece);
    const std::vector<double>& tops();
    // The line and piece at a height of the text (pixels from its top), laid out.
    std::pair<std::size_t, std::size_t> at_height(const PlainText& text, double y);
    // The piece holding a character offset, laid out; its top.
    std::pair<std::size_t, std::size_t> piece_of(const PlainText& text, std::size_t position);
    double piece_top(std::size_t line, std::size_t piece);
    // The caret lines of a piece in text positions and heights.
    std::vector<story::CaretLine> placed(const PlainText& text, std::size_t line, std::size_t piece);
    // The rows around the caret: its piece and the ones before and after.
    story::CaretMap caret_map(const PlainText& text);
    std::optional<std::size_t> hit(const PlainText& text, double x, double y);
    void input(ui::Ui& ui, PlainText& text, bool hovered, ImVec2 text_origin, float view_height);

    const core::fonts::FontCatalog* m_catalog;
    std::shared_ptr<core::typeset::OpenFaces> m_faces = std::make_shared<core::typeset::OpenFaces>();
    fonts::GlyphAtlas m_atlas;
    ViewLook m_look;
    bool m_styled = false;  // lines laid by the look's `paragraph`
    float m_width = 0;   // wrap width, pixels
    float m_pitch = 0;   // a laid row's height
    float m_widest = 0;  // of the rows laid
    std::vector<Line> m_lines;
    std::vector<double> m_tops;  // of each line, and the total; empty when stale
    std::uint64_t m_revision = ~std::uint64_t{0};
    std::uint64_t m_laid = 0;
    story::TextEditState m_state;
    bool m_focused = false;
    bool m_dragging = false;
    std::vector<Drawn> m_drawn;
    std::optional<std::size_t> m_first_visible;
    float m_scroll_y = 0;
    bool m_follow_caret = false;
};

} // namespace app::editor::plain

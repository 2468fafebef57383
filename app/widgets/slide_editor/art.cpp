/*
 * Draws a slide into an ImGui draw list at whatever size the given rectangle has, turning file
 * units (EMU) into pixels with one scale factor. Text goes through a Styler, which keeps one
 * format per character and builds a layout job; TextCache lays that job out or finds it again by
 * key, and paint_text() places the result inside the box. Grid works out table edges by measuring
 * cells through the same cache, and it also answers which cell lies under a point. SlideArt ties
 * these together for a whole slide, with optional hints that add placeholder prompts and leave out
 * the text being edited.
 */
#include "app/widgets/slide_editor/art.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/editor/layout/page_painter.hpp"
#include "app/editor/page/page_grid.hpp"
#include "app/widgets/slide_editor/pictures.hpp"
#include "core/fonts/font_catalog.hpp"
#include "core/presentation/edit.hpp"
#include "core/text/utf8.hpp"

namespace app::widgets::slide_editor::art {
namespace {

namespace doc = core::document;

constexpr ImU32 white = IM_COL32(255, 255, 255, 255);
constexpr ImU32 placeholder_fill = IM_COL32(0xEE, 0xF1, 0xF5, 255);
constexpr ImU32 placeholder_icon = IM_COL32(0x8A, 0x93, 0xA1, 255);
constexpr ImU32 cell_border = IM_COL32(0xB8, 0xBF, 0xC9, 255);
constexpr pres::color::Rgb hint_grey{0x9A, 0xA1, 0xAD};
constexpr char text_family[] = "DejaVu Sans";

// Fallback sizes in points, used through default_size() when a shape gives no size of its own.
float role_size(pres::PlaceholderRole role) {
    switch (role) {
    case pres::PlaceholderRole::Title: return 44;
    case pres::PlaceholderRole::Body: return 24;
    default: return 18;
    }
}

CharFormat format_of(const pres::runs::CharStyle& style, float size, pres::color::Rgb color, float scale, float floor) {
    CharFormat out;
    // Points become pixels by way of EMU, 12700 to the point. On a slide 12192000 wide drawn at
    // 960 pixels, 44 points give 558800 EMU and so 44 pixels. The floor keeps small text from
    // shrinking below a given pixel size.
    out.size = std::max(style.size.value_or(size) * 12700.0f * scale, floor);
    out.color = style.color.value_or(color);
    out.strong = style.bold;
    out.italic = style.italic;
    out.underline = style.underline;
    return out;
}

void append_utf8(std::string& out, char32_t c) { core::text::utf8::append(out, c); }

doc::Align align_of(TextAlign align) {
    switch (align) {
    case TextAlign::Center: return doc::Align::Center;
    case TextAlign::Right: return doc::Align::Right;
    default: return doc::Align::Left;
    }
}

doc::RunStyle run_style(const CharFormat& format) {
    doc::RunStyle style;
    style.bold = format.strong;
    style.italic = format.italic;
    style.underline = format.underline;
    // The layout takes points, so the pixel size is divided back here; paint_text() then paints at
    // scale 1.
    style.size = format.size / editor::page::px_per_point;
    style.color = doc::Rgb{format.color.red, format.color.green, format.color.blue};
    style.font = doc::Symbol(text_family);
    return style;
}

// Spells out the job as the cache key, so anything that alters the layout has to be in it. The
// font family is missing because run_style() gives all runs the same one. Numbers are rounded to
// two decimals, so widths of 200.001 and 200.004 share one entry.
void key_of(std::string& key, const Styler::Job& job) {
    key = fmt::format("{:.2f}|", job.width);
    for (const auto& paragraph : job.paragraphs) {
        key += fmt::format("p{}:{:.2f}|", int(paragraph.format.align), paragraph.format.first_line_indent);
        for (const auto& run : paragraph.runs) {
            const auto& s = run.style;
            // The byte count before the text marks where it ends, so a '|' typed by the user can't
            // make two jobs look alike. The colour is read without a test; run_style() has set it.
            key += fmt::format("r{:.2f}{}{}{}{:02x}{:02x}{:02x}:{}|", s.size.value_or(0), int(s.bold), int(s.italic),
                               int(s.underline), s.color->red, s.color->green, s.color->blue, run.text.size());
            key += run.text;
        }
    }
}

} // namespace

ImU32 opaque(pres::color::Rgb colour) { return IM_COL32(colour.red, colour.green, colour.blue, 255); }

// Pixels per EMU. A width below 2 counts as 1, which rules out dividing by zero.
float slide_scale(const ImRect& rect, std::int64_t width) {
    return rect.GetWidth() / float(width < 2 ? 1 : width);
}

ImRect place(const Frame& frame, const ImRect& slide, std::int64_t width) {
    const float s = slide_scale(slide, width);
    const ImVec2 min(slide.Min.x + float(frame.x) * s, slide.Min.y + float(frame.y) * s);
    return {min, ImVec2(min.x + float(frame.cx) * s, min.y + float(frame.cy) * s)};
}

// Puts one newline between paragraphs and none after the last, the same counting that
// Styler::make() uses for its formats.
std::string paragraphs_text(const std::vector<TextParagraph>& paragraphs) {
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            out += '\n';
        out += paragraphs[i].text();
    }
    return out;
}

float default_size(const pres::TextShape& shape) { return shape.size.value_or(role_size(shape.role)); }

// Flattens paragraphs into one format per code point of the joined text, plus one for each newline
// between paragraphs. "ab" and "cd" give 5 formats, with index 2 for the newline. Sizes are
// already in pixels, so a Styler holds for one scale only.
Styler Styler::make(const std::vector<TextParagraph>& paragraphs, float size, pres::color::Rgb color, float scale,
                    float floor) {
    Styler styler;
    for (std::size_t p = 0; p < paragraphs.size(); ++p) {
        const auto& paragraph = paragraphs[p];
        for (const auto& run : paragraph.runs) {
            const CharFormat format = format_of(run.style, size, color, scale, floor);
            // Counts code points, not bytes: "é" takes two bytes in UTF-8 but one format.
            styler.formats.insert(styler.formats.end(), core::text::utf8::length(run.text), format);
        }
        if (p + 1 < paragraphs.size())
            styler.formats.push_back(format_of(paragraph.end, size, color, scale, floor));
        styler.levels.push_back(paragraph.level);
    }
    if (!styler.formats.empty())
        styler.base = styler.formats.back();
    else if (!paragraphs.empty())
        styler.base = format_of(paragraphs.back().end, size, color, scale, floor);
    else
        styler.base = format_of({}, size, color, scale, floor);
    // One level of indent is 457200 EMU, half an inch, in pixels at this scale.
    styler.indent = 457200.0f * scale;
    return styler;
}

// Builds one layout paragraph from a line without its newline. `first` is the code point index of
// the line's start in the whole text and selects formats; `number` is the paragraph's index and
// selects the level.
core::document::Paragraph Styler::paragraph(std::string_view text, std::size_t first, std::size_t number,
                                            TextAlign align) const {
    doc::Paragraph paragraph;
    paragraph.format.align = align_of(align);
    paragraph.format.space_before = 0;
    paragraph.format.space_after = 0;
    paragraph.format.line_spacing = 1;
    const float level = number < levels.size() ? float(levels[number]) : 0.0f;
    paragraph.format.first_line_indent = level * indent / editor::page::px_per_point;
    // Characters beyond the stored formats take the base format, so a Styler with no formats at
    // all, as used for prompts, still styles any text.
    const auto at = [&](std::size_t n) -> const CharFormat& { return n < formats.size() ? formats[n] : base; };
    std::size_t n = first;
    const CharFormat* last = nullptr;  // into formats or base, which outlive the loop
    std::string piece;
    auto flush = [&] {
        if (!piece.empty() && last)
            paragraph.runs.push_back(doc::Run::plain(std::move(piece), run_style(*last)));
        piece.clear();
    };
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = core::text::utf8::next(text, i);
        const CharFormat& format = at(n++);
        // Neighbours with equal formats are merged into one run. The flush must come before `last`
        // moves on, since it styles the finished piece with the old format.
        if (last && !(*last == format))
            flush();
        last = &format;
        append_utf8(piece, c);
    }
    flush();
    // An empty paragraph keeps the height of its end mark.
    if (paragraph.runs.empty())
        paragraph.runs.push_back(doc::Run::plain(std::string(), run_style(at(first))));
    return paragraph;
}

// Splits the text at newlines. Empty text gives one empty paragraph, and a trailing newline gives
// an empty last one. A width that insets have pushed below 1 is raised to 1.
Styler::Job Styler::job(std::string_view text, float wrap_width, TextAlign align) const {
    Job out;
    out.width = std::max(wrap_width, 1.0f);
    std::size_t first = 0;
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        out.paragraphs.push_back(paragraph(line, first, out.paragraphs.size(), align));
        if (end == text.size())
            break;
        // The extra 1 steps over the newline, which has a format of its own: in "ab\ncd" the
        // second line starts at format 3.
        first += core::text::utf8::length(line) + 1;
        start = end + 1;
    }
    return out;
}

// Carries formats over an edit by comparing the texts before and after. The common start and end
// keep their formats, and what lies between is treated as typed and gets a single format.
Styler Styler::retyped(std::u32string_view was, std::u32string_view now) const {
    if (was == now)
        return *this;
    const auto at = [&](std::size_t n) -> const CharFormat& { return n < formats.size() ? formats[n] : base; };
    std::size_t i = 0;
    while (i < was.size() && i < now.size() && was[i] == now[i])
        ++i;
    std::size_t c = 0;
    // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix takes 2, so the
    // suffix is limited to 0 and one typed character remains.
    while (c < std::min(was.size(), now.size()) - i && was[was.size() - 1 - c] == now[now.size() - 1 - c])
        ++c;
    const std::size_t g = was.size() - c;  // the replaced characters are [i, g) of `was`
    // Where the paragraph holding `i` ends in `was`: its end mark's style.
    std::size_t end = i;
    while (end < was.size() && was[end] != U'\n')
        ++end;
    // Looks for the typed format in order: the first replaced character that opens a paragraph or
    // differs from the one before it, then the character before the edit, then the one after it,
    // and last the end of the paragraph. Newlines are passed over in the first three.
    const CharFormat* typed = nullptr;
    for (std::size_t k = i; k < g && !typed; ++k)
        if (was[k] != U'\n' && (k == 0 || was[k - 1] == U'\n' || !(at(k) == at(k - 1))))
            typed = &at(k);
    if (!typed && i > 0 && was[i - 1] != U'\n')
        typed = &at(i - 1);
    if (!typed && g < was.size() && was[g] != U'\n')
        typed = &at(g);
    if (!typed)
        typed = &at(end);
    Styler out = *this;
    out.formats.clear();
    out.formats.reserve(now.size());
    // Suffix characters are matched from the end. With 10 characters before, 12 after and a suffix
    // of 3, new index 9 reads old format 7. The unsigned subtraction may wrap, but adding
    // was.size() brings it back.
    for (std::size_t n = 0; n < now.size(); ++n)
        out.formats.push_back(n < i ? at(n) : n >= now.size() - c ? at(n - now.size() + was.size()) : *typed);
    // Paragraphs added by the edit take the level of the one it began in.
    const auto count = [](std::u32string_view text) { return std::size_t(std::count(text.begin(), text.end(), U'\n')); };
    // `p` is the paragraph where the edit begins, found by counting the newlines before it.
    const std::size_t p = count(was.substr(0, i)), had = count(was), has = count(now);
    if (p < out.levels.size()) {
        const auto after = out.levels.begin() + std::ptrdiff_t(p) + 1;
        // Levels {0, 1, 2} become {0, 1, 1, 2} when paragraph 1 is split, and {0, 1} when
        // paragraph 2 is joined to it. The erase is capped at the levels that follow `p`.
        if (has > had)
            out.levels.insert(after, has - had, out.levels[p]);
        else
            out.levels.erase(after, after + std::ptrdiff_t(std::min(had - has, out.levels.size() - p - 1)));
    }
    return out;
}

// Hashes the styling only. Text, wrap width and alignment aren't part of a Styler, so a caller
// must compare those separately.
std::uint64_t Styler::fingerprint() const {
    // FNV-1a over every field that reaches the layout.
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&](const void* data, std::size_t size) {
        for (std::size_t k = 0; k < size; ++k)
            hash = (hash ^ static_cast<const unsigned char*>(data)[k]) * 1099511628211ull;
    };
    const auto format = [&](const CharFormat& f) {
        mix(&f.size, sizeof f.size);
        // Fields are copied out one by one, as hashing the whole struct could take in padding
        // bytes with random content.
        const unsigned char bytes[] = {f.color.red, f.color.green, f.color.blue, f.strong, f.italic, f.underline};
        mix(bytes, sizeof bytes);
    };
    format(base);
    for (const auto& f : formats)
        format(f);
    mix(levels.data(), levels.size());
    mix(&indent, sizeof indent);
    return hash;
}

// Returns the stored flow for an equal job and lays out only new ones. The flow is held by
// pointer, so the reference survives growth of the map, but not the sweep() that drops its entry.
const editor::layout::Flow& TextCache::lay_out(const Styler::Job& job) {
    std::string key;
    key_of(key, job);
    auto [at, fresh] = m_flows.try_emplace(std::move(key));
    if (fresh) {
        static const doc::Document context;
        at->second.flow = std::make_shared<const editor::layout::Flow>(editor::layout::layout_flow(
            job.paragraphs, job.width, {}, std::nullopt, context, core::fonts::FontCatalog::shared()));
    }
    at->second.used = true;
    return *at->second.flow;
}

// Drops flows not asked for since the previous sweep, then clears the marks. A flow used just now
// survives this call and goes at the next one unless lay_out() returns it again.
void TextCache::sweep() {
    std::erase_if(m_flows, [](const auto& entry) { return !entry.second.used; });
    for (auto& [key, entry] : m_flows)
        entry.used = false;
}

// Pixels between the top of the flow and its first body line. Callers subtract this so that text
// starts right at the inset and the gap doesn't count as height.
float lead(const editor::layout::Flow& flow) {
    for (const auto& line : flow.laid.lines)
        if (line.source.story == core::typeset::Source::Story::Body)
            return line.top * editor::page::px_per_point;
    return 0;
}

void paint_text(ImDrawList& list, TextPainter& painter, const ImRect& rect, const Styler& styler, std::string_view text,
                TextAlign align, TextAnchor anchor, float scale) {
    // Text under 1.5 pixels, as on tiny thumbnails, would be unreadable and isn't laid out.
    if (text.empty() || styler.base.size < 1.5f)
        return;
    // The box is inset by 0.1 inch at the sides and 0.05 inch at top and bottom, in EMU.
    // Grid::make() uses the same figures, so both must change together.
    const float left = rect.Min.x + 91440.0f * scale, right = rect.Max.x - 91440.0f * scale;
    const float top = rect.Min.y + 45720.0f * scale, bottom = rect.Max.y - 45720.0f * scale;
    const auto& flow = painter.cache.lay_out(styler.job(text, right - left, align));
    const float above = lead(flow), height = flow.height - above;
    float y = top;
    if (anchor == TextAnchor::Bottom)
        y = bottom - height;
    else if (anchor == TextAnchor::Center)
        y = (top + bottom) / 2 - height / 2;
    // Lifts the flow by its lead. With top 10, bottom 110, height 40 and a lead of 5, centred text
    // starts at 40 and the flow is placed at 35.
    y -= above;
    const ImVec2 clip_min = list.GetClipRectMin(), clip_max = list.GetClipRectMax();
    // PushClipRect() is told not to intersect with the current clip, so that is done by hand here;
    // an empty overlap means nothing would show.
    const ImVec2 cmin(std::max(clip_min.x, rect.Min.x), std::max(clip_min.y, rect.Min.y));
    const ImVec2 cmax(std::min(clip_max.x, rect.Max.x), std::min(clip_max.y, rect.Max.y));
    if (cmin.x >= cmax.x || cmin.y >= cmax.y)
        return;
    list.PushClipRect(cmin, cmax, false);
    editor::layout::paint_page(list, flow.laid, ImVec2(left, y), 1.0f, painter.atlas, nullptr);
    list.PopClipRect();
}

Styler cell_styler(const pres::table::TableCell& cell, float scale) {
    return Styler::make(cell.paragraphs, 18, default_text, scale, 0);
}

// Turns column widths and measured row heights into running pixel edges, one more than there are
// columns or rows. Gives nothing for a table without a frame, columns or rows.
std::optional<Grid> Grid::make(const pres::table::SlideTable& table, const ImRect& slide, std::int64_t width,
                               TextCache& cache) {
    if (!table.frame || table.columns.empty() || table.rows.empty())
        return std::nullopt;
    const float s = slide_scale(slide, width);
    Grid grid;
    float x = slide.Min.x + float(table.frame->x) * s;
    grid.column_edges.push_back(x);
    for (const auto column : table.columns)
        grid.column_edges.push_back(x += float(column) * s);
    // An empty cell still holds one line of its end mark's size.
    const auto measure = [&](const pres::table::TableCell& cell, std::int64_t cell_width) -> std::int64_t {
        const float wrap = (float(cell_width) - 2 * 91440.0f) * s;
        const Styler styler = cell_styler(cell, s);
        const auto& flow = cache.lay_out(styler.job(cell.text(), wrap, TextAlign::Left));
        const float height = flow.height - lead(flow);
        // The pixel height goes back to EMU, since laid_rows() works in file units, and the top
        // and bottom insets are added. The test on `s` avoids dividing by zero in a rectangle
        // without width.
        return pres::saturate(double(height) / double(s > 0 ? s : 1)) + 2 * 45720;
    };
    float y = slide.Min.y + float(table.frame->y) * s;
    grid.row_edges.push_back(y);
    for (const auto height : pres::table::laid_rows(table, measure))
        grid.row_edges.push_back(y += float(height) * s);
    return grid;
}

std::optional<ImRect> Grid::cell(const pres::table::SlideTable& table, std::size_t row, std::size_t column) const {
    const std::size_t columns = column_edges.size() - 1, rows = row_edges.size() - 1;
    if (row >= table.rows.size() || row >= rows || column >= table.rows[row].cells.size() || column >= columns)
        return std::nullopt;
    const auto& cell = table.rows[row].cells[column];
    // Spans past the grid (up to 2^64 - 1 in a file) stop at its edge.
    const auto end = [](std::size_t from, std::uint64_t span, std::size_t limit) {
        // A span of 0 counts as 1. The cap is applied before adding, so a huge span can't
        // overflow: in 4 columns, a span of 5 from column 2 gives 2 + min(5, 2) = 4.
        return from + std::size_t(std::min<std::uint64_t>(std::max<std::uint64_t>(span, 1), limit - from));
    };
    const std::size_t right = end(column, cell.grid_span, columns);
    const std::size_t bottom = end(row, cell.row_span, rows);
    return ImRect(column_edges[column], row_edges[row], column_edges[right], row_edges[bottom]);
}

// Edges count as inside on all sides, so a point on a shared border goes to the first match, the
// upper or left cell.
std::optional<std::pair<std::size_t, std::size_t>> Grid::hit(const pres::table::SlideTable& table, ImVec2 pos) const {
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
            // A merged cell has no area of its own to hit; paint_table() skips it too.
            if (table.rows[r].cells[c].merged)
                continue;
            const auto rect = cell(table, r, c);
            if (rect && pos.x >= rect->Min.x && pos.x <= rect->Max.x && pos.y >= rect->Min.y && pos.y <= rect->Max.y)
                return std::pair{r, c};
        }
    return std::nullopt;
}

namespace {

void ellipse(ImDrawList& list, const ImRect& rect, ImU32 fill, std::optional<ImU32> outline) {
    const ImVec2 centre = rect.GetCenter();
    const float rx = rect.GetWidth() / 2, ry = rect.GetHeight() / 2;
    // One segment for every two pixels of the larger radius, between 24 and 96: a radius of 100
    // gives 50.
    const int segments = std::clamp(int(std::max(rx, ry) / 2), 24, 96);
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * IM_PI * float(i) / float(segments);
        list.PathLineTo(ImVec2(centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)));
    }
    // Filling empties the path, which is why the outline builds it again. Without a visible fill
    // the points must be cleared, or they would join the next path drawn.
    if ((fill >> IM_COL32_A_SHIFT) != 0)
        list.PathFillConvex(fill);
    else
        list.PathClear();
    if (!outline)
        return;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * IM_PI * float(i) / float(segments);
        list.PathLineTo(ImVec2(centre.x + rx * std::cos(a), centre.y + ry * std::sin(a)));
    }
    list.PathStroke(*outline, ImDrawFlags_Closed, 1.0f);
}

void arrow(ImDrawList& list, const ImRect& rect, ImU32 fill, std::optional<ImU32> outline) {
    const float h = rect.GetHeight(), w = rect.GetWidth(), cy = rect.GetCenter().y;
    // The head is half as long as the arrow is high, but never longer than the arrow. At 100 by 40
    // it takes 20 pixels and the shaft is 20 high.
    const float head = std::min(h / 2, w), start = rect.Max.x - head;
    if ((fill >> IM_COL32_A_SHIFT) != 0) {
        list.AddRectFilled(ImVec2(rect.Min.x, cy - h / 4), ImVec2(start, cy + h / 4), fill);
        list.AddTriangleFilled(ImVec2(start, rect.Min.y), ImVec2(rect.Max.x, cy), ImVec2(start, rect.Max.y), fill);
    }
    if (!outline)
        return;
    // The outline follows the joined contour, so no line shows between shaft and head.
    const ImVec2 contour[] = {{rect.Min.x, cy - h / 4}, {start, cy - h / 4}, {start, rect.Min.y}, {rect.Max.x, cy},
                              {start, rect.Max.y},      {start, cy + h / 4}, {rect.Min.x, cy + h / 4}};
    list.AddPolyline(contour, 7, *outline, ImDrawFlags_Closed, 1.0f);
}

const char* object_icon(pres::ObjectKind kind) {
    switch (kind) {
    case pres::ObjectKind::Picture: return "\uE2CA";
    case pres::ObjectKind::Chart: return "\uE150";
    case pres::ObjectKind::Diagram: return "\uE67C";
    default: return "\uE1DA";
    }
}

} // namespace

// Paints by kind: objects first, then tables, then shapes on top. Indices are passed along because
// hints name the edited text by its position in these lists. Null hints give the plain slide
// without prompts.
void SlideArt::paint(ImDrawList& list, const ImRect& rect, const pres::Slide& slide, const CanvasHints* hints) {
    list.AddRectFilled(rect.Min, rect.Max, white);
    for (const auto& object : slide.objects)
        if (object.frame)
            paint_object(list, place(*object.frame, rect, width), object);
    for (std::size_t i = 0; i < slide.tables.size(); ++i)
        paint_table(list, rect, i, slide.tables[i], hints);
    for (std::size_t i = 0; i < slide.shapes.size(); ++i)
        if (slide.shapes[i].frame)
            paint_shape(list, rect, i, slide.shapes[i], hints);
}

// Shows the picture once it is ready; until then, or for an object without a part, a grey box with
// an icon stands in.
void SlideArt::paint_object(ImDrawList& list, const ImRect& rect, const pres::SlideObject& object) {
    if (object.part) {
        const auto shown = pictures.picture(presentation, *object.part, runner);
        if (shown.state == Pictures::State::Ready) {
            list.AddImage(shown.texture, rect.Min, rect.Max);
            return;
        }
    }
    list.AddRectFilled(rect.Min, rect.Max, placeholder_fill);
    // The icon takes 30 percent of the shorter side, at most 40 pixels: a 100 by 60 box gets 18.
    const float size = std::min(std::min(rect.GetWidth(), rect.GetHeight()) * 0.3f, 40.0f);
    if (size < 1.5f || !icons)
        return;
    const char* icon = object_icon(object.kind);
    const ImVec2 extent = icons->CalcTextSizeA(size, 1e9f, 0, icon);
    const ImVec2 centre = rect.GetCenter();
    list.AddText(icons, size, ImVec2(centre.x - extent.x / 2, centre.y - extent.y / 2), placeholder_icon, icon);
}

void SlideArt::paint_table(ImDrawList& list, const ImRect& slide, std::size_t index,
                           const pres::table::SlideTable& table, const CanvasHints* hints) {
    const auto grid = Grid::make(table, slide, width, text.cache);
    if (!grid)
        return;
    const float scale = slide_scale(slide, width);
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        for (std::size_t c = 0; c < table.rows[r].cells.size(); ++c) {
            const auto& cell = table.rows[r].cells[c];
            const auto rect = cell.merged ? std::nullopt : grid->cell(table, r, c);
            if (!rect)
                continue;
            list.AddRectFilled(rect->Min, rect->Max, cell.fill ? opaque(*cell.fill) : white);
            list.AddRect(ImVec2(rect->Min.x - 0.5f, rect->Min.y - 0.5f), ImVec2(rect->Max.x + 0.5f, rect->Max.y + 0.5f),
                         cell_border, 0, 0, 1.0f);
            const pres::edit::TextTarget target{pres::edit::TextTarget::Cell{index, r, c}};
            // The cell's fill and border are already drawn; only its stored text is left out
            // during editing.
            if (hints && hints->editing == target)
                continue;
            const Styler styler = cell_styler(cell, scale);
            paint_text(list, text, *rect, styler, cell.text(), TextAlign::Left, cell.anchor, scale);
        }
}

// Needs a shape with a frame, which paint() checks. Text is drawn last so that it lies over the
// fill.
void SlideArt::paint_shape(ImDrawList& list, const ImRect& slide, std::size_t index, const pres::TextShape& shape,
                           const CanvasHints* hints) {
    const ImRect rect = place(*shape.frame, slide, width);
    const float scale = slide_scale(slide, width);
    const ImU32 fill = shape.fill ? opaque(*shape.fill) : 0;
    const std::optional<ImU32> outline = shape.line ? std::optional(opaque(*shape.line)) : std::nullopt;
    if (shape.fill || outline) {
        using pres::edit::Geometry;
        if (shape.geometry == Geometry::Ellipse) {
            ellipse(list, rect, fill, outline);
        } else if (shape.geometry == Geometry::Arrow) {
            arrow(list, rect, fill, outline);
        } else {
            float rounding = 0;
            // The corner radius is about a sixth of the shorter side: 120 pixels give 20.
            if (shape.geometry == Geometry::Rounded)
                rounding = std::clamp(std::round(std::min(rect.GetWidth(), rect.GetHeight()) * 0.1667f), 0.0f, 255.0f);
            if (shape.fill)
                list.AddRectFilled(rect.Min, rect.Max, fill, rounding);
            if (outline)
                list.AddRect(ImVec2(rect.Min.x + 0.5f, rect.Min.y + 0.5f), ImVec2(rect.Max.x - 0.5f, rect.Max.y - 0.5f),
                             *outline, rounding, 0, 1.0f);
        }
    }
    const pres::edit::TextTarget target{pres::edit::TextTarget::Shape{index}};
    if (hints && hints->editing == target)
        return;
    // Prompts appear only on an empty placeholder and only when hints are given, so they stay out
    // of plain renderings.
    if (hints && shape.placeholder && shape.is_empty()) {
        list.AddRect(ImVec2(rect.Min.x + 0.5f, rect.Min.y + 0.5f), ImVec2(rect.Max.x - 0.5f, rect.Max.y - 0.5f),
                     opaque(hint_grey), 0, 0, 1.0f);
        const std::string& prompt = shape.role == pres::PlaceholderRole::Title  ? hints->title_hint
                                    : shape.role == pres::PlaceholderRole::Body ? hints->body_hint
                                                                                : hints->text_hint;
        Styler styler;
        styler.base = format_of({}, default_size(shape), hint_grey, scale, 0);
        styler.indent = 457200.0f * scale;
        paint_text(list, text, rect, styler, prompt, shape.align, shape.anchor, scale);
        return;
    }
    const Styler styler = Styler::make(shape.paragraphs, default_size(shape), shape.color.value_or(default_text), scale, 0);
    paint_text(list, text, rect, styler, shape.text(), shape.align, shape.anchor, scale);
}

} // namespace app::widgets::slide_editor::art

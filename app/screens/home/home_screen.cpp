/*
 * Draws the start page anew each frame and turns clicks into navigation, file opening or changes
 * to the recent list. `show` first lets `RecentMeta` advance its background read, then lays out
 * the hero cards, the quick actions and the recent files, whose rows take their metadata from the
 * cached table. The click handlers in the drop zone and the recent list only note what was chosen
 * while widgets are being laid out, and act once the layout is done. The constant tables near the
 * top are indexed by enum values, which ties their order to the enums in the header.
 */
#include "app/screens/home/home_screen.hpp"

#include <array>
#include <chrono>
#include <system_error>

#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/home_cards.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"

namespace app::screens::home {
namespace {

namespace cards = widgets::home_cards;
using files::FileKind;
using route::Route;
using ui::Premultiplied;

// The tools wizard's modes of the two quick actions.
constexpr std::uint8_t merge_mode = 0;
constexpr std::uint8_t compress_mode = 6;

struct ActionRow {
    std::string_view title, hint;
    Premultiplied colour;
    std::string_view icon;
};

// Indexed by the numeric value of `QuickAction`, so the rows must stay in the enum's order. `Ocr`
// has the value 3 and finds the fourth row, "home.action_ocr". An enumerator inserted in the
// middle needs its row at the same position, or each later action shows its neighbour's title and
// colour.
constexpr std::array<ActionRow, 9> action_rows = {{
    {"home.text_translate", "home.text_translate_hint", {37, 99, 235, 255}, "\uE4A2"},
    {"home.action_viewer", "home.action_viewer_hint", {37, 99, 235, 255}, "\uE0E6"},
    {"home.action_translate", "home.action_translate_hint", {124, 58, 237, 255}, "\uE23A"},
    {"home.action_ocr", "home.action_ocr_hint", {8, 145, 178, 255}, "\uEBB6"},
    {"home.action_convert", "home.action_convert_hint", {234, 88, 12, 255}, "\uE0A0"},
    {"home.action_merge", "home.action_merge_hint", {5, 150, 105, 255}, "\uED3E"},
    {"home.action_compress", "home.action_compress_hint", {202, 138, 4, 255}, "\uE958"},
    {"home.action_ask", "home.action_ask_hint", {219, 39, 119, 255}, "\uE16E"},
    {"home.action_write", "home.action_write_hint", {79, 70, 229, 255}, "\uE3AC"},
}};

// The order of the tiles on the page. `TextTranslate` is left out because it has a large card of
// its own in the hero. A clicked tile is reported as a position in this array, not as an enum
// value.
constexpr std::array<QuickAction, 8> grid = {QuickAction::Viewer,  QuickAction::Translate, QuickAction::Ocr,
                                             QuickAction::Convert, QuickAction::Merge,     QuickAction::Compress,
                                             QuickAction::Ask,     QuickAction::Write};

const ActionRow& row_of(QuickAction action) { return action_rows[static_cast<std::size_t>(action)]; }

struct RecentRow {
    std::string_view label, icon;
};
// Indexed by `RecentAction`. `recent` casts a button's position to the enum, both to decide
// whether it is enabled and to carry out its click, so swapping two rows here would make a button
// run the other's action.
constexpr std::array<RecentRow, 4> recent_rows = {{
    {"home.open", "\uE5DE"},
    {"home.translate_file", "\uE4A2"},
    {"job.show_in_folder", "\uE256"},
    {"home.forget", "\uE4F6"},
}};

struct KindLook {
    Premultiplied colour;
    std::string_view icon;
};
// A file of unknown kind, an OCR model and a dictionary share the grey generic look. Text files
// have the same grey but an icon of their own.
KindLook kind_look(std::optional<FileKind> kind) {
    if (!kind)
        return {{100, 116, 139, 255}, "\uE230"};
    switch (*kind) {
    case FileKind::Pdf: return {{220, 38, 38, 255}, "\uE702"};
    case FileKind::Image: return {{5, 150, 105, 255}, "\uEA24"};
    case FileKind::Office: return {{37, 99, 235, 255}, "\uEB1E"};
    case FileKind::Text: return {{100, 116, 139, 255}, "\uEB35"};
    case FileKind::OcrModel:
    case FileKind::Dictionary: break;
    }
    return {{100, 116, 139, 255}, "\uE230"};
}

Premultiplied accent_of(const ui::Ui& ui) { return ui.visuals().accent; }

Premultiplied scaled(Premultiplied colour, float f) { return theme::scaled(colour, f); }

// When the dialog returns no path, nothing is opened and the page stays as it is.
void pick_and_open(ui::Ui& ui, context::AppCtx& ctx) {
    if (auto path = widgets::file_picker::pick_document(ui.platform().dialogs(), ctx.i18n))
        ctx.open_document(*path);
}

// Runs inside the job that `RecentMeta::refresh` starts. The `error_code` overloads turn a missing
// or unreadable file into an empty result instead of an exception, so one bad path does not end
// the read of the others.
std::optional<FileMeta> read_meta(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return std::nullopt;
    const auto written = std::filesystem::last_write_time(path, ec);
    if (ec)
        return std::nullopt;
    // The file clock's epoch is not specified by the standard, so the time is converted to the
    // system clock before it is counted as Unix seconds.
    const auto system = std::chrono::file_clock::to_sys(written);
    return FileMeta{size, std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count()};
}

} // namespace

// `Forget` works for a missing file too, since otherwise its row could not be removed on its own.
// The other actions need the file to exist, and translation also needs a known kind among the four
// listed, which excludes OCR models and dictionaries.
bool enabled(RecentAction action, bool exists, std::optional<FileKind> kind) {
    switch (action) {
    case RecentAction::Open:
    case RecentAction::ShowInFolder: return exists;
    case RecentAction::Translate:
        return exists && kind &&
               (*kind == FileKind::Pdf || *kind == FileKind::Image || *kind == FileKind::Office ||
                *kind == FileKind::Text);
    case RecentAction::Forget: return true;
    }
    return false;
}

std::string file_meta(const i18n::I18n& i18n, const FileMeta& meta, std::int64_t now) {
    std::string text = files::human_size(i18n, meta.size);
    // This test must come before the cast to unsigned. With `now` 1000 and `modified` 1005 the
    // difference of -5 would otherwise wrap to an enormous age. Equal times pass and give an age
    // of 0.
    if (meta.modified > now)
        return text;
    const auto elapsed = static_cast<std::uint64_t>(now - meta.modified);
    return text + " \u00B7 " + cards::Age::of(elapsed).text(i18n);
}

// Called once per frame from `show`, and never waits for the disk. While a job runs it only polls,
// so at most one read is in flight. Once the job has finished, its table is taken over, and the
// same call goes on to decide whether another read is due.
void RecentMeta::refresh(const jobs::JobRunner& runner, const std::vector<std::filesystem::path>& paths,
                         std::chrono::steady_clock::time_point now, std::chrono::steady_clock::duration max_age) {
    if (m_job) {
        m_job->poll();
        // A list that changes during a read is not picked up here. `m_asked` still holds the old
        // list, so the comparison below notices the change once this job is done.
        if (!m_job->finished())
            return;
        // The outer test asks whether the job handed back a result, the inner one whether that
        // result is a success. If either fails, the previous table stays in use and the rows keep
        // their last known metadata.
        if (auto result = m_job->take_result(); result && *result)
            m_table = std::move(**result);
        m_job.reset();
        // Set after a failed read as well, so a failure is retried after `max_age` instead of on
        // the very next frame.
        m_read_at = now;
    }
    // Before the first read has ended there is no time, which counts as stale, so even an empty
    // list gets one read. With the default of 5 seconds, a read taken over at second 10 is
    // repeated by the first call at second 15 or later, or sooner if the list changes.
    const bool stale = !m_read_at || now - *m_read_at >= max_age;
    if (paths == m_asked && !stale)
        return;
    m_asked = paths;
    // The list is captured by value because the job runs on after this call returns and the
    // caller's list may change meanwhile. The job fills a table of its own, and `m_table` is
    // replaced only in `refresh`, so the two need no lock.
    m_job.emplace(runner.spawn([paths](core::JobContext&) -> core::Result<Table> {
        Table table;
        // Each path asked for gets an entry, with an empty value if it could not be read. `of`
        // relies on this to tell a missing file from one that has not been read yet.
        for (const auto& path : paths)
            table[path] = read_meta(path);
        return table;
    }));
}

// A path without an entry is reported as not read. That is the state of a file just added to the
// list, until the next finished read brings a table that contains it.
RecentMeta::Known RecentMeta::of(const std::filesystem::path& path) const {
    const auto found = m_table.find(path);
    if (found == m_table.end())
        return {};
    return {true, found->second};
}

void HomeScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    // Comes before the layout so that a read which has just finished already shows in this frame.
    m_meta.refresh(ctx.jobs, ctx.ui.recent, ui.now());
    widgets::page::page(ui, [&](ui::Ui& ui) {
        const auto& v = ui.visuals();
        ui::text_block(ui, "home.welcome", ctx.i18n.t("home.welcome"),
                       {.family = ui::Family::Strong, .points = 26, .colour = widgets::packed(v.strong_text)});
        ui::text_block(ui, "home.subtitle", ctx.i18n.t("home.subtitle"), {.colour = widgets::packed(v.weak_text)});
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        hero(ui, ctx);
        ImGui::Dummy(ImVec2(0, ui.px(24)));
        quick_actions(ui, ctx);
        ImGui::Dummy(ImVec2(0, ui.px(12)));
        recent(ui, ctx);
    });
}

// Places the two large cards side by side, or one below the other when less than 640 scaled pixels
// are available. In the stacked form the text card gets a minimum height of 0 and keeps its
// natural size.
void HomeScreen::hero(ui::Ui& ui, context::AppCtx& ctx) {
    const float width = ImGui::GetContentRegionAvail().x;
    const float gap = ui.px(12);
    if (width < ui.px(640)) {
        drop_zone(ui, ctx);
        ImGui::Dummy(ImVec2(0, gap));
        text_translate(ui, ctx, 0);
        return;
    }
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // The drop zone takes 60 percent of what remains after the gap. At a width of 1000 and a gap
    // of 12 that is 592.8, which leaves 395.2 for the text card.
    const float left = 0.6f * (width - gap);
    ImGui::BeginGroup();
    {
        // `edge` is destroyed at the end of this block, before the text card is placed, so it
        // applies to the drop zone alone.
        widgets::RightEdge edge(origin.x + left);
        drop_zone(ui, ctx);
    }
    ImGui::EndGroup();
    // Read directly after `EndGroup`, while the group is still ImGui's last item. The height is in
    // screen pixels, and it is divided by the font scale below because `text_translate` puts its
    // minimum height through `ui.px` again.
    const float drop_height = ImGui::GetItemRectSize().y;
    ImGui::SetCursorScreenPos(ImVec2(origin.x + left + gap, origin.y));
    ImGui::BeginGroup();
    text_translate(ui, ctx, drop_height / ui.fonts().scale());
    ImGui::EndGroup();
    // Continues below the taller of the two cards. The item rectangle is now that of the
    // right-hand group, which is why the drop zone's height had to be saved earlier.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, std::max(origin.y + drop_height, ImGui::GetItemRectMax().y)));
    // Moving the cursor alone does not extend ImGui's content area, so an item without height is
    // submitted to claim the full width down to this point.
    ImGui::Dummy(ImVec2(width, 0));
}

void HomeScreen::drop_zone(ui::Ui& ui, context::AppCtx& ctx) {
    const Premultiplied accent = accent_of(ui);
    // Files dragged over the window raise the resting fill from 0.05 to 0.16 of the accent colour,
    // stronger than the 0.09 used for the mouse.
    const bool hovering = ui.platform().files_hovering();
    const cards::SurfaceStyle style{
        .stroke = {1.5f, scaled(accent, 0.4f)},
        .hover_stroke = {1.5f, accent},
        .fill = scaled(accent, hovering ? 0.16f : 0.05f),
        .hover_fill = scaled(accent, 0.09f),
        .left = 24, .right = 24, .top = 28, .bottom = 28,
    };
    bool open = false;
    const auto response = cards::surface(ui, "home.drop", style, [&] {
        const float width = ImGui::GetContentRegionAvail().x;
        const float x = ImGui::GetCursorScreenPos().x;
        ImGui::SetCursorScreenPos(ImVec2(x + (width - ui.px(56)) / 2, ImGui::GetCursorScreenPos().y));
        cards::badge(ui, "home.drop.badge", "\uE61E", accent, scaled(accent, 0.14f), 56);
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        // Goes back to the left edge, since the texts below centre themselves within `width` and
        // must start from `x`.
        ImGui::SetCursorScreenPos(ImVec2(x, ImGui::GetCursorScreenPos().y));
        ui::text_block(ui, "home.drop_title", ctx.i18n.t("home.drop_title"),
                       {.width = width, .align = ui::TextAlign::Centre, .family = ui::Family::Strong, .points = 19});
        ui::text_block(ui, "home.drop_formats", ctx.i18n.t("home.drop_formats"),
                       {.width = width, .align = ui::TextAlign::Centre,
                        .colour = widgets::packed(ui.visuals().weak_text)});
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        const std::string label = "\uE256  " + std::string(ctx.i18n.t("home.open_file"));
        const float button = std::max(ui::button_size(ui, label).x + ui.px(32), ui.px(120));
        // The lower bound of 0 keeps a button wider than the card from starting to the left of it.
        ImGui::SetCursorScreenPos(ImVec2(x + std::max(0.0f, (width - button) / 2), ImGui::GetCursorScreenPos().y));
        open = widgets::primary_button(ui, "home.open_file", label);
    });
    // The button lies inside a surface that is itself clickable. Joining both in one condition
    // opens a single dialog even if a click is reported by both, and it does so after the surface
    // has been completed.
    if (open || response.clicked)
        pick_and_open(ui, ctx);
}

void HomeScreen::text_translate(ui::Ui& ui, context::AppCtx& ctx, float min_height) {
    const Premultiplied blue{37, 99, 235, 255};
    const Premultiplied white{255, 255, 255, 255};
    // The card's blue mixed with 10 percent white. Adding 0.5 makes the cast round instead of
    // truncate: red 37 becomes 58.8 and is stored as 59, green 99 becomes 115 and blue 235 becomes
    // 237.
    const Premultiplied hover{
        static_cast<std::uint8_t>(37 + (255 - 37) * 0.1f + 0.5f),
        static_cast<std::uint8_t>(99 + (255 - 99) * 0.1f + 0.5f),
        static_cast<std::uint8_t>(235 + (255 - 235) * 0.1f + 0.5f),
        255,
    };
    const cards::SurfaceStyle style{
        .stroke = {}, .hover_stroke = {}, .fill = blue, .hover_fill = hover,
        .left = 24, .right = 24, .top = 28, .bottom = 28,
    };
    const ActionRow& row = row_of(QuickAction::TextTranslate);
    const auto response = cards::surface(ui, "home.text_translate", style, [&] {
        const float top = ImGui::GetCursorScreenPos().y;
        ImGui::BeginGroup();
        // Colours are premultiplied, so four equal values mean white at that opacity. 46 is about
        // 18 percent, and the 217 used for the hint is about 85 percent.
        cards::badge(ui, "home.text_translate.badge", row.icon, white, {46, 46, 46, 46}, 44);
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        ui::text_block(ui, "home.text_translate.title", ctx.i18n.t(row.title),
                       {.family = ui::Family::Strong, .points = 19, .colour = widgets::packed(white)});
        ui::text_block(ui, "home.text_translate.hint", ctx.i18n.t(row.hint),
                       {.colour = widgets::packed({217, 217, 217, 217})});
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        ui::text_block(ui, "home.text_translate.start", std::string(ctx.i18n.t("home.start")) + "  \uE06C",
                       {.family = ui::Family::Strong, .points = 15, .colour = widgets::packed(white)});
        ImGui::EndGroup();
        // `min_height` is meant for the whole card, so the 28 of padding above and the 28 below
        // are taken off first. A drop zone 300 high leaves 244 for the content. A minimum of 0
        // yields 0 here and adds no filler.
        const float wanted = ui.px(std::max(min_height - 56, 0.0f));
        // The filler's own item spacing counts towards the height.
        const float short_by = wanted - (ImGui::GetItemRectMax().y - top) - ImGui::GetStyle().ItemSpacing.y;
        if (short_by > 0)
            ImGui::Dummy(ImVec2(0, short_by));
    });
    if (response.clicked)
        ctx.navigate(Route::TextTranslate, {});
}

void HomeScreen::quick_actions(ui::Ui& ui, context::AppCtx& ctx) {
    const bool dark = ui.visuals().dark;
    ui::text_block(ui, "home.quick_actions", ctx.i18n.t("home.quick_actions"),
                   {.family = ui::Family::Strong, .points = 16, .colour = widgets::packed(ui.visuals().strong_text)});
    std::vector<cards::Tile> tiles;
    for (QuickAction action : grid) {
        const ActionRow& row = row_of(action);
        tiles.push_back({std::string(row.icon), std::string(ctx.i18n.t(row.title)), std::string(ctx.i18n.t(row.hint)),
                         cards::tint(row.colour, dark)});
    }
    const auto clicked = cards::tile_grid(ui, "home.actions", tiles);
    if (!clicked)
        return;
    // The index counts within `grid`, so it has to be looked up there and not cast to the enum.
    // Index 0 is `Viewer`, whose enum value is 1.
    switch (grid[*clicked]) {
    case QuickAction::Viewer: pick_and_open(ui, ctx); break;
    // No tile stands for `TextTranslate`, as `grid` omits it. The label keeps the switch complete.
    case QuickAction::TextTranslate:
    case QuickAction::Translate: ctx.navigate(Route::TextTranslate, {}); break;
    case QuickAction::Ocr: ctx.navigate(Route::Ocr, {}); break;
    case QuickAction::Convert: ctx.navigate(Route::Convert, {}); break;
    case QuickAction::Merge:
        // Merging and compressing lead to the same route. Only the mode carried in the intent
        // tells the tools screen which one was asked for.
        ctx.navigate_with(Route::Tools, {}, context::Intent{context::Intent::Tools{merge_mode}});
        break;
    case QuickAction::Compress:
        ctx.navigate_with(Route::Tools, {}, context::Intent{context::Intent::Tools{compress_mode}});
        break;
    case QuickAction::Ask: ctx.navigate(Route::Ask, {}); break;
    case QuickAction::Write: ctx.navigate(Route::Ai, {}); break;
    }
}

// Draws the heading, the button that clears the list, and either a framed notice or one row per
// file. `list` refers to the live list in the context, so clicks are stored in `clear` and
// `chosen` and applied only after the loop has finished.
void HomeScreen::recent(ui::Ui& ui, context::AppCtx& ctx) {
    const auto& v = ui.visuals();
    const auto& list = ctx.ui.recent;
    const float width = ImGui::GetContentRegionAvail().x;
    const float left = ImGui::GetCursorScreenPos().x;
    const float top = ImGui::GetCursorScreenPos().y;
    ui::text_block(ui, "home.recent", ctx.i18n.t("home.recent"),
                   {.family = ui::Family::Strong, .points = 16, .colour = widgets::packed(v.strong_text)});
    // Remembers where the heading ends, because the cursor next jumps back up to put the clear
    // button on the same line.
    const float below = ImGui::GetCursorScreenPos().y;
    bool clear = false;
    if (!list.empty()) {
        const std::string label(ctx.i18n.t("home.clear_recent"));
        // The small font must be set before the label is measured, or the button would not end at
        // the right edge.
        ImGui::PushFont(ui.font(ui::Family::Proportional, ui::text_size::small));
        ImGui::SetCursorScreenPos(ImVec2(left + width - ui::button_size(ui, label).x, top));
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(widgets::packed(v.weak_text)));
        clear = ui::button(ui, "home.clear_recent", label);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ImGui::SetCursorScreenPos(ImVec2(left, std::max(below, ImGui::GetItemRectMax().y + ImGui::GetStyle().ItemSpacing.y)));
    }
    const cards::SurfaceStyle frame{
        .stroke = v.noninteractive.border, .hover_stroke = v.noninteractive.border,
        .fill = v.window_fill, .hover_fill = v.window_fill,
        .left = list.empty() ? 18.0f : 6.0f, .right = list.empty() ? 18.0f : 6.0f,
        .top = list.empty() ? 18.0f : 6.0f, .bottom = list.empty() ? 18.0f : 6.0f,
    };
    // Holds a copy of the path, so it stays valid when the chosen action or the clear button
    // changes the list it came from.
    std::optional<std::pair<RecentAction, std::filesystem::path>> chosen;
    ImGui::BeginGroup();
    if (list.empty()) {
        const float inner = width - ui.px(36);
        ImGui::SetCursorScreenPos(ImVec2(left + ui.px(18), ImGui::GetCursorScreenPos().y + ui.px(18)));
        ImGui::BeginGroup();
        ui::text_block(ui, "home.recent.icon", "\uE1A0",
                       {.width = inner, .align = ui::TextAlign::Centre, .points = 26,
                        .colour = widgets::packed(v.weak_text)});
        ui::text_block(ui, "home.recent_empty", ctx.i18n.t("home.recent_empty"),
                       {.width = inner, .align = ui::TextAlign::Centre, .colour = widgets::packed(v.weak_text)});
        ImGui::EndGroup();
        const ImVec2 max(left + width, ImGui::GetItemRectMax().y + ui.px(18));
        // The frame is drawn after the texts because its height is known only once their group has
        // ended. It lies 18 scaled pixels outside the group.
        ImGui::GetWindowDrawList()->AddRect(ImVec2(left, ImGui::GetItemRectMin().y - ui.px(18)), max,
                                            widgets::packed(v.noninteractive.border.colour), ui.px(10));
        ImGui::SetCursorScreenPos(ImVec2(left, max.y));
        ImGui::Dummy(ImVec2(width, 0));
    } else {
        const std::int64_t now = ctx.clock().unix_seconds();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ui.px(4)));
        for (std::size_t n = 0; n < list.size(); ++n) {
            const auto& path = list[n];
            const auto kind = files::kind_of(path);
            const auto known = m_meta.of(path);
            // A file not read yet counts as existing, so its buttons do not flicker off while the
            // first read runs. Its metadata text stays empty until then. Only a finished read
            // without metadata shows the file as missing.
            const bool exists = !known.read || known.meta.has_value();
            std::string meta;
            if (known.read)
                meta = known.meta ? file_meta(ctx.i18n, *known.meta, now) : std::string(ctx.i18n.t("home.missing"));
            std::vector<cards::RowButton> buttons;
            for (std::size_t a = 0; a < recent_rows.size(); ++a)
                buttons.push_back({std::string(recent_rows[a].icon), std::string(ctx.i18n.t(recent_rows[a].label)),
                                   enabled(static_cast<RecentAction>(a), exists, kind)});
            const KindLook look = kind_look(kind);
            const cards::ListRow row{std::string(look.icon), cards::tint(look.colour, v.dark), files::file_name(path),
                                     files::parent_dir(path).string(), meta, exists};
            const auto response = cards::list_row(ui, "home.recent." + std::to_string(n), row, buttons);
            // A button takes precedence over the row it sits on. Clicking the row of a missing
            // file does nothing, though its forget button still works.
            if (response.button)
                chosen.emplace(static_cast<RecentAction>(*response.button), path);
            else if (response.clicked && exists)
                chosen.emplace(RecentAction::Open, path);
        }
        ImGui::PopStyleVar();
    }
    ImGui::EndGroup();
    (void)frame;

    if (clear) {
        ctx.ui.recent.clear();
        ctx.persist_ui();
    }
    if (!chosen)
        return;
    const auto& [action, path] = *chosen;
    switch (action) {
    case RecentAction::Open: ctx.open_document(path); break;
    case RecentAction::Translate: ctx.navigate(Route::TextTranslate, {path}); break;
    case RecentAction::ShowInFolder: ctx.reveal_path(path); break;
    case RecentAction::Forget: ctx.forget(path); break;
    }
}

} // namespace app::screens::home

/*
 * Draws a background job from the state its handle holds, anew each frame. progress_labeled turns
 * the progress into a text and a fraction for the spinner row and the bar, and its button only
 * sets the cancel flag, so the view reads as cancelling until the job finishes. outputs_panel
 * polls first, then picks the running view, the file rows or the failure with a retry row, and
 * returns the user's choice for the caller to act on. Rows are laid out by CentredRow, which needs
 * each item's size before the item is drawn, and the bar records probes of its geometry.
 */
#include "app/ui/job_view.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <imgui.h>

#include "app/files/files.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/layout.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/widgets.hpp"

namespace app::widgets::job_view {
namespace {

constexpr ImU32 error_colour = IM_COL32(220, 38, 38, 255);
constexpr ImU32 success_colour = IM_COL32(22, 163, 74, 255);
constexpr float bar_height = 10;    // points
constexpr float bar_min_width = 96; // points
constexpr float spinner_radius = 8; // points

// Puts an icon glyph and its text in one string, so both are measured and drawn as one item.
std::string glyph_text(std::string_view glyph, std::string_view text) { return fmt::format("{}  {}", glyph, text); }

// Describes the item submitted last, so it must be called before another item follows.
ui::ProbeRect last_item() {
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    return {min.x, min.y, max.x, max.y};
}

// A row as high as an interactive control, its items centred vertically.
class CentredRow {
public:
    // Takes the row's top left from the cursor at construction, so nothing may move the cursor
    // between that and the first item.
    explicit CentredRow(float height) : m_top(ImGui::GetCursorScreenPos()), m_height(height), m_x(m_top.x) {}
    // Moves the cursor to where an item of `size` goes, after the previous one.
    void next(ImVec2 size) {
        // In a row 24 high an item of 16 starts 4 lower; an item taller than the row starts at its
        // top.
        ImGui::SetCursorScreenPos(ImVec2(m_x, m_top.y + std::max(0.0f, (m_height - size.y) / 2)));
        m_x += size.x + ImGui::GetStyle().ItemSpacing.x;
    }
    // Places an item at an absolute screen x and leaves the position for next() as it was.
    void at(float x, ImVec2 size) {
        ImGui::SetCursorScreenPos(ImVec2(x, m_top.y + std::max(0.0f, (m_height - size.y) / 2)));
    }
    // Items were placed by hand and may have different heights. Going back to the top and
    // reserving the full height makes the following content start below the row, whatever was
    // drawn last.
    void end() {
        ImGui::SetCursorScreenPos(m_top);
        ImGui::Dummy(ImVec2(0, m_height));
    }
    float height() const { return m_height; }

private:
    ImVec2 m_top;
    float m_height;
    float m_x;
};

// The spinner may be taller than a control at small font sizes, so the larger of the two decides.
float row_height(ui::Ui& ui) { return std::max(ImGui::GetFrameHeight(), ui.px(2 * spinner_radius)); }

// Passes the end explicitly because a string_view need not be null-terminated.
ImVec2 text_size(std::string_view text) { return ImGui::CalcTextSize(text.data(), text.data() + text.size()); }

void coloured_label(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ui::label(ui, id, text);
    ImGui::PopStyleColor();
}

// Spinner, then one line of text, in a centred row.
void spinner_row(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 text_colour) {
    // Code points not baked yet are recorded here and get their glyphs at the next atlas build.
    ui.fonts().add_text(text);
    CentredRow row(row_height(ui));
    row.next(ImVec2(ui.px(2 * spinner_radius), ui.px(2 * spinner_radius)));
    ui::spinner(ui, spinner_radius, packed(ui.visuals().accent));
    row.next(text_size(text));
    coloured_label(ui, id, text, text_colour);
    row.end();
}

void progress_bar(ui::Ui& ui, std::string_view id, float fraction) {
    const auto& v = ui.visuals();
    // In pixels: the available width, but at least 96 points in a narrow container.
    float width = std::max(ImGui::GetContentRegionAvail().x, ui.px(bar_min_width));
    ImU32 track = packed(v.inactive.weak_fill);
    ImU32 fill = v.dark ? IM_COL32(96, 156, 250, 255) : IM_COL32(37, 99, 235, 255);
    std::string name(id);
    // Exactly 0 stands for an unknown total as well as for nothing done yet; both show the
    // sweeping segment instead of an empty track.
    if (fraction == 0.0f) {
        // The bar scales its width from points, while `width` is already in pixels; dividing first
        // avoids scaling twice.
        ui::indeterminate_bar(ui, width / ui.fonts().scale(), bar_height, track, fill);
        // The bar ends with its own Dummy item, so last_item() still gives the bar's rectangle
        // here.
        ui::Probe probe{name, ui::Role::Panel, "animated", last_item()};
        ui.probes().record(std::move(probe));
        return;
    }
    // More done than the total would otherwise draw the fill past the track.
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    ImVec2 size(width, ui.px(bar_height));
    ImGui::Dummy(size);
    ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ImDrawList* list = ImGui::GetWindowDrawList();
    float rounding = size.y / 2;
    list->AddRectFilled(min, max, track, rounding);
    // A fraction of 0.25 on a track 400 pixels wide fills the first 100.
    ImVec2 filled(min.x + size.x * fraction, max.y);
    list->AddRectFilled(min, filled, fill, rounding);
    ui.probes().record({name, ui::Role::Panel, fmt::format("{}", fraction), last_item()});
    ui.probes().record({name + ".fill", ui::Role::Panel, {}, {min.x, min.y, filled.x, max.y}});
}

// Exactly `points` from the item above to the next one, in place of the
// toolkit's own item spacing.
void space(ui::Ui& ui, float points) {
    // ImGui has already added the item spacing below the last item, so it is taken back first.
    // With a spacing of 4 at scale 1, asking for 12 moves the cursor down by 8.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + ui.px(points));
}

// Cancelling is a request: the flag is set at once, but the job counts as running until it is
// finished.
bool cancel_pending(const JobState& job) { return job.token.is_cancelled() && !job.finished; }

} // namespace

std::string progress_label(const i18n::I18n& i18n, std::uint64_t done, std::uint64_t total) {
    // Also keeps the division below from dividing by zero.
    if (total == 0) return std::string(i18n.t("job.working"));
    // Wide enough that no count overflows on the way.
    __extension__ typedef unsigned __int128 Wide;
    // Capping at the total limits the result to 100, and integer division rounds down: 1 of 3
    // gives 33, 199 of 200 gives 99. The product is taken in 128 bits because a count above about
    // 1.8e17 times 100 would not fit in 64.
    auto percent = static_cast<std::uint64_t>(static_cast<Wide>(std::min(done, total)) * 100 / total);
    std::string done_text = std::to_string(done), total_text = std::to_string(total),
                percent_text = std::to_string(percent);
    return i18n.tf("job.progress", {{"done", done_text}, {"total", total_text}, {"percent", percent_text}});
}

std::string progress_text(const i18n::I18n& i18n, const core::Progress& progress) {
    if (progress.kind == core::ProgressKind::Step) return progress_label(i18n, progress.done, progress.total);
    std::string text = i18n.tf("job.downloading_model", {{"name", progress.label}});
    // The size is left out while the total is unknown.
    if (progress.total != 0) text += fmt::format(" ({})", files::human_size(i18n, progress.total));
    return text;
}

void progress_labeled(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const JobState& job,
                      std::optional<std::string_view> label) {
    std::string text(i18n.t("job.working"));
    // Stays 0 without progress or without a total, which progress_bar shows as the sweeping
    // segment.
    float fraction = 0;
    if (job.progress) {
        text = progress_text(i18n, *job.progress);
        if (job.progress->total != 0)
            fraction = static_cast<float>(job.progress->done) / static_cast<float>(job.progress->total);
    }
    // Replaces the text only; the bar still follows the job's progress. A pending cancel in turn
    // takes precedence over the label.
    if (label) text = *label;
    bool pending = cancel_pending(job);
    std::string base(id);
    spinner_row(ui, base + ".text", pending ? i18n.t("job.cancelling") : std::string_view(text),
                ImGui::GetColorU32(ImGuiCol_Text));
    progress_bar(ui, base + ".bar", fraction);
    space(ui, 12);
    // Disabled once a cancel is pending, so a second click has no effect while the job winds down.
    if (ui::button(ui, base + ".cancel", glyph_text("\uE4F6", i18n.t("job.cancel")),
                   pending ? ui::Enabled::No : ui::Enabled::Yes))
        job.token.cancel();
}

void inline_status(ui::Ui& ui, std::string_view id, ViewContext& context, const JobState& job) {
    std::string base(id);
    if (job.finished) {
        // A job that finished without an error draws nothing, so the owner can put its content in
        // this place.
        if (job.error) ui::text_block(ui, base + ".error", context.error_text(*job.error), {.colour = error_colour});
        return;
    }
    spinner_row(ui, base + ".text", context.i18n().t("job.loading"), packed(ui.visuals().weak_text));
}

bool retry_button(ui::Ui& ui, std::string_view id, ViewContext& context, const jobs::JobError& error) {
    // A cancelled job ended by the user's own choice, so no retry is offered and no space is
    // taken.
    if (error.is<jobs::JobError::Cancelled>()) return false;
    const auto& i18n = context.i18n();
    std::string base(id);
    space(ui, 6);
    std::string caption = glyph_text("\uE036", i18n.t("common.retry"));
    CentredRow row(ImGui::GetFrameHeight());
    // The size comes first because the row must place the cursor before the button is drawn.
    row.next(ui::button_size(ui, caption));
    bool clicked = ui::button(ui, base, caption);
    if (error.is<jobs::JobError::Offline>()) {
        std::string_view note = i18n.t("common.needs_internet");
        ui.fonts().add_text(note);
        row.next(text_size(note));
        coloured_label(ui, base + ".note", note, packed(ui.visuals().weak_text));
    }
    row.end();
    return clicked;
}

void finished(ui::Ui& ui, std::string_view id, ViewContext& context, const std::filesystem::path& path) {
    const auto& i18n = context.i18n();
    std::string base(id);
    std::string name = files::file_name(path);
    std::string open = glyph_text("\uE5DE", i18n.t("job.open_file"));
    std::string reveal = glyph_text("\uE256", i18n.t("job.show_in_folder"));
    // A file name can hold characters from any script, unlike the fixed texts around it.
    ui.fonts().add_text(name);
    float left = ImGui::GetCursorScreenPos().x;
    // Measured before the row starts, since placing items moves the cursor and changes the
    // remaining width.
    float right = left + ImGui::GetContentRegionAvail().x;
    CentredRow row(ImGui::GetFrameHeight());
    row.next(text_size("\uE23A"));
    ui::label(ui, base + ".icon", "\uE23A");
    row.next(text_size(name));
    ui::label(ui, base + ".name", name);
    // Refers to the name label, so this check has to stay directly after it.
    if (ImGui::IsItemHovered()) {
        std::string full = path.string();
        // The path goes in as an argument, because a percent sign in it would be read as a format
        // directive.
        ImGui::SetTooltip("%s", full.c_str());
    }
    // Right to left: Show in folder is the rightmost.
    ImVec2 reveal_size = ui::button_size(ui, reveal), open_size = ui::button_size(ui, open);
    float gap = ImGui::GetStyle().ItemSpacing.x;
    row.at(right - reveal_size.x, reveal_size);
    if (ui::button(ui, base + ".reveal", reveal)) context.reveal_path(path);
    // With the right edge at 800, widths of 120 and 100 and a gap of 8, Show in folder starts at
    // 680 and Open file at 572.
    row.at(right - reveal_size.x - gap - open_size.x, open_size);
    if (ui::button(ui, base + ".open", open)) context.open_path(path);
    row.end();
}

OutputsAction outputs_panel(ui::Ui& ui, std::string_view id, ViewContext& context,
                            jobs::JobHandle<std::vector<std::filesystem::path>>& handle) {
    // Comes before any state is read, so that a job finishing now shows its result in this same
    // frame.
    handle.poll();
    OutputsAction action = OutputsAction::None;
    const auto& i18n = context.i18n();
    const auto& v = ui.visuals();
    std::string base(id);
    ui::begin_card(ui, base, {.margin = 18, .rounding = 10, .fill = packed(v.window_fill),
                              .stroke = packed(v.noninteractive.border.colour),
                              .stroke_width = v.noninteractive.border.width});
    const auto& result = handle.result();
    if (!handle.finished()) {
        // A null label keeps the text derived from the job's progress.
        progress_labeled(ui, base + ".progress", i18n, handle, std::nullopt);
    } else if (result && result->has_value()) {
        std::string title = glyph_text("\uE184", i18n.t("job.done"));
        ui.fonts().add_text(title);
        ImFont* strong = theme::strong_font(ui, 17);
        // The strong font may be null; push and pop test the same pointer so that ImGui's font
        // stack stays balanced.
        if (strong) ImGui::PushFont(strong);
        coloured_label(ui, base + ".title", title, success_colour);
        if (strong) ImGui::PopFont();
        space(ui, 12);
        const auto& files = **result;
        // The index in the id keeps the buttons of two files with the same name apart.
        for (std::size_t i = 0; i < files.size(); ++i)
            finished(ui, fmt::format("{}.file.{}", base, i), context, files[i]);
    } else if (result) {
        const jobs::JobError& error = result->error();
        ui::text_block(ui, base + ".error", glyph_text("\uE4E2", context.error_text(error)),
                       {.colour = error_colour});
        if (retry_button(ui, base + ".retry", context, error)) action = OutputsAction::Retry;
    }
    // Closes the card on every path, which is why no branch above returns early.
    ui::end_card(ui);
    // Sits outside the card and appears after success and failure alike, so a cancelled job, which
    // gets no retry row, still offers a way on.
    if (handle.finished()) {
        space(ui, 12);
        if (primary_button(ui, base + ".start_over", i18n.t("wizard.start_over"))) action = OutputsAction::StartOver;
    }
    return action;
}

} // namespace app::widgets::job_view

/*
 * Lets the user pick one of eight page tools and gather its settings, then runs it as a job. The
 * mode in `settings` steers the rest: accepts and multiple tell the task screen which files to
 * keep, options draws the fields of that mode, and ready decides whether a run may start. Fields
 * of other modes keep their values while hidden. start copies the settings, so later edits do not
 * reach a running job.
 */
#include "app/screens/task/tools_flow.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/form.hpp"

namespace app::screens::tools {

namespace {

// The tail is joined on as it is, so it must bring its own separator, as "_hint" does.
std::string key_of(Mode mode, std::string_view tail = "") {
    return "tools." + std::string(mode_word(mode)) + std::string(tail);
}

// True for an empty text as well, since all_of holds on an empty range.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

void text_row(ui::Ui& ui, context::AppCtx& ctx, std::string_view id, std::string_view label_key, std::string& text,
              std::string_view hint_key) {
    widgets::form::field_label(ui, std::string(id) + ".label", ctx.i18n.t(label_key));
    widgets::form::text_field(ui, id, {text, ctx.i18n.t(hint_key), std::nullopt});
    ImGui::Dummy(ImVec2(0, ui.px(8)));
}

// Eight segments do not fit one row at narrow widths: two rows of four.
void mode_rows(ui::Ui& ui, context::AppCtx& ctx, Mode& mode) {
    for (std::uint8_t row = 0; row < 2; ++row) {
        std::vector<std::string> labels;
        for (std::uint8_t i = 0; i < 4; ++i)
            labels.emplace_back(ctx.i18n.t(key_of(static_cast<Mode>(row * 4 + i))));
        // Read again for each row: after a click in the first row, the second already sees the new
        // mode and marks nothing.
        auto current = static_cast<std::size_t>(mode);
        // Mode number 5 is segment 1 of row 1; row 0 then gets 4, one past its last segment, so
        // nothing is marked there. A click on segment 2 of row 1 gives mode 6. This needs the
        // modes to be numbered 0 to 7 in display order.
        std::size_t selected = current / 4 == row ? current % 4 : labels.size();
        if (auto clicked = widgets::form::segmented(ui, "tools.modes." + std::to_string(row), labels, selected))
            mode = static_cast<Mode>(row * 4 + *clicked);
        ImGui::Dummy(ImVec2(0, ui.px(4)));
    }
}

} // namespace

// The task screen filters its list by this on each draw, so a switch between Images and a PDF mode
// drops the files already chosen.
std::vector<files::FileKind> ToolsFlow::accepts() const {
    return {settings.mode == Mode::Images ? files::FileKind::Image : files::FileKind::Pdf};
}

bool ToolsFlow::multiple() const { return settings.mode == Mode::Merge || settings.mode == Mode::Images; }

void ToolsFlow::choose_mode(ui::Ui& ui, context::AppCtx& ctx) {
    widgets::section_title(ui, "tools.choose", ctx.i18n.t("tools.choose"));
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    mode_rows(ui, ctx, settings.mode);
    widgets::hint(ui, "tools.mode_hint", ctx.i18n.t(key_of(settings.mode, "_hint")));
    ImGui::Dummy(ImVec2(0, ui.px(12)));
}

// Checks only that the needed input is there, not that page texts make sense: "abc" as ranges
// passes. Merge needs two files, while splitting into single pages needs no text.
bool ToolsFlow::ready(const Paths& files) const {
    switch (settings.mode) {
    case Mode::Merge: return files.size() >= 2;
    case Mode::Images: return !files.empty();
    case Mode::Split: return !files.empty() && (!settings.split_by_ranges || !blank(settings.ranges));
    case Mode::Delete: return !files.empty() && !blank(settings.pages);
    case Mode::Reorder: return !files.empty() && !blank(settings.new_order);
    case Mode::Watermark: return !files.empty() && !blank(settings.watermark_text);
    // Rotate is ready with its pages field blank, unlike Delete, which needs a text.
    case Mode::Rotate:
    case Mode::Compress: return !files.empty();
    }
    return false;
}

bool ToolsFlow::options(ui::Ui& ui, context::AppCtx& ctx, const Paths& files) {
    const auto& i18n = ctx.i18n;
    auto& s = settings;
    switch (s.mode) {
    case Mode::Merge:
    case Mode::Images:
        widgets::form::field_label(ui, "tools.order", i18n.t("tools.order"));
        widgets::hint(ui, "tools.order_hint", i18n.t("tools.order_hint"));
        break;
    case Mode::Split: {
        widgets::form::field_label(ui, "tools.split_mode", i18n.t("tools.split_mode"));
        std::vector<std::string> ways{std::string(i18n.t("tools.split_each")), std::string(i18n.t("tools.split_ranges"))};
        if (auto clicked = widgets::form::segmented(ui, "tools.split", ways, s.split_by_ranges ? 1 : 0))
            s.split_by_ranges = *clicked == 1;
        ImGui::Dummy(ImVec2(0, ui.px(8)));
        // Tested after the click above, so the field appears or goes in the same frame. The typed
        // ranges stay in the settings while it is hidden.
        if (s.split_by_ranges)
            text_row(ui, ctx, "tools.ranges", "tools.ranges", s.ranges, "tools.ranges_hint");
        break;
    }
    case Mode::Rotate: {
        // Rotate and Delete edit the same `pages` text, so what is typed in one mode shows up in
        // the other.
        text_row(ui, ctx, "tools.pages", "tools.pages", s.pages, "tools.pages_all_hint");
        widgets::form::field_label(ui, "tools.angle.label", i18n.t("tools.angle"));
        static constexpr int angles[] = {90, 180, 270};
        std::vector<std::string> labels;
        std::size_t selected = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            labels.push_back(std::to_string(angles[i]) + "\u00B0");
            // Finds the segment for the stored angle: 180 marks index 1, and a click on index 2
            // stores 270.
            if (angles[i] == s.angle)
                selected = i;
        }
        if (auto clicked = widgets::form::segmented(ui, "tools.angle", labels, selected))
            s.angle = angles[*clicked];
        break;
    }
    case Mode::Delete: text_row(ui, ctx, "tools.pages", "tools.pages_delete", s.pages, "tools.pages_placeholder"); break;
    case Mode::Reorder: text_row(ui, ctx, "tools.new_order", "tools.new_order", s.new_order, "tools.new_order_hint"); break;
    case Mode::Watermark:
        text_row(ui, ctx, "tools.watermark_text", "tools.watermark_text", s.watermark_text, "tools.watermark_text");
        widgets::section_title(ui, "tools.watermark_look", i18n.t("tools.watermark_look"));
        ImGui::Dummy(ImVec2(0, ui.px(6)));
        widgets::form::field_label(ui, "tools.font_size.label", i18n.t("tools.font_size"));
        ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
        ImGui::SliderFloat("##font_size", &s.font_size, 12, 144, "%.0f");
        ImGui::Dummy(ImVec2(0, ui.px(8)));
        widgets::form::field_label(ui, "tools.opacity.label", i18n.t("tools.opacity"));
        {
            // The setting is a fraction but the slider works in percent: 0.3 shows as 30%. It is
            // written back only on a change, so mere drawing does not add rounding errors.
            float percent = s.opacity * 100;
            ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
            if (ImGui::SliderFloat("##opacity", &percent, 5, 100, "%.0f%%"))
                s.opacity = std::clamp(percent / 100, 0.05f, 1.0f);
        }
        break;
    case Mode::Compress: break;
    }
    // Asked after the fields are drawn, so this frame's edits already count for the start button.
    return ready(files);
}

OutputsJob ToolsFlow::start(context::AppCtx& ctx, const Paths& files) {
    // The return type is spelled out so that the early error return of TRY and the result of
    // run_tools share one type.
    return ctx.jobs.spawn([kit = ctx.kit(), options = settings, files](core::JobContext& job) -> core::Result<Paths> {
        // The page tools work through PDFium, bound by the first job that needs it.
        if (options.mode != Mode::Images)
            TRY(kit.pdf());
        return run_tools(options, files, job);
    });
}

void ToolsFlow::apply_intent(const context::Intent& intent) {
    // The number is checked against mode_count before the cast, because the rest of the flow
    // relies on a valid mode. Other intents, and numbers out of range, leave the mode as it was.
    if (const auto* tools = std::get_if<context::Intent::Tools>(&intent.value); tools && tools->mode < mode_count)
        settings.mode = static_cast<Mode>(tools->mode);
}

} // namespace app::screens::tools

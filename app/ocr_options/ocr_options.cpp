/*
 * Draws the OCR language pickers with ImGui and feeds them from list jobs. In a frame a picker
 * takes the result of a finished job, draws its leading boxes, then the chosen codes left over,
 * then the search list if it is open. Clicks edit the vector of chosen codes directly through
 * toggle, so later parts of the same frame already see the change. The options are replaced when a
 * job succeeds, and the old ones stay on screen until then.
 */
#include "app/ocr_options/ocr_options.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include <fmt/format.h>
#include <imgui.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/keys.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/region.hpp"

namespace app::widgets::ocr_options {
namespace {

// The most rows the search list shows before it scrolls.
constexpr int list_rows = 8;

// A check box whose label may change with the language; the probe keeps the id.
bool check(ui::Ui& ui, std::string_view id, std::string_view label, bool checked) {
    return check_box(ui, id, label, checked);
}

// Keeps items on one line while they fit the available width.
class Flow {
public:
    // Call this right before drawing the item, with the same label: it works out the width of a
    // check box from its square, the inner spacing and the text. With 400 px of room, 150 used and
    // a gap of 12, an item of 100 comes to 262 and joins the line, while one of 250 comes to 412
    // and starts a new row.
    void next(ui::Ui& ui, std::string_view label) {
        float width = ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x + ImGui::CalcTextSize(std::string(label).c_str()).x;
        if (m_used > 0) {
            float gap = ui.px(12);
            // The cursor stands at the start of the next row, so the room is the whole row.
            if (m_used + gap + width <= ImGui::GetContentRegionAvail().x) {
                ImGui::SameLine(0, gap);
                m_used += gap + width;
                return;
            }
        }
        m_used = width;
    }

private:
    float m_used = 0;
};

std::string option_label(const LanguageOption& option) {
    // Options listed without a catalog row carry the code as their name, and this keeps it from
    // showing twice. A row named Russian with the code rus reads "Russian (rus)".
    if (option.name.empty() || option.name == option.code)
        return option.code;
    return fmt::format("{} ({})", option.name, option.code);
}

// The label of a chosen code: its quick-pick text, else its option's, else the code.
std::string code_label(const context::AppCtx& ctx, const Options& options, std::string_view code) {
    if (std::ranges::find(quick_picks, code) != quick_picks.end())
        return std::string(ctx.i18n.t(quick_pick_key(code)));
    if (auto found = std::ranges::find(options, code, &LanguageOption::code); found != options.end())
        return option_label(*found);
    return std::string(code);
}

// Chosen codes not drawn above stay in view, checked, so they can be taken out.
template <typename Drawn>
void chosen_rest(ui::Ui& ui, const context::AppCtx& ctx, Flow& flow, const Options& options,
                 std::vector<std::string>& selected, std::string_view id, Drawn drawn) {
    for (std::size_t i = 0; i < selected.size(); ++i) {
        auto code = selected[i];
        if (drawn(code))
            continue;
        auto label = code_label(ctx, options, code);
        flow.next(ui, label);
        if (check(ui, fmt::format("{}.{}", id, code), label, true)) {
            toggle(selected, code);
            // The next code has moved into this slot, so the index steps back to visit it. At i =
            // 0 the unsigned value wraps around and the loop's ++i brings it back to 0.
            --i;
        }
    }
}

jobs::JobHandle<Options> start_list(context::AppCtx& ctx, std::string variant, std::vector<std::string> first) {
    // The job owns its kit, variant and codes and does not touch ctx, because it runs off the UI
    // thread and may outlast the caller's arguments.
    return ctx.jobs.spawn([kit = ctx.kit(), variant = std::move(variant),
                           first = std::move(first)](core::JobContext&) -> core::Result<Options> {
        return list_options(kit.models(), variant, first);
    });
}

// Takes a finished list job's options; a failure is reported once.
void take(context::AppCtx& ctx, std::optional<jobs::JobHandle<Options>>& job, Options& options) {
    if (!job)
        return;
    job->poll();
    if (!job->finished())
        return;
    // The outer optional tells whether there is a result, the inner one whether it succeeded. With
    // no result or a failed one the options stay as they were.
    if (auto outcome = job->take_result()) {
        if (*outcome)
            options = std::move(**outcome);
        else
            ctx.report(outcome->error());
    }
    // Dropping the job ends the loading state and keeps a later frame from taking or reporting the
    // same outcome again.
    job.reset();
}

// The search field and the matching options not shown above it.
void search_list(ui::Ui& ui, context::AppCtx& ctx, std::string_view id, const Options& options, std::string& query,
                 std::vector<std::string>& selected, bool skip_preferred) {
    form::text_field(ui, fmt::format("{}.search", id), {.text = query, .hint = ctx.i18n.t("common.search")});
    std::vector<const LanguageOption*> shown;
    for (const auto& option : options)
        if (!(skip_preferred && option.preferred) && matches(option, query))
            shown.push_back(&option);
    float row = ImGui::GetFrameHeightWithSpacing();
    // No match still gives one row of height, 5 matches give 5, and 30 give 8 with the rest
    // reached by scrolling.
    float height = row * static_cast<float>(std::clamp<int>(static_cast<int>(shown.size()), 1, list_rows));
    std::string child = fmt::format("{}.list", id);
    ImGui::BeginChild(child.c_str(), ImVec2(0, height), false);
    for (const auto* option : shown) {
        auto label = option_label(*option);
        if (check(ui, fmt::format("{}.option.{}", id, option->code), label, contains(selected, option->code)))
            toggle(selected, option->code);
    }
    ImGui::EndChild();
}

} // namespace

void LanguagePicker::load(context::AppCtx& ctx) {
    std::vector<std::string> configured = ctx.settings.ocr.languages;
    if (configured.empty())
        configured = kit::OcrChoice::from_settings(ctx.settings).languages;
    m_variant = ctx.settings.ocr.variant;
    m_job = start_list(ctx, m_variant, merged_codes(ctx.recommended_ocr, configured));
}

void LanguagePicker::poll(context::AppCtx& ctx) { take(ctx, m_job, m_options); }

void LanguagePicker::ui(ui::Ui& ui, context::AppCtx& ctx, std::vector<std::string>& selected,
                        std::string_view variant) {
    poll(ctx);
    // Whether data is on disk depends on the variant: list again for a new one.
    if (!m_job && variant != m_variant && !m_options.empty()) {
        // The preferred flags give back, in order, the codes the last list was asked for and kept.
        // A variant changed while a job runs is picked up here once that job is done.
        std::vector<std::string> first;
        for (const auto& option : m_options)
            if (option.preferred)
                first.push_back(option.code);
        // Set when the job starts, not when it ends, so a failed job is not started again for the
        // same variant in the next frame.
        m_variant = variant;
        m_job = start_list(ctx, m_variant, std::move(first));
    }
    hint(ui, "ocr-languages.hint", ctx.i18n.t("ocr.languages_hint"));
    Flow flow;
    for (const auto& option : m_options) {
        if (!option.preferred)
            continue;
        auto label = code_label(ctx, m_options, option.code);
        flow.next(ui, label);
        if (check(ui, fmt::format("ocr-languages.{}", option.code), label, contains(selected, option.code)))
            toggle(selected, option.code);
    }
    // A chosen code the options lack counts as not drawn, so it still gets a box, even before the
    // first list arrives.
    chosen_rest(ui, ctx, flow, m_options, selected, "ocr-languages", [&](std::string_view code) {
        auto found = std::ranges::find(m_options, code, &LanguageOption::code);
        return found != m_options.end() && found->preferred;
    });
    if (form::small_link(ui, "ocr-languages.more", ctx.i18n.t("ocr.more_languages")))
        m_more_open = !m_more_open;
    if (m_more_open)
        search_list(ui, ctx, "ocr-languages", m_options, m_query, selected, true);
}

void quality(ui::Ui& ui, context::AppCtx& ctx, std::string& variant, std::uint32_t& dpi) {
    label(ui, "ocr-variant.label", ctx.i18n.t("ocr.variant"));
    ImGui::SameLine(0, ui.px(12));
    if (radio_button(ui, "ocr-variant.best", ctx.i18n.t("ocr.variant_best"), variant == "best"))
        variant = "best";
    ImGui::SameLine(0, ui.px(12));
    if (radio_button(ui, "ocr-variant.fast", ctx.i18n.t("ocr.variant_fast"), variant == "fast"))
        variant = "fast";

    label(ui, "ocr-dpi.label", ctx.i18n.t("ocr.dpi"));
    ImGui::SameLine(0, ui.px(12));
    // Taken before the rows can change dpi: after a pick of 400 over 300, this frame still shows
    // and records 300 and the next one 400.
    std::string current = std::to_string(dpi);
    ImGui::SetNextItemWidth(ui.px(120));
    // Held in an optional so that it can end right after BeginCombo, before the popup's rows are
    // drawn.
    std::optional<theme::ControlOutline> outline(std::in_place, ui);
    const bool open = ImGui::BeginCombo("##ocr-dpi", current.c_str());
    outline.reset();
    if (open) {
        for (std::uint32_t choice : resolutions) {
            std::string text = std::to_string(choice);
            if (ImGui::Selectable(text.c_str(), choice == dpi))
                dpi = choice;
            ui.probes().record({fmt::format("ocr-dpi.{}", choice), ui::Role::Button, text, item_rect()});
        }
        ImGui::EndCombo();
    }
    ui.probes().record({"ocr-dpi", ui::Role::Button, current, item_rect()});
    hint(ui, "ocr-dpi.hint", ctx.i18n.t("ocr.dpi_hint"));
}

void LanguageStep::load_catalog(context::AppCtx& ctx) {
    std::vector<std::string> first(quick_picks.begin(), quick_picks.end());
    // Chosen languages are asked for too, so one the catalog lacks still gets a row when its data
    // is installed.
    if (selection)
        first = merged_codes(first, selection->languages);
    std::string variant = selection ? selection->variant : ctx.settings.ocr.variant;
    m_job = start_list(ctx, std::move(variant), std::move(first));
}

std::vector<std::string> LanguageStep::missing_data() const {
    // Without a list to_download would name each chosen code as missing, so the empty answer keeps
    // the download hint away until the options are known.
    if (!selection || m_options.empty())
        return {};
    return to_download(m_options, selection->languages);
}

bool LanguageStep::ui(ui::Ui& ui, context::AppCtx& ctx, std::optional<std::string_view> action) {
    // The selection has to exist first: load_catalog reads its languages and variant, and chosen
    // below refers into it.
    if (!selection)
        selection = ctx.ocr_choice();
    if (m_options.empty() && !m_job)
        load_catalog(ctx);
    take(ctx, m_job, m_options);
    auto& chosen = selection->languages;

    form::field_label(ui, "ocr-step.title", ctx.i18n.t("ocr.languages"));
    Flow flow;
    for (auto code : quick_picks) {
        auto label = std::string(ctx.i18n.t(quick_pick_key(code)));
        flow.next(ui, label);
        if (check(ui, fmt::format("ocr-step.pick.{}", code), label, contains(chosen, code)))
            toggle(chosen, code);
    }
    chosen_rest(ui, ctx, flow, m_options, chosen, "ocr-step.pick", [](std::string_view code) {
        return std::ranges::find(quick_picks, code) != quick_picks.end();
    });

    if (form::small_link(ui, "ocr-step.more", ctx.i18n.t("ocr_start.other_languages")))
        chooser_open = !chooser_open;
    // Quick picks are not left out here, so one may show twice; the two boxes have different ids
    // and edit the same chosen list.
    if (chooser_open)
        search_list(ui, ctx, "ocr-step", m_options, search, chosen, false);
    if (form::small_link(ui, "ocr-step.extras", ctx.i18n.t("ocr_start.extras")))
        m_extras_open = !m_extras_open;
    if (m_extras_open)
        quality(ui, ctx, selection->variant, selection->dpi);
    if (!missing_data().empty())
        hint(ui, "ocr-step.will_download", ctx.i18n.t("ocr.will_download"));

    if (!action)
        return false;
    // Read after the boxes above, so a language ticked or cleared in this frame counts.
    bool ready = !chosen.empty();
    ImGui::Dummy(ImVec2(0, ui.px(6)));
    if (!ready)
        hint(ui, "ocr-step.pick_languages", ctx.i18n.t("ocr.pick_languages"));
    bool pressed = primary_button(ui, "ocr-step.action", *action, ready ? Enabled::Yes : Enabled::No);
    // Enter in the search field edits the search; it never starts the work.
    bool entered = ui.keys().shortcut(ui::Key::Enter) || ui.keys().shortcut(ui::Key::KeypadEnter);
    // Enter does not go through the disabled button, so ready is tested here for both ways.
    return (pressed || entered) && ready;
}

} // namespace app::widgets::ocr_options

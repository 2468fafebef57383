/*
 * Each frame runs in two steps: poll brings the centre's state up to date and turns its events
 * into toasts, opened paths and repaint requests, then show draws one view picked from that state.
 * A clicked kind card fills request, the form edits it in place, and the centre's generation then
 * takes over the screen until it is dismissed. Buttons inside cards mostly set local flags, and
 * the calls that change state follow once the card is drawn. Opening and saving, from the progress
 * view or from history, both end in deliver, which picks the target path first.
 */
#include "app/screens/papers/papers_screen.hpp"

#include <array>

#include <fmt/format.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/draw.hpp"
#include "app/ui/ui.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/file_picker.hpp"
#include "app/widgets/form.hpp"
#include "app/widgets/home_cards.hpp"
#include "app/widgets/page.hpp"
#include "app/widgets/region.hpp"
#include "app/widgets/task_card.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::papers {

using app::papers::Generation;
using app::papers::PapersEnv;
using app::papers::PapersEvent;
using core::papers::PaperIssue;
using core::papers::TaskStatus;
using namespace app::widgets;

namespace {

// Both colours are fixed RGBA values, so the light and dark themes show the same green and red.
constexpr ImU32 success_green = IM_COL32(22, 163, 74, 255);
constexpr ImU32 error_red = IM_COL32(220, 38, 38, 255);

// What the screen needs to show a kind. The suffix completes translation keys, so "referat" gives
// "papers.kind_referat", "papers.desc_referat" and "papers.topic_hint_referat". The main format is
// the one history rows fetch and the first one offered beside PDF on a finished paper.
struct KindLook {
    const char* suffix;
    char32_t icon;
    PaperFormat main;
};
// Indexed by the numeric value of PaperKind, so the entries must stand in the enum's order. A new
// kind needs its entry at the matching position, because look() does no bounds check.
constexpr std::array<KindLook, 4> looks = {KindLook{"referat", 0xE23A, PaperFormat::Docx},
                                           KindLook{"slides", 0xE654, PaperFormat::Pptx},
                                           KindLook{"business_plan", 0xE0EE, PaperFormat::Docx},
                                           KindLook{"dissertation", 0xE62C, PaperFormat::Docx}};

const KindLook& look(PaperKind kind) { return looks[static_cast<std::size_t>(kind)]; }

// Changes ASCII letters only: 'd' is 100 and becomes 68, 'D', so "docx" reads "DOCX". Digits and
// the bytes of multi-byte characters fall outside 'a' to 'z' and pass through unchanged.
std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    return out;
}

void space(ui::Ui& ui, float points) { ImGui::Dummy(ImVec2(0, ui.px(points))); }

void coloured(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ui::text_block(ui, id, text, {.colour = colour});
}

void strong(ui::Ui& ui, std::string_view id, std::string_view text, float points = ui::text_size::body) {
    ui::text_block(ui, id, text, {.family = ui::Family::Strong, .points = points, .colour = packed(ui.visuals().strong_text)});
}

// The framed card of the screen's views.
void card(ui::Ui& ui, std::string_view id, const std::function<void()>& content) {
    const auto& visuals = ui.visuals();
    home_cards::SurfaceStyle style{visuals.noninteractive.border, visuals.noninteractive.border, visuals.window_fill,
                                   visuals.window_fill, 18, 18, 18, 18};
    (void)home_cards::surface(ui, id, style, content);
    // The gap belongs to the card, so whatever is drawn next stands 12 points lower without asking
    // for it.
    space(ui, 12);
}

// The kind's glyph at 26 pt in the accent beside a strong title.
void title_row(ui::Ui& ui, std::string_view id, PaperKind kind, std::string_view title, float points) {
    const std::string icon = glyph(look(kind).icon);
    ImGui::PushFont(font_at(ui, ui::Family::Proportional, 26));
    ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().accent));
    ImGui::TextUnformatted(icon.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ImGui::SameLine(0, ui.px(10));
    // The group makes the title's left edge the start of its lines, so a title that takes several
    // lines stays to the right of the glyph instead of running back under it.
    ImGui::BeginGroup();
    strong(ui, std::string(id) + ".title", title, points);
    ImGui::EndGroup();
}

// A multi-line field that keeps at most `limit` characters.
void limited_area(ui::Ui& ui, std::string_view id, std::string& text, std::string_view placeholder, float rows,
                  std::size_t limit) {
    ui.fonts().add_text(text);
    ui.fonts().add_text(placeholder);
    // Taken before the field is submitted, because the field moves the cursor and the placeholder
    // needs the field's top left corner.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImVec2 size(ImGui::GetContentRegionAvail().x, ImGui::GetTextLineHeight() * rows + ui.px(10));
    std::optional<theme::ControlOutline> outline(std::in_place, ui);
    // The cut runs only on a frame that reports an edit. The limit counts characters while resize
    // counts bytes, so advance first turns one into the other: with a limit of 3, four Cyrillic
    // letters (8 bytes) are cut to 6 bytes, never through the middle of a letter.
    if (ImGui::InputTextMultiline(("##" + std::string(id)).c_str(), &text, size))
        if (core::text::utf8::length(text) > limit)
            text.resize(core::text::utf8::advance(text, 0, limit));
    // Ended here rather than at the end of the function, so the outline covers the input field and
    // not the placeholder drawn next.
    outline.reset();
    if (text.empty()) {
        const ImVec2 padding = ImGui::GetStyle().FramePadding;
        const std::string shown(placeholder);
        ImGui::GetWindowDrawList()->AddText(ImVec2(origin.x + padding.x, origin.y + padding.y),
                                            packed(ui.visuals().weak_text), shown.c_str());
    }
    // Reads the rectangle and the active state of the last submitted item. The placeholder goes
    // straight to the draw list and is no item, so both values still belong to the field.
    ui::Probe probe{std::string(id), ui::Role::TextField, text, item_rect()};
    probe.focused = ImGui::IsItemActive();
    ui.probes().record(std::move(probe));
}

// Gives the translation key for an issue that deserves a message. An empty topic has none: it
// blocks the generate button through the issue itself, but a form just opened does not greet the
// user with a red line.
std::optional<std::string> issue_key(PaperIssue issue) {
    switch (issue) {
    case PaperIssue::TopicEmpty:
        break;
    case PaperIssue::TopicLong:
        return "papers.issue_topic_long";
    case PaperIssue::InstructionsLong:
        return "papers.issue_instructions_long";
    case PaperIssue::TitlePageLong:
        return "papers.issue_title_page_long";
    case PaperIssue::Pages:
        return "papers.issue_pages";
    case PaperIssue::Language:
        return "papers.issue_language";
    }
    return std::nullopt;
}

// Bundles what the centre's calls take from the context. The values are positional, so their order
// must follow the fields of PapersEnv.
PapersEnv env_of(context::AppCtx& ctx) { return {ctx.account, ctx.jobs, ctx.settings.account, ctx.settings.papers}; }

} // namespace

std::string kind_title_key(PaperKind kind) { return std::string("papers.kind_") + look(kind).suffix; }
std::string kind_description_key(PaperKind kind) { return std::string("papers.desc_") + look(kind).suffix; }

// Negative input counts as zero, so a start slightly ahead of the clock reads "00:00". Minutes are
// not carried into hours: 125 s gives 125 / 60 = 2 and 125 % 60 = 5, "02:05".
std::string elapsed_text(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
}

// An unknown quota gives an empty string, which callers take as "show no line". The negative limit
// is tested before the remaining count, so a limit of -1 with 0 remaining reads as unlimited and
// not as used up. With 2 of 5 remaining the text carries count 2 and limit 5.
std::string quota_text(const context::AppCtx& ctx, const std::optional<Quota>& quota) {
    if (!quota)
        return {};
    if (quota->limit < 0)
        return ctx.t("papers.quota_unlimited");
    if (quota->remaining != 0)
        return ctx.i18n.tf("papers.quota_left",
                           {{"count", std::to_string(quota->remaining)}, {"limit", std::to_string(quota->limit)}});
    return ctx.t("papers.quota_none");
}

void PapersScreen::poll(ui::Ui& ui, context::AppCtx& ctx) {
    const bool was_focused = focused;
    // Recorded before the session check, so a focus gained while signed out is not mistaken for a
    // fresh one after signing in.
    focused = ctx.focused;
    if (!ctx.account.session())
        return;
    const core::account::AccountEpoch::Mark mark = ctx.account.mark();
    // On the first signed-in frame account is empty, so nothing is reset and the mark is just
    // stored. Later a different mark replaces the whole centre, tasks included.
    if (account && *account != mark) {
        // Another account: nothing of the last one's usage, history or order stays.
        center = app::papers::PapersCenter{};
        // Makes the condition below refresh the new centre in this same frame.
        loaded = false;
    }
    account = mark;
    const PapersEnv env = env_of(ctx);
    // Refreshes once per account and again each time focus returns. A screen that simply stays
    // focused has was_focused true and asks for nothing.
    if (!loaded || (focused && !was_focused)) {
        loaded = true;
        center.refresh(env);
    }
    // Events leave the centre here and are acted on in the order it returns them. The last branch
    // takes whatever is not an error, a path to open or a saved file, so a new kind of event needs
    // its own branch above it or it would be announced as a deletion.
    for (PapersEvent& event : center.poll(env, ui.now())) {
        if (auto* error = std::get_if<PapersEvent::Error>(&event.value)) {
            ctx.report(error->error);
        } else if (auto* open = std::get_if<PapersEvent::OpenPath>(&event.value)) {
            ctx.open_path(open->path);
        } else if (auto* saved = std::get_if<PapersEvent::Saved>(&event.value)) {
            ctx.ui.remember(saved->path);
            ctx.persist_ui();
            ctx.notify(context::ToastKind::Success, "common.saved");
        } else {
            ctx.notify(context::ToastKind::Success, "papers.deleted");
        }
    }
    // Frames are drawn on demand, so the next poll needs a repaint booked for its moment. One due
    // in 300 ms asks for 300 ms; one already 50 ms late gives -50 and is raised to 0, an immediate
    // repaint.
    if (const auto due = center.next_poll()) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - ui.now());
        ui.platform().request_repaint_after(std::max(wait, std::chrono::milliseconds(0)));
    }
    // A running task can finish at a moment nobody knows beforehand, so frames keep coming at the
    // poll interval to pick up its result.
    if (center.usage_task.running() || center.history_task.running() || center.generate_task.running() ||
        center.delivery_task.running())
        ui.platform().request_repaint_after(std::chrono::milliseconds(ctx.settings.papers.poll_ms));
}

// Polling comes first so that the view is chosen from this frame's state. The order of the tests
// is the order of precedence: offline hides a generation or an open form without clearing them, so
// they return when the centre is no longer offline. A generation hides the form, and kinds with
// history appear only when nothing else claims the screen.
void PapersScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    poll(ui, ctx);
    page::page(ui, [&](ui::Ui&) {
        heading(ui, "papers.heading", glyph(0xE62C), ctx.t("nav.papers"), ctx.t("nav.papers_hint"));
        if (!ctx.account.session()) {
            signed_out(ui, ctx);
        } else if (center.offline) {
            offline(ui, ctx);
        } else if (center.generation) {
            // The progress view works on a copy, so what it draws does not depend on the centre
            // leaving its generation untouched when a button starts a delivery or dismisses it.
            const Generation copy = *center.generation;
            progress(ui, ctx, copy);
        } else if (request) {
            form(ui, ctx);
        } else {
            kinds(ui, ctx);
            space(ui, 12);
            history(ui, ctx);
        }
    });
}

void PapersScreen::signed_out(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "papers.signed_out", [&] {
        strong(ui, "papers.sign_in_title", ctx.t("papers.sign_in_title"));
        hint(ui, "papers.sign_in_body", ctx.t("papers.sign_in_body"));
        space(ui, 12);
        // The last two arguments sit where the form passes "may be pressed" and "is running", so
        // this button is ready whenever it is shown.
        if (form::primary_wide(ui, "papers.sign_in", ctx.t("login.title"), 15, true, false))
            ctx.sign_in();
    });
}

void PapersScreen::offline(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "papers.offline", [&] {
        strong(ui, "papers.offline_title", glyph(0xE4F2) + "  " + ctx.t("papers.offline_title"));
        hint(ui, "papers.offline_body", ctx.t("papers.offline_body"));
        space(ui, 12);
        // Makes the same call as the automatic refresh in poll. This view stays until the centre
        // clears its offline flag.
        if (icon_button(ui, "papers.retry", glyph(0xE036), ctx.t("papers.retry")))
            center.refresh(env_of(ctx));
    });
}

// Cards are pushed in the order of all_kinds, so the index the grid returns picks the kind
// directly; skipping a kind in the loop would break that match. The quota becomes a second line of
// the description, and a used-up quota is told there but does not lock the card.
void PapersScreen::kinds(ui::Ui& ui, context::AppCtx& ctx) {
    std::vector<task_card::CardSpec> cards;
    for (PaperKind kind : core::papers::all_kinds) {
        std::string description = ctx.t(kind_description_key(kind));
        if (const std::string line = quota_text(ctx, center.quota(kind)); !line.empty())
            description += "\n" + line;
        cards.push_back({glyph(look(kind).icon), ctx.t(kind_title_key(kind)), std::move(description)});
    }
    // The new order starts from the settings and the interface language. The history below is
    // still drawn in this frame; the form appears in the next one.
    if (auto clicked = task_card::card_grid(ui, "papers.kinds", cards, std::nullopt, 260, 2))
        request = core::papers::PaperRequest::create(core::papers::all_kinds[*clicked], ctx.settings.papers,
                                                     ctx.settings.ui_language);
}

// Needs request to be set, which show checks before calling. The fields write straight into it, so
// the input lasts from frame to frame and survives a generation that did not start.
void PapersScreen::form(ui::Ui& ui, context::AppCtx& ctx) {
    const core::config::PapersSettings& settings = ctx.settings.papers;
    const bool back = icon_button(ui, "papers.back", glyph(0xE058), ctx.t("papers.back"));
    space(ui, 6);
    core::papers::PaperRequest& order = *request;
    const PaperKind kind = order.kind;
    // Set inside the card's callback and read after it, so the order is sent only once all the
    // fields have been drawn and have stored their edits.
    bool generate = false;
    card(ui, "papers.form", [&] {
        title_row(ui, "papers.form", kind, ctx.t(kind_title_key(kind)), 18);
        if (const std::string line = quota_text(ctx, center.quota(kind)); !line.empty())
            hint(ui, "papers.quota", line);
        space(ui, 12);
        form::field_label(ui, "papers.topic.label", ctx.t("papers.topic"));
        limited_area(ui, "papers.topic", order.topic, ctx.t(std::string("papers.topic_hint_") + look(kind).suffix), 4,
                     settings.topic_max_chars);
        hint(ui, "papers.counter",
             ctx.i18n.tf("papers.counter", {{"count", std::to_string(core::text::utf8::length(order.topic))},
                                            {"limit", std::to_string(settings.topic_max_chars)}}));
        space(ui, 12);
        form::field_label(ui, "papers.language.label", ctx.t("papers.language"));
        std::vector<std::string> labels;
        // If the order's language is not among the configured ones, the first segment is marked.
        // The order itself changes only when a segment is chosen.
        std::size_t marked = 0;
        for (std::size_t i = 0; i < settings.languages.size(); ++i) {
            labels.push_back(ctx.t("papers.language_" + settings.languages[i]));
            if (settings.languages[i] == order.language)
                marked = i;
        }
        if (auto chosen = form::segmented(ui, "papers.language", labels, marked))
            order.language = settings.languages[*chosen];
        space(ui, 12);
        const core::config::PageRange& range = core::papers::page_range(settings, kind);
        // A range with equal ends leaves nothing to choose, so the count is stated and the slider
        // left out.
        if (range.min == range.max) {
            hint(ui, "papers.slides_fixed",
                 ctx.i18n.tf("papers.slides_fixed", {{"count", std::to_string(range.default_count)}}));
        } else {
            ui::label(ui, "papers.pages", ctx.i18n.tf("papers.pages", {{"count", std::to_string(order.pages)}}));
            // The slider works on an int while the order holds an unsigned count, so it edits a
            // copy that is written back only on a change. AlwaysClamp also covers numbers typed
            // into the slider: with a range of 10 to 30, typing 50 gives 30.
            int pages = static_cast<int>(order.pages);
            ImGui::SetNextItemWidth(ImGui::GetContentRegionAvail().x);
            std::optional<theme::ControlOutline> outline(std::in_place, ui);
            if (ImGui::SliderInt("##papers.pages_slider", &pages, static_cast<int>(range.min),
                                 static_cast<int>(range.max), "%d", ImGuiSliderFlags_AlwaysClamp))
                order.pages = static_cast<std::uint32_t>(pages);
            outline.reset();
            ui.probes().record({"papers.pages_slider", ui::Role::Button, std::to_string(order.pages), item_rect()});
        }
        space(ui, 12);
        form::field_label(ui, "papers.instructions.label", ctx.t("papers.instructions"));
        limited_area(ui, "papers.instructions", order.instructions, ctx.t("papers.instructions_hint"), 2,
                     settings.instructions_max_chars);
        if (kind != PaperKind::Slides) {
            space(ui, 12);
            strong(ui, "papers.title_page", ctx.t("papers.title_page"));
            // Pairs each string of the order with the name that serves as both probe id and
            // translation key, such as "papers.faculty". The pointers let one loop edit three
            // members in place.
            const std::array<std::pair<std::string*, const char*>, 3> fields = {
                std::pair{&order.institution, "institution"}, std::pair{&order.faculty, "faculty"},
                std::pair{&order.author, "author"}};
            for (const auto& [text, name] : fields) {
                const std::string key = std::string("papers.") + name;
                (void)form::text_field(ui, key, {*text, ctx.t(key), settings.title_page_max_chars});
                space(ui, 4);
            }
        }
        space(ui, 12);
        // Checked after the fields, so an edit made in this frame already counts for the message
        // and the button.
        const std::optional<PaperIssue> issue = order.issue(settings);
        if (issue)
            if (const auto key = issue_key(*issue))
                coloured(ui, "papers.issue", ctx.t(*key), error_red);
        // Locked while the order has an issue or a generation request is under way, which keeps a
        // second press from ordering the paper twice.
        generate = form::primary_wide(ui, "papers.generate", glyph(0xE6A2) + "  " + ctx.t("papers.generate"), 15,
                                      !issue && !center.generate_task.running(), center.generate_task.running());
    });
    if (generate)
        center.generate(env_of(ctx), order);
    // Must stay last: order refers to the object inside request, and the reset destroys it.
    if (back)
        request.reset();
}

void PapersScreen::progress(ui::Ui& ui, context::AppCtx& ctx, const Generation& generation) {
    const TaskStatus status = generation.status();
    // Relies on the enum's order: the states before Completed are the unfinished ones. The keys
    // table below is indexed by the same values and must follow that order too.
    const bool running = status < TaskStatus::Completed;
    bool dismiss = false;
    card(ui, "papers.progress", [&] {
        title_row(ui, "papers.progress", generation.kind, generation.title(), 17);
        hint(ui, "papers.progress.kind", ctx.t(kind_title_key(generation.kind)));
        space(ui, 12);
        const char* keys[] = {"papers.status_pending", "papers.status_processing", "papers.status_completed",
                              "papers.status_failed"};
        const std::string status_text = ctx.t(keys[static_cast<std::size_t>(status)]);
        if (running) {
            ui::spinner(ui, ui.px(7), packed(ui.visuals().accent));
            ImGui::SameLine();
            ui::label(ui, "papers.status", status_text);
        } else {
            ImGui::PushStyleColor(ImGuiCol_Text, status == TaskStatus::Completed ? success_green : error_red);
            ui::label(ui, "papers.status", status_text);
            ImGui::PopStyleColor();
        }
        // A count of 0 means there is nothing to tell yet. The same field is worded as slides for
        // a deck and as sections for the other kinds.
        if (generation.state && generation.state->slide_count != 0) {
            ImGui::SameLine(0, ui.px(12));
            const std::string parts =
                ctx.i18n.tf(generation.kind == PaperKind::Slides ? "papers.parts_slides" : "papers.parts_sections",
                            {{"count", std::to_string(generation.state->slide_count)}});
            ui.fonts().add_text(parts);
            ImGui::PushStyleColor(ImGuiCol_Text, packed(ui.visuals().weak_text));
            ImGui::TextUnformatted(parts.c_str());
            ImGui::PopStyleColor();
            ui.probes().record({"papers.parts", ui::Role::Text, parts, item_rect()});
        }
        if (running) {
            // The cast drops fractions, so 61.9 s shows as "01:01".
            const auto seconds =
                std::chrono::duration_cast<std::chrono::seconds>(ui.now() - generation.started).count();
            hint(ui, "papers.elapsed", ctx.i18n.tf("papers.elapsed", {{"time", elapsed_text(seconds)}}));
            hint(ui, "papers.slow_hint", ctx.t("papers.slow_hint"));
            // Keeps the clock ticking every second even when no poll is due that soon.
            ui.platform().request_repaint_after(std::chrono::seconds(1));
            if (generation.state && generation.state->progress) {
                space(ui, 6);
                usage_bar(ui, "papers.progress_bar", ImGui::GetContentRegionAvail().x, *generation.state->progress,
                          ui.visuals().accent);
            }
        }
        // Shown as received, without translation, and only when the state carries a text.
        if (status == TaskStatus::Failed && generation.state && !generation.state->error.empty())
            hint(ui, "papers.error", generation.state->error);
        space(ui, 12);
        if (status == TaskStatus::Completed) {
            // Read once and kept. A press below may start a delivery in the middle of the loop,
            // and testing the task again at the end would then call EndDisabled without its
            // BeginDisabled.
            const bool free = !center.delivery_task.running();
            if (!free)
                ImGui::BeginDisabled();
            // The kind's own format comes first and PDF second, so for a slide deck
            // "papers.open.0" fetches PPTX and "papers.open.1" PDF.
            const std::array<PaperFormat, 2> formats = {look(generation.kind).main, PaperFormat::Pdf};
            for (std::size_t i = 0; i < formats.size(); ++i) {
                const std::string format = upper(core::papers::format_name(formats[i]));
                if (icon_button(ui, fmt::format("papers.open.{}", i), glyph(0xE5DE),
                                ctx.i18n.tf("papers.open", {{"format", format}})))
                    deliver(ui, ctx, generation.task_id, generation.title(), formats[i], false);
                ImGui::SameLine();
                if (icon_button(ui, fmt::format("papers.save.{}", i), glyph(0xE20C),
                                ctx.i18n.tf("papers.save", {{"format", format}})))
                    deliver(ui, ctx, generation.task_id, generation.title(), formats[i], true);
                ImGui::SameLine();
            }
            if (!free) {
                ImGui::EndDisabled();
                ui::spinner(ui, ui.px(7), packed(ui.visuals().accent));
            }
            // Ends the row that the last SameLine left open; otherwise the button below would join
            // it.
            ImGui::NewLine();
        }
        // Also while it runs: a generation the service never ends must not hold the screen.
        dismiss = icon_button(ui, "papers.new", glyph(0xE3D4), ctx.t("papers.new"));
    });
    // The request goes together with the generation. If it stayed, the next frame would open the
    // old form instead of the choice of kinds.
    if (dismiss) {
        center.dismiss();
        request.reset();
    }
}

void PapersScreen::history(ui::Ui& ui, context::AppCtx& ctx) {
    section_title(ui, "papers.history", ctx.t("papers.history"));
    space(ui, 6);
    // A missing page means the list has not arrived, which is different from an arrived but empty
    // list, handled next.
    if (!center.history_page) {
        ui::spinner(ui, ui.px(8), packed(ui.visuals().accent));
        ui.probes().record({"papers.history.loading", ui::Role::Text, "", item_rect()});
        return;
    }
    if (center.history().empty()) {
        hint(ui, "papers.history_empty", ctx.t("papers.history_empty"));
        return;
    }
    // One lock for all rows: while a deletion or a delivery runs, no row can start another.
    const bool enabled = !center.delete_task.running() && !center.delivery_task.running();
    std::optional<std::pair<std::size_t, int>> action; // item, 0 open, 1 save, 2 delete
    for (std::size_t i = 0; i < center.history().size(); ++i) {
        // A reference is enough here because the loop only records the choice; the calls that may
        // change the history come after it.
        const core::papers::HistoryItem& item = center.history()[i];
        const std::optional<PaperKind> kind = item.kind();
        // Entries of a kind this screen does not know are left out. The index still counts them,
        // so it keeps pointing at the right entry of the history.
        if (!kind)
            continue;
        const std::string format = upper(core::papers::format_name(look(*kind).main));
        // The date is the part of created_at before 'T'. Without a 'T' find returns npos, and
        // substr then yields the whole text.
        home_cards::ListRow row{glyph(look(*kind).icon),
                                enabled ? ui.visuals().accent : ui.visuals().weak_text,
                                std::string(item.display_title()),
                                ctx.t(kind_title_key(*kind)),
                                item.created_at.substr(0, item.created_at.find('T')),
                                enabled};
        // The order of the buttons defines the action codes: the index of a pressed button is
        // stored as the action.
        const std::vector<home_cards::RowButton> buttons = {
            {glyph(0xE5DE), ctx.i18n.tf("papers.open", {{"format", format}}), enabled},
            {glyph(0xE20C), ctx.i18n.tf("papers.save", {{"format", format}}), enabled},
            {glyph(0xE4A6), ctx.t("papers.delete"), enabled}};
        for (const home_cards::RowButton& button : buttons)
            ui.fonts().add_text(button.icon);
        // A pressed button wins over a click on the row, and a click on the row itself means open.
        // The click is checked against enabled here as well.
        const home_cards::RowResponse response = home_cards::list_row(ui, fmt::format("papers.row.{}", i), row, buttons);
        if (response.button)
            action = {i, static_cast<int>(*response.button)};
        else if (response.clicked && enabled)
            action = {i, 0};
    }
    if (!action)
        return;
    // Copied because the calls below receive its id and titles while the centre may be changing
    // the list. Its kind holds a value, since the loop skipped entries without one.
    const core::papers::HistoryItem item = center.history()[action->first];
    const PaperFormat format = look(*item.kind()).main;
    if (action->second == 2)
        center.remove(env_of(ctx), item.id);
    else
        deliver(ui, ctx, item.task_id, item.display_title(), format, action->second == 1);
}

// Chooses where the file goes, then hands the transfer to the centre. Saving asks the user;
// opening uses a place in the cache derived from the task and the file name. The fallback text is
// there for titles that yield no usable name.
void PapersScreen::deliver(ui::Ui& ui, context::AppCtx& ctx, const std::string& task_id, std::string_view title,
                           PaperFormat format, bool save) {
    const std::string name = app::papers::file_name(title, ctx.t("papers.file_fallback"), format);
    std::optional<std::filesystem::path> target;
    if (save) {
        const std::array<files::FileKind, 1> kinds = {format == PaperFormat::Pdf ? files::FileKind::Pdf
                                                                                 : files::FileKind::Office};
        // A closed dialog leaves target empty and ends the matter silently, as the user chose it.
        // A missing cache target in the other branch was not chosen, so it is reported.
        target = file_picker::save_dialog(ui.platform().dialogs(), file_picker::dialog(ctx.i18n, kinds), name);
    } else {
        target = app::papers::open_target(ctx.paths.cache, task_id, name);
        if (!target)
            ctx.fail(ctx.t("papers.status_failed"));
    }
    if (target)
        center.deliver(env_of(ctx), task_id, format, save, *target);
}

} // namespace app::screens::papers

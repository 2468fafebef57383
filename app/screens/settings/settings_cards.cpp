// The cards whose work runs in the background: OCR, offline translation, the
// AI provider and its key, the LibreOffice program and the default app.
#include "app/screens/settings/settings_screen.hpp"

#include <array>
#include <utility>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "core/ai/provider_kind.hpp"
#include "app/context/app_ctx.hpp"
#include "app/kit/kit.hpp"
#include "app/screens/settings/parts.hpp"
#include "app/screens/settings/settings_host.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/region.hpp"
#include "core/convert/soffice.hpp"
#include "core/text/utf8.hpp"

namespace app::screens::settings {
namespace {

constexpr ImU32 success_green = IM_COL32(0x16, 0xA3, 0x4A, 255);

// Text made only of white space counts as blank. The Save key button and the soffice path field
// both use this test.
bool blank(std::string_view text) { return core::text::utf8::trim_white_space(text).empty(); }

// Maps the settings' provider string to the name its key is stored under. A string that parses to
// no known kind ends as an error here, so the key functions below return before they touch the
// store.
core::Result<std::string_view> entry_of(std::string_view provider) {
    auto kind = core::ai::parse_provider_kind(provider);
    if (!kind)
        return std::unexpected(std::move(kind).error());
    return core::ai::secret_name(*kind);
}

void coloured_label(ui::Ui& ui, std::string_view id, std::string_view text, ImU32 colour) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ui::label(ui, id, text);
    ImGui::PopStyleColor();
}

// A one-line field of `points` width; its probe shows the text unless masked.
bool line_field(ui::Ui& ui, std::string_view id, std::string& text, float points, std::string_view hint, bool masked) {
    // The id serves twice: behind "##" it is ImGui's hidden label, and it names the probe.
    const std::string name(id);
    ui.fonts().add_text(hint);
    // A masked text goes neither to the fonts nor, further down, into the probe, so the key is not
    // copied to either of them.
    if (!masked)
        ui.fonts().add_text(text);
    ImGui::SetNextItemWidth(ui.px(points));
    const theme::ControlOutline outline(ui);
    // The hint is copied into a string because ImGui needs a terminated pointer and a string_view
    // does not promise one.
    const bool changed = ImGui::InputTextWithHint(("##" + name).c_str(), std::string(hint).c_str(), &text,
                                                  masked ? ImGuiInputTextFlags_Password : ImGuiInputTextFlags_None);
    // The rectangle and the active state below are those of the last ImGui item, so nothing may be
    // drawn between the input and these reads.
    ui::Probe probe{name, ui::Role::TextField, masked ? std::string() : text, widgets::item_rect()};
    probe.focused = ImGui::IsItemActive();
    ui.probes().record(std::move(probe));
    return changed;
}

} // namespace

// Tells only whether an entry exists; the key itself is dropped here. A missing entry is a plain
// false, while an unknown provider or a failing store is an error.
core::Result<bool> check_key(std::string_view provider, const core::secrets::SecretStore& store) {
    const std::string_view entry = TRY(entry_of(provider));
    const std::optional<std::string> value = TRY(store.get(entry));
    return value.has_value();
}

// Trims the key first, so " abc " is stored as "abc". A blank key is not refused here: the caller
// keeps its button disabled for one. The result is true on success, which lets saving and removing
// share one job handle type.
core::Result<bool> save_key(std::string_view provider, std::string_view key, const core::secrets::SecretStore& store) {
    const std::string_view entry = TRY(entry_of(provider));
    TRY(store.set(entry, core::text::utf8::trim_white_space(key)));
    return true;
}

core::Result<bool> remove_key(std::string_view provider, const core::secrets::SecretStore& store) {
    const std::string_view entry = TRY(entry_of(provider));
    TRY(store.remove(entry));
    return true;
}

// The job gets its own copies of the provider and the store pointer, because the user may pick
// another provider in the settings while it runs.
jobs::JobHandle<bool> start_key_check(context::AppCtx& ctx) {
    return ctx.jobs.spawn([provider = ctx.settings.ai.provider, store = ctx.store](core::JobContext&) {
        return check_key(provider, *store);
    });
}

// The widgets edit local copies, which go back into the settings at the end of the card. Variant
// and dpi are written back each frame, the languages only under the condition below.
void SettingsScreen::ocr(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.ocr", ctx.i18n.t("settings.ocr"), [&] {
        widgets::section_title(ui, "settings.ocr_languages", ctx.i18n.t("settings.ocr_languages"));
        auto& stored = ctx.settings.ocr;
        std::vector<std::string> working = kit::OcrChoice::from_settings(ctx.settings).languages;
        // Kept to detect an edit. With no languages stored, `working` starts as the recommended
        // list; if it still equals this copy after drawing, the stored list stays empty. The
        // comparison also sees a change of order.
        const std::vector<std::string> before = working;
        std::string variant = stored.variant;
        std::uint32_t dpi = stored.dpi;
        picker.ui(ui, ctx, working, variant);
        widgets::ocr_options::quality(ui, ctx, variant, dpi);
        // An empty list keeps following the interface language's
        // recommendation until the user changes the selection.
        if (working != before)
            stored.languages = std::move(working);
        stored.variant = std::move(variant);
        stored.dpi = dpi;
    });
}

// Returns false and draws nothing when there is no model key. Otherwise the panel's chosen action
// comes out as the card's result and is applied once the card's body has been drawn.
bool SettingsScreen::offline(ui::Ui& ui, context::AppCtx& ctx) {
    if (!ctx.model_key)
        return false;
    SettingsHost host(ctx);
    auto action = card(ui, "settings.offline", ctx.i18n.t("offline_model.title"), [&] {
        widgets::hint(ui, "settings.offline.hint", ctx.i18n.t("offline_model.hint"));
        bool enabled = ctx.settings.offline.enabled;
        // The box works on a copy: a click only sends a request to the context, which decides what
        // becomes of the setting. The copy already holds the new value, so the force box below
        // appears or vanishes in the same frame.
        if (widgets::check_box(ui, "settings.offline.enable", ctx.i18n.t("offline_model.enable"), enabled))
            ctx.request_offline(enabled);
        // The left side guards the drawing too: while offline is off, the force box is not shown.
        // It edits the setting directly, so a change only has to be persisted.
        if (enabled &&
            widgets::check_box(ui, "settings.offline.force", ctx.i18n.t("offline_model.force"), ctx.settings.offline.force))
            ctx.persist_settings();
        widgets::hint(ui, "settings.offline.hybrid_hint", ctx.i18n.t("offline_model.hybrid_hint"));
        space(ui, 4);
        return widgets::offline_model::panel(ui, host);
    });
    if (action)
        ctx.apply_model_action(*action);
    return true;
}

void SettingsScreen::ai(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.ai", ctx.i18n.t("settings.ai"), [&] {
        auto& settings = ctx.settings.ai;
        // A copy, since `settings` is a reference and the radio buttons overwrite the provider in
        // place.
        const std::string before = settings.provider;
        constexpr std::array<std::pair<std::string_view, std::string_view>, 3> providers{{
            {"local", "ai.provider_local"},
            {"anthropic", "ai.provider_anthropic"},
            {"openai_compatible", "ai.provider_openai"},
        }};
        for (const auto& [value, key] : providers)
            if (widgets::radio_button(ui, "settings.ai.provider." + std::string(value), ctx.i18n.t(key),
                                      settings.provider == value))
                settings.provider = value;
        // A key typed for the former provider must not be saved under the new one, so the field is
        // emptied. Replacing the check also drops the former provider's answer, which would
        // otherwise show as this one's status.
        if (settings.provider != before) {
            key_input.clear();
            key_check.emplace(start_key_check(ctx));
        }
        space(ui, 6);
        // The local provider needs no key, so the body ends here. Key jobs are not polled while it
        // is selected; a write still pending is picked up once another provider is shown.
        if (settings.provider == "local") {
            widgets::hint(ui, "settings.ai.local_note", ctx.i18n.t("ai.local_note"));
            labeled_text(ui, "settings.ai.local_url", ctx.i18n.t("settings.local_url"), settings.local_base_url);
            labeled_text(ui, "settings.ai.local_model", ctx.i18n.t("settings.model"), settings.local_model);
            return;
        }
        labeled_text(ui, "settings.ai.base_url", ctx.i18n.t("settings.base_url"), settings.base_url);
        labeled_text(ui, "settings.ai.model", ctx.i18n.t("settings.model"), settings.model);
        ui::label(ui, "settings.ai.api_key", ctx.i18n.t("settings.api_key"));
        if (key_check)
            key_check->poll();
        // Runs before `stored` is read: a finished write replaces the check with a new one, so the
        // old answer is not shown for a changed key. Until the new check ends, the row shows the
        // key as missing.
        take_key_write(ctx);
        // Only a check that ended with true counts; its result is never reported.
        const bool stored = key_check && key_check->result() && key_check->result()->value_or(false);
        api_key_row(ui, ctx, stored);
        if (stored)
            coloured_label(ui, "settings.ai.key_status", icon_text("\uE2D6", ctx.i18n.t("settings.key_stored")),
                           success_green);
        else
            coloured_label(ui, "settings.ai.key_status", icon_text("\uE4E0", ctx.i18n.t("settings.key_missing")),
                           widgets::packed(ui.visuals().weak_text));
    });
}

// Finishes a save or a removal, whichever was started last. Does nothing while no write exists or
// it is still running.
void SettingsScreen::take_key_write(context::AppCtx& ctx) {
    if (!key_write)
        return;
    key_write->poll();
    if (!key_write->finished())
        return;
    // The inner test asks whether the job succeeded, not for the bool it carries, which is true
    // for each successful save or removal.
    if (auto outcome = key_write->take_result()) {
        if (*outcome)
            ctx.notify(widgets::toast::ToastKind::Success, "settings.key_updated");
        else
            ctx.report(outcome->error());
    }
    // Dropping the handle makes the message appear once. The store is then asked again, after a
    // failure as well, so the status follows what it really holds.
    key_write.reset();
    key_check.emplace(start_key_check(ctx));
}

// Draws the masked field with Save, and Remove only when a key is known to be stored. Both buttons
// start a job in `key_write`, whose end take_key_write handles in a later frame.
void SettingsScreen::api_key_row(ui::Ui& ui, context::AppCtx& ctx, bool stored) {
    // Though this is a reference, the jobs below capture it by value and so copy the string; a
    // later switch of provider cannot redirect a running write.
    const std::string& provider = ctx.settings.ai.provider;
    line_field(ui, "settings.ai.key", key_input, 320, ctx.i18n.t("settings.api_key_hint"), true);
    ImGui::SameLine();
    const bool typed = !blank(key_input);
    if (ui::button(ui, "settings.ai.save_key", ctx.i18n.t("settings.save_key"), typed ? ui::Enabled::Yes : ui::Enabled::No)) {
        // Moved out at once: the field is empty again and only the job holds the key.
        key_write.emplace(ctx.jobs.spawn([provider, key = std::exchange(key_input, {}), store = ctx.store](
                                             core::JobContext&) { return save_key(provider, key, *store); }));
        return;
    }
    if (!stored)
        return;
    ImGui::SameLine();
    if (ui::button(ui, "settings.ai.remove_key", ctx.i18n.t("settings.remove_key")))
        key_write.emplace(ctx.jobs.spawn(
            [provider, store = ctx.store](core::JobContext&) { return remove_key(provider, *store); }));
}

// The field, the file dialog and the detection all write to `working`, and the end of the card
// stores it. Whichever writes last in a frame wins.
void SettingsScreen::tools(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.tools", ctx.i18n.t("settings.tools"), [&] {
        ui::label(ui, "settings.soffice.label", ctx.i18n.t("settings.soffice"));
        // An unset path shows as an empty field.
        std::string working = ctx.settings.tools.soffice_path.value_or(std::string());
        line_field(ui, "settings.soffice", working, 360, {}, false);
        ImGui::SameLine();
        // The search is given no path, so what the field holds plays no part in it.
        if (ui::button(ui, "settings.soffice.detect", icon_text("\uE30C", ctx.i18n.t("settings.detect"))))
            soffice_detect.emplace(ctx.jobs.spawn([](core::JobContext&) -> core::Result<std::optional<std::filesystem::path>> {
                return core::convert::find_soffice(std::nullopt);
            }));
        ImGui::SameLine();
        if (ui::button(ui, "settings.soffice.browse", icon_text("\uE256", ctx.i18n.t("files.browse"))))
            if (auto chosen = ui.platform().dialogs().pick_file({}))
                working = chosen->string();
        // Must come before the path is stored below: a detected path then reaches the settings in
        // this frame and the field in the next.
        take_soffice(ctx, working);
        widgets::hint(ui, "settings.soffice_hint", ctx.i18n.t("settings.soffice_hint"));
        // Kept as typed; only a blank field unsets it.
        if (blank(working))
            ctx.settings.tools.soffice_path.reset();
        else
            ctx.settings.tools.soffice_path = std::move(working);
    });
}

// Three endings: an error is reported, a found path replaces `working`, and a search that found
// nothing shows a notice and leaves the field as it was.
void SettingsScreen::take_soffice(context::AppCtx& ctx, std::string& working) {
    if (!soffice_detect)
        return;
    soffice_detect->poll();
    if (!soffice_detect->finished())
        return;
    if (auto outcome = soffice_detect->take_result()) {
        if (!*outcome)
            ctx.report(outcome->error());
        else if (**outcome)
            working = (**outcome)->string();
        else
            ctx.notify(widgets::toast::ToastKind::Info, "settings.soffice_not_found");
    }
    soffice_detect.reset();
}

void SettingsScreen::default_apps(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.default_apps", ctx.i18n.t("default_apps.title"), [&] {
        widgets::hint(ui, "settings.default_apps.hint", ctx.i18n.t("default_apps.hint"));
        // One job at a time: the button stays disabled until take_default_app drops the handle.
        const ui::Enabled idle = default_apps_job ? ui::Enabled::No : ui::Enabled::Yes;
        if (ui::button(ui, "settings.default_apps.make_default",
                       icon_text("\uE184", ctx.i18n.t("default_apps.make_default")), idle))
            default_apps_job.emplace(ctx.jobs.spawn([run = make_default](core::JobContext&) {
                return core::Result<app::default_apps::Outcome>(run());
            }));
    });
    // Called outside the card's body, after the button, so a job started by this click is polled
    // for the first time in the same frame.
    take_default_app(ctx);
}

void SettingsScreen::take_default_app(context::AppCtx& ctx) {
    using namespace app::default_apps;
    using widgets::toast::ToastKind;
    if (!default_apps_job)
        return;
    default_apps_job->poll();
    if (!default_apps_job->finished())
        return;
    if (auto outcome = default_apps_job->take_result()) {
        // Only a failed job lands here. A job that ran can still carry an outcome that is shown as
        // an error, chosen below.
        if (!*outcome) {
            ctx.report(outcome->error());
        } else {
            const Outcome& got = **outcome;
            // Applied gives a success toast, Partial and SystemSettings an informing one, and any
            // other alternative an error.
            const ToastKind kind = std::holds_alternative<Applied>(got)                                  ? ToastKind::Success
                                   : std::holds_alternative<Partial>(got) || std::holds_alternative<SystemSettings>(got)
                                       ? ToastKind::Info
                                       : ToastKind::Error;
            ctx.toasts.push(kind, outcome_text(ctx.i18n, got));
        }
    }
    default_apps_job.reset();
}

} // namespace app::screens::settings

/*
 * Draws the settings page as a column of cards and holds the helpers they are built from. The
 * first frame loads the OCR picker and the language list and starts a key check; after that each
 * frame redraws all the cards in a fixed order. The cards edit the context's settings in place.
 * Some changes, such as the interface language, dark mode and crash reports, are persisted at
 * once, while text fields such as the service addresses stay in memory until the button at the
 * page's end saves them.
 */
#include "app/screens/settings/settings_screen.hpp"

#include <array>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/context/app_ctx.hpp"
#include "app/screens/settings/parts.hpp"
#include "app/screens/settings/settings_host.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/layout.hpp"
#include "app/i18n/locale.hpp"
#include "app/ui/theme.hpp"
#include "app/widgets/page.hpp"

namespace app::screens::settings {
namespace {

using i18n::Locale;

// A button drawn selected when `selected`; true in the frame of a click.
bool selectable(ui::Ui& ui, std::string_view id, std::string_view label, bool selected, ImVec2 size) {
    // ImGui shows only the part before "##" but derives the item's identity from the whole string,
    // so "Text##some.id" is drawn as "Text" and equal labels with different ids stay apart.
    ui.fonts().add_text(label);
    std::string text(label);
    text += "##";
    text += id;
    const bool clicked = ImGui::Selectable(text.c_str(), selected, 0, size);
    ui::Probe probe{std::string(id), ui::Role::Button, std::string(label), widgets::item_rect()};
    probe.selected = selected;
    ui.probes().record(std::move(probe));
    return clicked;
}

} // namespace

// Opens the card and draws its title; the destructor closes it. The object must therefore live
// exactly as long as the card's content is drawn.
Card::Card(ui::Ui& ui, std::string_view id, std::string_view title) : m_ui(ui) {
    const auto& v = ui.visuals();
    ui::begin_card(ui, id, {.margin = 18, .rounding = 10, .fill = widgets::packed(v.window_fill),
                            .stroke = widgets::packed(v.noninteractive.border.colour),
                            .stroke_width = v.noninteractive.border.width});
    ui.fonts().add_text(title);
    ImFont* strong = theme::strong_font(ui, 18);
    // The strong font may be null, and then the title uses the current one. The pop below repeats
    // the test, because ImGui needs each push matched by one pop.
    if (strong)
        ImGui::PushFont(strong);
    ui::label(ui, std::string(id) + ".title", title);
    if (strong)
        ImGui::PopFont();
    space(ui, 6);
}

// Closing in the destructor also covers a body that returns early. The gap comes after the end, so
// it separates this card from the next one.
Card::~Card() {
    ui::end_card(m_ui);
    space(m_ui, 12);
}

// Edits the caller's string in place and saves nothing. The probe records the text in clear, so a
// secret belongs in a masked field instead.
void labeled_text(ui::Ui& ui, std::string_view id, std::string_view label, std::string& text) {
    ui::label(ui, std::string(id) + ".label", label);
    ui.fonts().add_text(text);
    const std::string name(id);
    // A tiny negative width makes ImGui stretch the field to the right edge.
    ImGui::SetNextItemWidth(-FLT_MIN);
    {
        const theme::ControlOutline outline(ui);
        ImGui::InputText(("##" + name).c_str(), &text);
    }
    ui.probes().record({name, ui::Role::TextField, text, widgets::item_rect()});
}

void about(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.about", ctx.i18n.t("about.title"), [&] {
        ui::label(ui, "settings.about.product", ctx.i18n.tf("about.product", {{"version", RAVILO_VERSION}}));
        widgets::hint(ui, "settings.about.developer",
                      ctx.i18n.tf("about.developer", {{"company", ctx.i18n.t("about.company")}}));
    });
}

void SettingsScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    SettingsHost host(ctx);
    // The flag is set before the loads, so they run once for each screen object and not in each
    // frame.
    if (!loaded) {
        loaded = true;
        picker.load(ctx);
        languages.load(host, ui.now());
        key_check.emplace(start_key_check(ctx));
    }
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, "settings.heading", "\uE270", ctx.i18n.t("nav.settings"), ctx.i18n.t("nav.settings_hint"));
        interface(ui, ctx);
        ocr(ui, ctx);
        offline(ui, ctx);
        translation(ui, ctx);
        ai(ui, ctx);
        tools(ui, ctx);
        default_apps(ui, ctx);
        privacy(ui, ctx);
        about(ui, ctx);
        // Needed for the edits that the cards above leave in memory, such as addresses and model
        // names.
        if (widgets::primary_button(ui, "settings.save", icon_text("\uE248", ctx.i18n.t("settings.save"))))
            ctx.save_settings();
    });
}

void SettingsScreen::interface(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.interface", ctx.i18n.t("settings.interface"), [&] {
        ui::label(ui, "settings.language.label", ctx.i18n.t("settings.language"));
        constexpr std::array<Locale, 4> order{Locale::Uz, Locale::Kaa, Locale::Ru, Locale::En};
        // The choice is applied only after the loop, so the whole row is drawn with one current
        // locale.
        std::optional<Locale> clicked;
        ui::WrappingRow row(ImVec2(ImGui::GetStyle().ItemSpacing.x, ImGui::GetStyle().ItemSpacing.y));
        for (Locale locale : order) {
            const std::string_view name = ctx.i18n.native_name(locale);
            ui.fonts().add_text(name);
            // Both ends are passed because the name is a string_view, which need not be
            // terminated.
            const ImVec2 size = ImGui::CalcTextSize(name.data(), name.data() + name.size());
            // The row is told the item's size before it is drawn. A text 40 wide with a frame
            // padding of 8 takes 40 + 2 * 8 = 56.
            const ImVec2 padded(size.x + 2 * ImGui::GetStyle().FramePadding.x, ImGui::GetFrameHeight());
            row.next(padded);
            const std::string id = "settings.language." + std::string(i18n::locale_code(locale));
            if (selectable(ui, id, name, ctx.i18n.locale == locale, padded))
                clicked = locale;
        }
        row.end();
        // The live locale and the stored code change together: the first switches the texts from
        // here on, the second keeps the choice for later runs.
        if (clicked) {
            ctx.i18n.locale = *clicked;
            ctx.settings.ui_language = std::string(i18n::locale_code(*clicked));
            ctx.persist_settings();
        }
        space(ui, 6);
        // Dark mode lives in the context's UI state, not in the settings, which is why it has its
        // own persist call below.
        bool dark = ctx.ui.dark_mode;
        if (widgets::check_box(ui, "settings.dark_mode", ctx.i18n.t("settings.dark_mode"), dark)) {
            ctx.ui.dark_mode = dark;
            theme::apply(ui, dark);
            ctx.persist_ui();
        }
    });
}

void SettingsScreen::translation(ui::Ui& ui, context::AppCtx& ctx) {
    SettingsHost host(ctx);
    // Called in each frame before the list is read, so the list can react when the engine has
    // changed.
    languages.follow_engine(host, ui.now());
    card(ui, "settings.translation", ctx.i18n.t("settings.translation"), [&] {
        labeled_text(ui, "settings.translate_url", ctx.i18n.t("settings.translate_url"), ctx.settings.translate.base_url);
        widgets::section_title(ui, "settings.default_languages", ctx.i18n.t("settings.default_languages"));
        const widgets::language_combo::OfflineMarks marks = ctx.offline_marks();
        // Null while there is no list to show. Only the two language boxes are skipped then; the
        // address field above stays usable.
        const auto* list = languages.ready(ui, host);
        if (!list)
            return;
        using widgets::language_combo::Unlisted;
        // A reference, so a pick in either box goes straight into the settings. Each box has its
        // own search state.
        auto& chosen = ctx.settings.translate;
        // Opening the page never changes the configured languages: a code the
        // list lacks is kept, and shown as not available, until one is picked.
        widgets::language_combo::language_combo(
            ui, ctx.i18n, {"default-source", *list, marks, chosen.default_source, source_search, Unlisted::Keep});
        ImGui::SameLine();
        ui::label(ui, "settings.default_languages.arrow", "\uE06C");
        ImGui::SameLine();
        widgets::language_combo::language_combo(
            ui, ctx.i18n, {"default-target", *list, marks, chosen.default_target, target_search, Unlisted::Keep});
    });
}

void SettingsScreen::privacy(ui::Ui& ui, context::AppCtx& ctx) {
    card(ui, "settings.privacy", ctx.i18n.t("settings.privacy"), [&] {
        // The box edits the setting itself, and a change is written at once without waiting for
        // the Save button.
        if (widgets::check_box(ui, "settings.crash_report", ctx.i18n.t("settings.crash_report"), ctx.settings.crash.report))
            ctx.persist_settings();
        widgets::hint(ui, "settings.crash_report_hint",
                      ctx.i18n.tf("settings.crash_report_hint", {{"company", ctx.i18n.t("about.company")}}));
    });
}

} // namespace app::screens::settings

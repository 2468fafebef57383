/*
 * Runs the application window one frame at a time: theme and input, background work, then banners,
 * rail, header, side panel and the current screen, then dialogs, and near the end the queued
 * navigation. Screens are made on first use and kept, so their work survives a change of route,
 * and the same map answers whether anything is unsaved when the window is to close. Dialogs
 * largely return choices, which are applied here to the shared context. The order of steps
 * matters: a panel gets what earlier ones left of the viewport, and navigation runs after the
 * screens and dialogs that may queue one.
 */
#include "app/shell/ravilo_app.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/centres/crash.hpp"
#include "app/recovery/recovery.hpp"
#include "app/recovery/termination.hpp"
#include "app/dialogs/dialog.hpp"
#include "app/dialogs/service_dialogs.hpp"
#include "app/dialogs/updates.hpp"
#include "app/shell/side_panel.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/ui/brand.hpp"
#include "app/ui/theme.hpp"
#include "app/ui/widgets.hpp"
#include "app/widgets/account_menu.hpp"
#include "app/widgets/home_cards.hpp"
#include "app/widgets/interstitial.hpp"
#include "app/widgets/language_combo.hpp"
#include "app/widgets/login_dialog.hpp"
#include "app/widgets/region.hpp"

namespace app::shell {
namespace {

using route::Route;
using route::Section;

// Sizes in points, turned into pixels with ui.px where they are used. Of the rail's 96 points, an
// inset of 8 on each side leaves the 80 a label may fill.
constexpr float rail_width = 96;
constexpr float header_height = 48;
constexpr float collapsed_width = 28;

// Settings is absent because sidebar places it by itself at the bottom. The number of entries also
// goes into the height sidebar reserves for them.
constexpr std::array<Section, 7> upper_sections = {Section::Home,     Section::Translate, Section::Script,
                                                    Section::Word,     Section::Document,  Section::Ocr,
                                                    Section::Assistant};

ImU32 packed(ui::Premultiplied colour) { return widgets::packed(colour); }

ui::PanelFrame rail_panel_frame(const ui::Ui& ui) {
    const theme::Frame frame = theme::rail_frame(ui);
    return {packed(frame.fill), packed(frame.stroke.colour), frame.stroke.width, 0};
}

// The section label: 12 pt, at most two rows of 80 pt, each row centred.
widgets::home_cards::Clamped rail_label(ui::Ui& ui, const context::AppCtx& ctx, Section section, bool strong,
                                        ImU32 colour) {
    ImFont* font = ui.font(strong ? ui::Family::Strong : ui::Family::Proportional, 12);
    // Text is registered with the fonts before it is measured or drawn. If the atlas still lacks a
    // glyph, settle asks for another frame.
    ui.fonts().add_text(ctx.i18n.t(section.title_key()));
    return widgets::home_cards::clamped(ctx.i18n.t(section.title_key()), font, colour, ui.px(80), 2);
}

std::unique_ptr<screens::Screen> default_screen(Route route) { return screens::create(route); }

} // namespace

// `m_pdfium` is built from `m_options`, so the class has to declare `m_options` before it: members
// are initialised in the order of declaration, not of this list.
RaviloApp::RaviloApp(context::AppCtx ctx, ShellOptions options)
    : m_ctx(std::move(ctx)), m_options(std::move(options)), m_pdfium(m_options.pdfium_http) {
    // An empty hook gets its default here, so the rest of the class can call both hooks without a
    // test.
    if (!m_options.make_screen)
        m_options.make_screen = default_screen;
    if (!m_options.end_recovery)
        m_options.end_recovery = [](const core::paths::AppPaths& paths) { recovery::end_session(paths); };
    m_recovery = widgets::recovery_prompt::RecoveryPrompt::load(m_ctx.paths.data);
}

// Besides switching the route, this notes it as the last one used in its section, so a click on
// the rail returns to the tab the user left there.
void RaviloApp::go(Route to) {
    m_route = to;
    m_section_routes.insert_or_assign(Section::of(to).value(), to);
}

// Makes the screen on its first use and keeps it in the map, so a later visit finds its state
// again.
screens::Screen& RaviloApp::screen(Route route) {
    auto found = m_screens.find(route.value());
    if (found == m_screens.end())
        found = m_screens.emplace(route.value(), m_options.make_screen(route)).first;
    return *found->second;
}

// Looks the screen up without making it; null means that the route has had no screen so far.
screens::Screen* RaviloApp::existing(Route route) {
    const auto found = m_screens.find(route.value());
    return found == m_screens.end() ? nullptr : found->second.get();
}

// Only screens that were already made can hold work, so none is created just to be asked.
bool RaviloApp::any_unsaved() const {
    // The map is ordered by route, so screens are asked in route order.
    return std::ranges::any_of(m_screens, [](const auto& entry) { return entry.second->has_unsaved_changes(); });
}

// Once a termination is under way the window closes without consulting the guard, as nobody may be
// there to answer a question.
bool RaviloApp::close_requested() { return m_terminating || m_guard.allow_close(any_unsaved()); }

void RaviloApp::end_for_termination(ui::Ui& ui) {
    // The request may be seen again in later frames; the exchange lets the copies be written and
    // the close be requested just once.
    if (std::exchange(m_terminating, true))
        return;
    // This run's copies stay, so the next start offers them back.
    for (auto& [route, screen] : m_screens)
        screen->write_recovery(m_ctx);
    ui.platform().request_close();
}

void RaviloApp::frame(ui::Ui& ui) {
    if (recovery::termination_requested())
        end_for_termination(ui);
    theme_and_input(ui);
    // Noted before any screen draws, so the name is already in place should this frame crash.
    m_ctx.crash.note_screen(m_route.name());
    m_ctx.poll_background();

    const auto required = m_ctx.required_update();
    // Blocking would trap unsaved work: while any screen holds some, the
    // notice is a banner and every screen stays usable.
    m_blocked = required && !any_unsaved();
    // This frame replaces the normal one and returns early, so it has to run the quit guard, the
    // toasts and settle itself. Drops are not taken and queued navigation is not carried out
    // meanwhile.
    if (m_blocked) {
        const ImGuiViewport* viewport = ImGui::GetMainViewport();
        const ImRect area(viewport->Pos,
                          ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y));
        ui::begin_panel(ui, "required", area, {packed(ui.visuals().panel_fill), 0, 0, 8});
        const auto choice = dialogs::update_required(ui, m_ctx.i18n, {*required, RAVILO_VERSION, m_ctx.update_message()},
                                                     m_options.mark);
        ui::end_panel();
        if (choice.download)
            m_ctx.download_update();
        if (choice.quit)
            ui.platform().request_close();
        // False because a blocked window means that no screen holds unsaved work, so there are no
        // copies to keep for the next start.
        guard_quit(ui, false);
        m_ctx.toasts.show(ui);
        settle(ui);
        return;
    }

    drops(ui);
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Each call on the carver cuts a strip from what is left, so the order of calls is the layout:
    // banners span the full width, the rail runs below them, the header starts beside the rail,
    // the side panel lies under the header, and the central area takes the rest.
    ui::PanelCarver carver(
        ImRect(viewport->Pos, ImVec2(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y)));
    pdfium_banner(ui, carver);
    if (required)
        required_banner(ui, carver, *required);
    sidebar(ui, carver.left(ui.px(rail_width)));
    header(ui, carver.top(ui.px(header_height)));
    side_panel(ui, carver, viewport->Size.x);
    central(ui, carver.central());

    if (auto action = widgets::language_combo::take_combo_action(ui))
        m_ctx.apply_combo(*action);
    service_dialogs(ui);
    interstitial(ui);
    if (m_ctx.login.open)
        if (auto action = widgets::login_dialog::login_window(
                ui, m_ctx.i18n, m_ctx.login,
                {std::chrono::seconds(m_ctx.settings.account.code_resend_secs), m_options.mark}))
            m_ctx.apply_login(*action);
    recovery_prompt(ui);
    guard_quit(ui, required.has_value());
    // The screen a navigation changed was drawn before it: draw it again. A
    // file handed over by a second launch is no input, so nothing else would.
    if (navigation())
        ui.platform().request_repaint();
    drop_overlay(ui);
    m_ctx.toasts.show(ui);
    settle(ui);
}

void RaviloApp::settle(ui::Ui& ui) {
    // Text that needs glyphs the atlas lacks, or panels sized from the frame
    // before, look right only in the next frame: draw it without waiting for input.
    const bool resized = m_banner_height != m_drawn_banner_height || m_required_height != m_drawn_required_height;
    // Noting the heights just used ends the requests: once a measured height equals the drawn one,
    // `resized` is false and the window can rest.
    m_drawn_banner_height = m_banner_height;
    m_drawn_required_height = m_required_height;
    if (resized || ui.fonts().dirty())
        ui.platform().request_repaint();
}

void RaviloApp::theme_and_input(ui::Ui& ui) {
    // The style is applied again only when the setting differs from the one last applied. A switch
    // made in the rail therefore takes effect at the start of the next frame.
    if (m_theme_applied != m_ctx.ui.dark_mode) {
        theme::apply(ui, m_ctx.ui.dark_mode);
        m_theme_applied = m_ctx.ui.dark_mode;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // Pointer movement, the wheel and typed characters count as activity, and so does a button or
    // key that is held, in every frame and not only when it goes down.
    bool input = io.MouseDelta.x != 0 || io.MouseDelta.y != 0 || io.MouseWheel != 0 || io.InputQueueCharacters.Size > 0;
    for (int button = 0; button < IM_ARRAYSIZE(io.MouseDown) && !input; ++button)
        input = io.MouseDown[button];
    for (bool down : io.KeysDown)
        input = input || down;
    // An unknown focus state counts as focused; the window reports losing it.
    m_ctx.focused = !io.AppFocusLost;
    // As the last frame ended: a text field that holds the keyboard wants text input.
    m_ctx.text_focus = io.WantTextInput;
    m_ctx.tick_activity(m_ctx.focused, input);
}

void RaviloApp::drops(ui::Ui& ui) {
    std::vector<std::filesystem::path> dropped = ui.platform().take_drops();
    if (dropped.empty())
        return;
    // The first file decides for the whole drop. A route that keeps it receives all the files as a
    // queued navigation; otherwise only the first one is opened and the others are ignored.
    if (Route::keeps_drop(m_route, dropped.front()))
        m_ctx.pending_nav = context::NavRequest{m_route, std::move(dropped), std::nullopt};
    else
        m_ctx.open_document(dropped.front());
}

void RaviloApp::pdfium_banner(ui::Ui& ui, ui::PanelCarver& carver) {
    const kit::Kit kit = m_ctx.kit();
    // Returns before carving, so a banner that is not wanted takes no room.
    if (!m_pdfium.wanted(kit.pdfium_dir().has_value()))
        return;
    // The strip must be carved before its content is laid out, so it uses the height measured in
    // the last frame, with 20 points as the minimum. When the measurement changes, settle asks for
    // another frame.
    const float height = std::max(ui.px(20), m_banner_height);
    const ImRect area = carver.top(height);
    ui::begin_panel(ui, "pdfium_banner", area, {packed(ui.visuals().panel_fill), 0, 0, 8});
    const float top = ImGui::GetCursorScreenPos().y;
    const auto outcome = m_pdfium.show(ui, m_ctx.i18n, m_ctx.jobs, kit.models(), m_ctx.paths.pdfium());
    // The extra 16 points are the panel's 8 counted above and below the content: with ui.px(1)
    // equal to 1, content 30 pixels high gives 46 for the next strip.
    m_banner_height = ImGui::GetCursorScreenPos().y - top + ui.px(16);
    ImGui::GetWindowDrawList()->AddLine(ImVec2(area.Min.x, area.Max.y - 1), ImVec2(area.Max.x, area.Max.y - 1),
                                        packed(ui.visuals().window_border.colour));
    ui::end_panel();
    // Two levels: the outer value says that there is something to announce, the inner one whether
    // it is a success or an error.
    if (outcome) {
        if (*outcome)
            m_ctx.notify(widgets::toast::ToastKind::Success, "pdf_component.ready");
        else
            m_ctx.report(outcome->error());
    }
}

void RaviloApp::required_banner(ui::Ui& ui, ui::PanelCarver& carver, const std::string& version) {
    const ImRect area = carver.top(std::max(ui.px(20), m_required_height));
    ui::begin_panel(ui, "required_banner", area, {packed(ui.visuals().panel_fill), 0, 0, 8});
    const float top = ImGui::GetCursorScreenPos().y;
    const auto choice = dialogs::update_required_banner(ui, m_ctx.i18n, {version, RAVILO_VERSION, m_ctx.update_message()});
    // Measured now and carved in the next frame, like the height of the component banner.
    m_required_height = ImGui::GetCursorScreenPos().y - top + ui.px(16);
    ui::end_panel();
    if (choice.download)
        m_ctx.download_update();
}

// One height for all items, taken from the tallest label. Labels are measured in the strong font,
// so making an item active cannot change the layout. The 42 points are the 4 of inset, the 34 down
// to the label and 4 below it, as rail_item draws them: with ui.px(1) equal to 1, a label of 30
// gives 72, and no item is lower than 64.
float RaviloApp::rail_height(ui::Ui& ui) {
    float height = ui.px(64);
    for (Section section : route::all_sections)
        height = std::max(height, rail_label(ui, m_ctx, section, true, 0).size.y + ui.px(42));
    return height;
}

// Draws one item at the cursor's height and returns whether it was clicked. It leaves the route
// alone, since the caller is still drawing the other items.
bool RaviloApp::rail_item(ui::Ui& ui, Section section, float height, bool labelled) {
    const auto& v = ui.visuals();
    const bool active = Section::of(m_route) == section;
    const ImU32 colour = active ? packed(v.accent) : ImGui::GetColorU32(ImGuiCol_Text);
    const auto label = rail_label(ui, m_ctx, section, active, colour);
    const std::string id = "rail." + std::string(section.name());
    // The left edge comes from the current window, which is either the rail itself or the scrolled
    // child inside it.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetWindowPos().x, ImGui::GetCursorScreenPos().y));
    // The button only claims the area and the click; everything visible is painted over it
    // afterwards.
    const bool clicked = ImGui::InvisibleButton(id.c_str(), ImVec2(ui.px(rail_width), height));
    const bool hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    const ImVec2 inner_min(min.x + ui.px(8), min.y + ui.px(4)), inner_max(max.x - ui.px(8), max.y - ui.px(4));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (active)
        draw->AddRectFilled(inner_min, inner_max, packed(theme::scaled(v.accent, 0.14f)), ui.px(8));
    else if (hovered)
        draw->AddRectFilled(inner_min, inner_max, packed(v.hovered.weak_fill), ui.px(8));
    const float centre = (inner_min.x + inner_max.x) / 2;
    ImFont* glyph_font = ui.font(ui::Family::Proportional, 22);
    ui.fonts().add_text(section.glyph());
    const ImVec2 glyph = widgets::text_size(glyph_font, section.glyph());
    // With a label the glyph sits at a fixed distance from the top; without one it is centred in
    // the item.
    const float glyph_y = labelled ? inner_min.y + ui.px(18) : (inner_min.y + inner_max.y) / 2;
    widgets::draw_text(glyph_font, ImVec2(centre - glyph.x / 2, glyph_y - glyph.y / 2), colour, section.glyph());
    if (labelled && !label.rows.empty())
        label.draw(ImVec2(centre - label.size.x / 2, inner_min.y + ui.px(34)));
    if (hovered)
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Without labels the tooltip is what tells the user the section's name.
    if (hovered && !labelled)
        ImGui::SetTooltip("%s", std::string(m_ctx.i18n.t(section.title_key())).c_str());
    // What the rail's scrolled view cuts off is not there to be hit.
    ImRect hit(min, max);
    hit.ClipWithFull(ImGui::GetCurrentWindow()->ClipRect);
    // An item scrolled wholly out of view has no height left after clipping and is not recorded.
    if (hit.GetHeight() > 0)
        ui.probes().record({id, ui::Role::Button, std::string(m_ctx.i18n.t(section.title_key())),
                            widgets::rect_of(hit.Min, hit.Max), true, active});
    return clicked;
}

void RaviloApp::sidebar(ui::Ui& ui, ImRect area) {
    ui::begin_panel(ui, "rail", area, rail_panel_frame(ui));
    const float centre = (area.Min.x + area.Max.x) / 2;
    ImGui::Dummy(ImVec2(0, ui.px(14)));
    const float mark = ui.px(brand::mark_points);
    ImGui::SetCursorScreenPos(ImVec2(centre - mark / 2, ImGui::GetCursorScreenPos().y));
    if (m_options.mark)
        ImGui::Image(*m_options.mark, ImVec2(mark, mark));
    else
        ImGui::Dummy(ImVec2(mark, mark));
    if (ImGui::IsItemHovered())
        ImGui::SetTooltip("%s", std::string(m_ctx.i18n.t("app.title")).c_str());
    ImGui::Dummy(ImVec2(0, ui.px(14)));
    // `needed` counts this gap of 2 points for each item, so both places have to change together.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, ui.px(2)));
    const std::string version = std::string("v") + RAVILO_VERSION;
    const ImVec2 version_size = ImGui::CalcTextSize(version.c_str());
    // A short window first drops the labels, then scrolls the upper items
    // above the settings item, so no two items ever share a point.
    const float upper_top = ImGui::GetCursorScreenPos().y;
    // From the bottom edge up: 6 points, the version line, 6, the theme button of 34, and 4. The
    // same numbers place these items further down, so a change here has to be made there as well.
    const float bottom_block = ui.px(6) + version_size.y + ui.px(6) + ui.px(34) + ui.px(4);
    // What remains for the upper items once the bottom block and a settings item of the same
    // height are taken off. It can turn negative in a very low window.
    const auto room = [&](float item) { return area.Max.y - bottom_block - item - ui.px(4) - upper_top; };
    // With ui.px(1) equal to 1, seven items of 64 need 7 * 66 = 462 pixels, and seven without
    // labels, of 44, need 7 * 46 = 322.
    const auto needed = [&](float item) { return static_cast<float>(upper_sections.size()) * (item + ui.px(2)); };
    float height = rail_height(ui);
    bool labelled = true;
    if (needed(height) > room(height)) {
        height = ui.px(44);
        labelled = false;
    }
    std::optional<Section> clicked;
    // Judged again with the height just chosen: scrolling comes in only when the low items do not
    // fit either.
    const bool scrolls = needed(height) > room(height);
    if (scrolls) {
        ImGui::SetCursorScreenPos(ImVec2(area.Min.x, upper_top));
        // At least one item high even when the room is negative, which BeginChild would read as a
        // distance from the far edge.
        ImGui::BeginChild("rail.upper", ImVec2(ui.px(rail_width), std::max(room(height), height)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
    }
    for (Section section : upper_sections)
        if (rail_item(ui, section, height, labelled))
            clicked = section;
    if (scrolls)
        ImGui::EndChild();

    // From the bottom edge up: version, theme toggle, settings.
    float y = area.Max.y - ui.px(6) - version_size.y;
    ImGui::SetCursorScreenPos(ImVec2(centre - version_size.x / 2, y));
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::ColorConvertU32ToFloat4(packed(ui.visuals().weak_text)));
    ui::label(ui, "rail.version", version);
    ImGui::PopStyleColor();
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", std::string(m_ctx.i18n.t("app.check_updates")).c_str());
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    if (ImGui::IsItemClicked())
        m_ctx.check_updates(updates::CheckOrigin::Manual);
    y -= ui.px(6) + ui.px(34);
    ImGui::SetCursorScreenPos(ImVec2(centre - ui.px(17), y));
    const bool dark = ui.visuals().dark;
    if (widgets::sized_tool_button(ui, "rail.theme", dark ? "\uE472" : "\uE330",
                                   m_ctx.i18n.t(dark ? "app.light_mode" : "app.dark_mode"), {})) {
        m_ctx.ui.dark_mode = !m_ctx.ui.dark_mode;
        m_ctx.persist_ui();
    }
    y -= ui.px(4) + height;
    ImGui::SetCursorScreenPos(ImVec2(area.Min.x, y));
    if (rail_item(ui, Section::Settings, height, labelled))
        clicked = Section::Settings;
    ImGui::PopStyleVar();
    ui::end_panel();

    // Applied after the whole rail is drawn, since an earlier change of route would mark two
    // different items as active in one frame. A section opens at the route last used in it, or at
    // its first one.
    if (clicked) {
        const auto remembered = m_section_routes.find(clicked->value());
        go(remembered != m_section_routes.end() ? remembered->second : clicked->first_route());
    }
}

void RaviloApp::header(ui::Ui& ui, ImRect area) {
    const auto& v = ui.visuals();
    ui::begin_panel(ui, "header", area, {packed(v.panel_fill), 0, 0, 0});
    m_header_bottom = area.Max.y;
    const float pad = ui.px(16);
    ImFont* font = ui.font(ui::Family::Strong, 16);
    const std::string title(m_ctx.i18n.t(m_route.title_key()));
    ui.fonts().add_text(title);
    const ImVec2 size = widgets::text_size(font, title);
    widgets::draw_text(font, ImVec2(area.Min.x + pad, (area.Min.y + area.Max.y - size.y) / 2), packed(v.strong_text),
                       title);
    ui.probes().record({"header.title", ui::Role::Text, title,
                        widgets::rect_of(ImVec2(area.Min.x + pad, area.Min.y), ImVec2(area.Min.x + pad + size.x, area.Max.y))});

    // From the right edge: the account control, then the notification bell with its unread count.
    float account_left = area.Max.x - pad;
    const auto account = widgets::account_menu::account_menu(ui, m_ctx.i18n, m_ctx.account, area.Max.x - pad,
                                                             (area.Min.y + area.Max.y) / 2, account_left);
    // `account_left` keeps its starting value when the account control took no room; the bell then
    // moves to the edge itself and leaves no gap.
    const float right = account_left < area.Max.x - pad ? account_left - ui.px(8) : area.Max.x - pad;
    const std::size_t unread = m_ctx.unread_notifications();
    const std::string bell_label = widgets::notifications::bell_label(unread);
    ui.fonts().add_text(bell_label);
    const ImVec2 bell_size = ui::button_size(ui, bell_label);
    ImGui::SetCursorScreenPos(ImVec2(right - bell_size.x, (area.Min.y + area.Max.y - bell_size.y) / 2));
    // The click opens or closes the window, and in both cases it marks the notifications as read.
    if (widgets::notifications::bell(ui, m_ctx.i18n, unread)) {
        m_ctx.notifications.open = !m_ctx.notifications.open;
        m_ctx.mark_notifications_read();
    }
    const bool downloads = download_indicator(ui, right - bell_size.x - ui.px(8), (area.Min.y + area.Max.y) / 2);
    ui::end_panel();
    if (account == widgets::account_menu::MenuAction::SignIn)
        m_ctx.sign_in();
    else if (account == widgets::account_menu::MenuAction::CancelLogin)
        m_ctx.account.cancel_login();
    else if (account == widgets::account_menu::MenuAction::SignOut)
        m_ctx.sign_out();
    else if (account == widgets::account_menu::MenuAction::Profile)
        m_ctx.navigate(Route::Profile, {});
    else if (account == widgets::account_menu::MenuAction::DeleteAccount)
        m_ctx.navigate_with(Route::Profile, {}, context::Intent{context::Intent::DeleteAccount{}});
    // Goes there directly, since there are no files and no intent to pass on. The central area is
    // drawn after the header, so it shows the new route in this same frame.
    if (downloads)
        go(Route::Languages);
}

bool RaviloApp::download_indicator(ui::Ui& ui, float right, float centre_y) {
    const auto& models = m_ctx.offline_models;
    if (!models.installing())
        return false;
    std::string text = "\uE20C  ";
    // A total of 0 gives no percentage and would divide by zero, so only the glyph is shown then.
    // With 50 of 200 done the text ends in 25%.
    if (const auto& progress = models.install_job->handle.progress(); progress && progress->total != 0)
        text += fmt::format("{:.0f}%", static_cast<float>(progress->done) * 100.0f / static_cast<float>(progress->total));
    ui.fonts().add_text(text);
    ImFont* font = ui.font(ui::Family::Proportional, 12);
    const ImVec2 size = widgets::text_size(font, text);
    const float spinner = ui.px(12);
    const ImVec2 min(right - size.x - spinner - ui.px(6), centre_y - std::max(size.y, spinner) / 2);
    const ImVec2 max(right, centre_y + std::max(size.y, spinner) / 2);
    ImGui::SetCursorScreenPos(min);
    const bool clicked = ImGui::InvisibleButton("header.downloads", ImVec2(max.x - min.x, max.y - min.y));
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", std::string(m_ctx.i18n.t("languages.manage")).c_str());
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    }
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
    // The arc's start follows the clock at 6 radians a second, a little less than a full turn, so
    // the spinner needs no state of its own.
    const float start = static_cast<float>(ui.seconds()) * 6.0f;
    draw->PathArcTo(ImVec2(min.x + spinner / 2, centre_y), spinner / 2 - 1, start, start + 4.5f, 16);
    draw->PathStroke(colour, 0, ui.px(2));
    widgets::draw_text(font, ImVec2(min.x + spinner + ui.px(6), centre_y - size.y / 2), colour, text);
    ui.probes().record({"header.downloads", ui::Role::Button, text, widgets::rect_of(min, max)});
    // A download brings no input that would wake the window, so the next frame is asked for in
    // advance to keep the figure and the spinner moving.
    ui.platform().request_repaint_after(std::chrono::milliseconds(500));
    return clicked;
}

void RaviloApp::side_panel(ui::Ui& ui, ui::PanelCarver& carver, float window_width) {
    const auto& panel = m_ctx.settings.panel;
    // In a narrow window nothing is carved, and the central area gets the full width.
    if (window_width < ui.px(panel.min_window_width))
        return;
    // The user's wish to collapse the panel counts only while the ad mode is None. In another mode
    // the panel is drawn in full, yet the stored wish stays and applies again later.
    const bool collapsed = m_ctx.ui.panel_collapsed && m_ctx.ad_mode() == context::AdMode::None;
    const ImRect area = carver.right(ui.px(collapsed ? collapsed_width : panel.width));
    ui::begin_panel(ui, "side_panel", area, rail_panel_frame(ui));
    std::optional<PanelAction> action;
    if (collapsed) {
        if (collapsed_panel(ui, m_ctx)) {
            m_ctx.ui.panel_collapsed = false;
            m_ctx.persist_ui();
        }
    } else {
        action = shell::side_panel(ui, m_ctx);
    }
    ui.probes().record({"side_panel", ui::Role::Panel, {}, widgets::rect_of(area.Min, area.Max)});
    ui::end_panel();
    // The action was only noted while drawing and is carried out with the panel closed. A collapse
    // therefore shows from the next frame on.
    if (!action)
        return;
    switch (action->kind) {
    case PanelAction::Kind::OpenUrl:
        if (!action->url.empty())
            m_ctx.open_url(action->url);
        break;
    case PanelAction::Kind::OpenNotifications: m_ctx.notifications.open = true; break;
    case PanelAction::Kind::OpenAd: m_ctx.open_ad(action->url); break;
    case PanelAction::Kind::AdMenu:
        if (action->menu)
            m_ctx.ad_menu(false, *action->menu);
        break;
    case PanelAction::Kind::Collapse:
        m_ctx.ui.panel_collapsed = true;
        m_ctx.persist_ui();
        break;
    }
}

void RaviloApp::central(ui::Ui& ui, ImRect area) {
    ui::begin_panel(ui, "central", area, {packed(ui.visuals().panel_fill), 0, 0, 8});
    const Section section = Section::of(m_route);
    if (section.has_tabs()) {
        const auto routes = section.routes();
        std::vector<widgets::Tab> tabs;
        std::size_t current = 0;
        for (std::size_t n = 0; n < routes.size(); ++n) {
            tabs.push_back({std::string(routes[n].glyph()), std::string(m_ctx.i18n.t(routes[n].tab_key()))});
            if (routes[n] == m_route)
                current = n;
        }
        ImGui::Dummy(ImVec2(0, ui.px(4)));
        // A chosen tab changes the route before the screen below is looked up, so the click
        // already shows its screen in this frame.
        if (const auto chosen = widgets::tab_bar(ui, "tabs", tabs, current))
            go(routes[*chosen]);
        ImGui::Dummy(ImVec2(0, ui.px(4)));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, ui.px(6)));
    }
    // The screen is made here if this is the first visit to its route.
    screen(m_route).show(ui, m_ctx);
    ui::end_panel();
}

void RaviloApp::interstitial(ui::Ui& ui) {
    if (!m_ctx.ads.interstitial)
        return;
    ui.modals().begin(ui, "interstitial", 560);
    const widgets::ad_creative::PictureSource pictures{m_ctx.ads.pictures, m_ctx.jobs, m_ctx.settings.account};
    const auto action = widgets::interstitial::interstitial(ui, m_ctx.i18n, *m_ctx.ads.interstitial, 420,
                                                            m_ctx.ads.now(), pictures);
    (void)ui.modals().end(ui);
    // What the modal shows depends on the time passed to it, so frames have to keep coming without
    // input, here after a quarter of a second.
    ui.platform().request_repaint_after(std::chrono::milliseconds(250));
    if (!action)
        return;
    using widgets::interstitial::InterstitialAction;
    // Opening and closing are tested for and the rest is taken to be a menu action; std::get
    // throws if a new kind of action gets no branch of its own.
    if (const auto* open = std::get_if<InterstitialAction::OpenAd>(&action->value))
        m_ctx.open_ad(open->url);
    else if (std::holds_alternative<InterstitialAction::Close>(action->value))
        m_ctx.ads.close_interstitial();
    else
        m_ctx.ad_menu(true, std::get<InterstitialAction::Menu>(action->value).action);
}

void RaviloApp::service_dialogs(ui::Ui& ui) {
    if (!m_ctx.ui.onboarded) {
        const auto choice = dialogs::welcome_dialog(ui, m_ctx.i18n);
        // A language takes effect at once and leaves the dialog up. Only the choice of a route
        // ends the onboarding, and until then the update prompt below is held back.
        if (choice.locale) {
            m_ctx.i18n.locale = *choice.locale;
            m_ctx.settings.ui_language = std::string(i18n::locale_code(*choice.locale));
            m_ctx.persist_settings();
        }
        if (choice.route) {
            m_ctx.ui.onboarded = true;
            m_ctx.persist_ui();
            m_ctx.pending_nav = context::NavRequest{*choice.route, {}, std::nullopt};
        }
    }
    if (m_ctx.ui.onboarded && m_ctx.updates.prompt) {
        // A copy, because the prompt is reset in some branches and UpdateModels still reads the
        // report's models after that.
        const core::updates::UpdateReport report = *m_ctx.updates.prompt;
        const auto choice = dialogs::update_dialog(ui, m_ctx.i18n, report);
        switch (choice.kind) {
        case dialogs::UpdateChoice::Kind::None: break;
        case dialogs::UpdateChoice::Kind::OpenLink: m_ctx.download_update(); break;
        case dialogs::UpdateChoice::Kind::UpdateModels:
            m_ctx.updates.prompt.reset();
            m_ctx.update_models(report.models);
            m_ctx.navigate(Route::Models, {});
            break;
        case dialogs::UpdateChoice::Kind::Later: m_ctx.updates.prompt.reset(); break;
        case dialogs::UpdateChoice::Kind::Dismiss: m_ctx.dismiss_updates(); break;
        }
    }
    if (m_ctx.offline_models.model_dialog) {
        const auto choice = dialogs::model_dialog(ui, m_ctx.i18n, m_ctx.offline_models);
        if (choice.action)
            m_ctx.apply_model_action(*choice.action);
        if (choice.close) {
            m_ctx.offline_models.model_dialog = false;
            // Sent to the background, a running install still switches offline translation on.
            if (!m_ctx.offline_models.installing())
                m_ctx.offline_models.enable_on_install = false;
        }
    }
    if (m_ctx.fair_use_dialog) {
        const auto choice = dialogs::fair_dialog(ui, m_ctx.i18n, *m_ctx.fair_use_dialog);
        if (choice.action)
            m_ctx.open_api_page();
        // Following the action closes the dialog too, so it does not wait behind the opened page.
        // The tool dialog below does the same.
        if (choice.action || choice.close)
            m_ctx.fair_use_dialog.reset();
    }
    if (m_ctx.tool_dialog) {
        const context::ToolDialog tool = *m_ctx.tool_dialog;
        const auto choice = dialogs::tool_dialog(ui, m_ctx.i18n, tool);
        if (choice.action)
            m_ctx.open_url(tool == context::ToolDialog::LibreOffice ? m_ctx.settings.tools.libreoffice_download
                                                                    : m_ctx.settings.tools.djvulibre_download);
        if (choice.action || choice.close)
            m_ctx.tool_dialog.reset();
    }
    notifications_window(ui);
    if (!m_ctx.notifications.critical_queue.empty()) {
        // Copied out of the queue, since applying the action may remove the entry. Only the first
        // notice is drawn in a frame, so several are shown one after another.
        const auto notice = m_ctx.notifications.critical_queue.front();
        ui.modals().begin(ui, "critical", 460);
        const auto action = widgets::notifications::critical_notice(ui, m_ctx.i18n, notice);
        (void)ui.modals().end(ui); // held until Close
        apply(action);
    }
}

// Shared by the notification window and the critical notice. Nothing chosen means nothing to do,
// which is the case in nearly every frame.
void RaviloApp::apply(const std::optional<widgets::notifications::NotificationAction>& action) {
    if (!action)
        return;
    using Action = widgets::notifications::NotificationAction;
    if (const auto* open = std::get_if<Action::Open>(&action->value))
        m_ctx.open_notification_link(open->link);
    else
        m_ctx.notifications.dismiss_critical();
}

// The pivot (1, 0) fixes the window by its top right corner, 16 points from the right edge, so its
// width extends to the left.
void RaviloApp::notifications_window(ui::Ui& ui) {
    if (!m_ctx.notifications.open)
        return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Just below the header, which banners above it may push down.
    ImGui::SetNextWindowPos(ImVec2(viewport->Pos.x + viewport->Size.x - ui.px(16),
                                   std::max(viewport->Pos.y + ui.px(48), m_header_bottom)),
                            ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowSize(ImVec2(ui.px(360), ui.px(420)));
    bool open = true;
    // ImGui takes the window's identity from the part starting at ###, so it stays the same window
    // when the translated title changes.
    const std::string title = std::string(m_ctx.i18n.t("notifications.title")) + "###notifications";
    std::optional<widgets::notifications::NotificationAction> action;
    if (ImGui::Begin(title.c_str(), &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize))
        action = widgets::notifications::notification_list(ui, m_ctx.i18n, m_ctx.notifications.list);
    // ImGui requires End even when Begin returned false, so it stands outside the condition.
    ImGui::End();
    apply(action);
    m_ctx.notifications.open = open;
}

// Draws the guard's question and acts on the answer. `keep_recovery` is true when an update is
// required while unsaved work keeps the window usable.
void RaviloApp::guard_quit(ui::Ui& ui, bool keep_recovery) {
    const dialogs::QuitChoice choice = m_guard.show(ui, m_ctx.i18n);
    if (choice == dialogs::QuitChoice::Save) {
        // The first screen holding work is shown and saves it; the window stays.
        const auto held = std::ranges::find_if(m_screens, [](const auto& entry) {
            return entry.second->has_unsaved_changes();
        });
        // Nothing may be unsaved any more by the time the answer comes; then there is no screen to
        // show. Otherwise go does not touch the screens, so `held` stays valid across it.
        if (held != m_screens.end()) {
            go(Route(held->first));
            held->second->save_unsaved(m_ctx);
        }
        return;
    }
    if (choice != dialogs::QuitChoice::Quit)
        return;
    // Quitting while an update is required keeps this run's recovery copies,
    // so the next start (of the new version) can offer them back.
    if (!keep_recovery)
        m_options.end_recovery(m_ctx.paths);
    // Comes last, so the recovery session has already been ended, if it is to be, when the guard
    // lets the window close.
    m_guard.confirm(ui);
}

void RaviloApp::recovery_prompt(ui::Ui& ui) {
    namespace prompt = widgets::recovery_prompt;
    const std::optional<prompt::RecoveryAction> action = m_recovery.show(ui, m_ctx.i18n);
    if (!action)
        return;
    // A restored copy takes the same way as any document the user opens; a failure is shown with
    // the message it brought.
    if (const auto* restored = std::get_if<prompt::Restored>(&*action))
        m_ctx.open_document(restored->path);
    else if (const auto* failed = std::get_if<prompt::Failed>(&*action))
        m_ctx.fail(failed->message);
}

// Carries out the queued request and any that its target screen queues in turn. The number of
// rounds is limited, so two screens that keep sending each other a file cannot hang the frame; a
// request left over waits for the next one. Returns whether there was a request at the start,
// which is the caller's reason to draw again.
bool RaviloApp::navigation() {
    const bool any = m_ctx.pending_nav.has_value();
    for (int round = 0; round < max_navigation_rounds && m_ctx.pending_nav; ++round) {
        // Taken out and cleared before the screen is called. Clearing afterwards would erase a
        // request that the screen queued meanwhile.
        context::NavRequest request = std::move(*m_ctx.pending_nav);
        m_ctx.pending_nav.reset();
        go(request.route);
        // A plain change of route needs no screen yet; central makes it when it is drawn.
        if (request.files.empty() && !request.intent)
            continue;
        screens::Screen& target = screen(request.route);
        // The intent goes first, so the preselection is in place when the files arrive.
        if (request.intent)
            target.apply_intent(*request.intent);
        if (!request.files.empty())
            target.open_files(std::move(request.files), m_ctx);
    }
    return any;
}

void RaviloApp::drop_overlay(ui::Ui& ui) {
    if (!ui.platform().files_hovering())
        return;
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The foreground list lies above all windows, dialogs included, and painting on it creates no
    // item that could take input.
    ImDrawList* draw = ImGui::GetForegroundDrawList();
    const ImVec2 min = viewport->Pos, max(viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y);
    draw->AddRectFilled(min, max, IM_COL32(0, 0, 0, 120));
    const float inset = ui.px(24);
    draw->AddRect(ImVec2(min.x + inset, min.y + inset), ImVec2(max.x - inset, max.y - inset),
                  packed(theme::accent(m_ctx.ui.dark_mode)), ui.px(16), 0, ui.px(3));
    ImFont* font = ui.font(ui::Family::Strong, 24);
    const std::string text = "\uE61E  " + std::string(m_ctx.i18n.t("drop.release"));
    ui.fonts().add_text(text);
    const ImVec2 size = widgets::text_size(font, text);
    draw->AddText(font, font->FontSize, ImVec2((min.x + max.x - size.x) / 2, (min.y + max.y - size.y) / 2),
                  IM_COL32(255, 255, 255, 255), text.c_str());
}

} // namespace app::shell

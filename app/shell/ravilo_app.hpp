// The application object the window calls once a frame: it keeps the theme
// in step, drains the background centres, lays out the banner, rail, header,
// side panel and the current screen, shows the shell's dialogs in their
// fixed order, applies queued navigation and draws the toasts. Screens are
// made the first time their route is used and live until the program ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/context/app_ctx.hpp"
#include "app/dialogs/pdfium_banner.hpp"
#include "app/dialogs/quit_guard.hpp"
#include "app/platform/glfw_window.hpp"
#include "app/route/route.hpp"
#include "app/screens/screen.hpp"
#include "app/ui/layout.hpp"
#include "app/widgets/notifications.hpp"
#include "app/widgets/recovery_prompt.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::shell {

struct ShellOptions {
    // The brand mark's texture; none draws an empty square (headless tests).
    std::optional<ImTextureID> mark;
    // Plain http to this machine for the PDF component download (tests only).
    core::tessdata::PlainHttp pdfium_http = core::tessdata::PlainHttp::Refused;
    // Makes the screen of a route; screens::create unless a test says otherwise.
    std::function<std::unique_ptr<screens::Screen>(route::Route)> make_screen;
    // Ends this run's document-recovery session; recovery::end_session unless a test says otherwise.
    std::function<void(const core::paths::AppPaths&)> end_recovery;
};

class RaviloApp final : public platform::WindowHooks {
public:
    explicit RaviloApp(context::AppCtx ctx, ShellOptions options = {});

    void frame(ui::Ui& ui) override;
    bool close_requested() override;

    // Makes `to` current and remembers it for its section.
    void go(route::Route to);
    route::Route route() const { return m_route; }
    // The route's screen, made when missing.
    screens::Screen& screen(route::Route route);
    screens::Screen* existing(route::Route route);
    bool any_unsaved() const;
    // Whether the frame showed only the blocking update notice.
    bool blocked() const { return m_blocked; }

    context::AppCtx& ctx() { return m_ctx; }
    const dialogs::QuitGuard& quit_guard() const { return m_guard; }

    // Navigation rounds per frame: a screen that keeps queueing stops here.
    static constexpr int max_navigation_rounds = 8;

private:
    void theme_and_input(ui::Ui& ui);
    bool update_required(ui::Ui& ui, const std::string& version);
    void drops(ui::Ui& ui);
    void pdfium_banner(ui::Ui& ui, ui::PanelCarver& carver);
    void required_banner(ui::Ui& ui, ui::PanelCarver& carver, const std::string& version);
    void sidebar(ui::Ui& ui, ImRect area);
    // Without `labelled` the item shows its glyph alone and names itself in a tooltip.
    bool rail_item(ui::Ui& ui, route::Section section, float height, bool labelled = true);
    float rail_height(ui::Ui& ui);
    void header(ui::Ui& ui, ImRect area);
    bool download_indicator(ui::Ui& ui, float right, float centre_y);
    void side_panel(ui::Ui& ui, ui::PanelCarver& carver, float window_width);
    void central(ui::Ui& ui, ImRect area);
    void service_dialogs(ui::Ui& ui);
    // While the ad centre holds an open interstitial; neither Escape nor a backdrop click closes it.
    void interstitial(ui::Ui& ui);
    void notifications_window(ui::Ui& ui);
    // Open goes to the browser after the link check; Dismiss takes the first critical notice away.
    void apply(const std::optional<widgets::notifications::NotificationAction>& action);
    void recovery_prompt(ui::Ui& ui);
    void guard_quit(ui::Ui& ui, bool keep_recovery);
    // After a termination signal: the recovery copies, then a close without the quit prompt.
    void end_for_termination(ui::Ui& ui);
    // Applies the queued navigations; whether there was any.
    bool navigation();
    void drop_overlay(ui::Ui& ui);
    void settle(ui::Ui& ui);

    context::AppCtx m_ctx;
    ShellOptions m_options;
    dialogs::PdfiumBanner m_pdfium;
    dialogs::QuitGuard m_guard;
    // The autosaved copies of earlier runs, loaded once when the application is made.
    widgets::recovery_prompt::RecoveryPrompt m_recovery;
    std::map<route::Section::Value, route::Route> m_section_routes;
    std::map<route::Route::Value, std::unique_ptr<screens::Screen>> m_screens;
    std::optional<bool> m_theme_applied;
    route::Route m_route = route::Route::Home;
    float m_banner_height = 0; // pixels, measured last frame
    float m_required_height = 0;
    float m_drawn_banner_height = 0, m_drawn_required_height = 0;
    float m_header_bottom = 0; // pixels, this frame's
    bool m_blocked = false;
    bool m_terminating = false;
};

} // namespace app::shell

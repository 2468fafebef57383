/*
 * Draws the heading of its route and records what is handed over instead of acting on it. Paths
 * given to open_files pile up in m_received, and show joins them into a probe record on each draw;
 * intents are only counted.
 */
#include "app/screens/standin.hpp"

#include <string>

#include "app/context/app_ctx.hpp"
#include "app/ui/basic_widgets.hpp"
#include "app/widgets/page.hpp"

namespace app::screens {

void StandInScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    const std::string_view title = ctx.i18n.t(m_route.title_key());
    const std::string_view hint = ctx.i18n.t(m_route.description_key());
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, std::string(m_route.name()) + ".heading", m_route.glyph(), title, hint);
    });
    // Not drawn: tells tests which files reached the screen.
    std::string received;
    for (const auto& path : m_received)
        received += path.string() + "\n";
    ui.probes().record({"standin." + std::string(m_route.name()) + ".received", ui::Role::Text, received, {}});
}

void StandInScreen::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    (void)ctx;
    // Appended, not replaced: two hand-overs of one file each give two lines in the probe, in
    // order of arrival.
    m_received.insert(m_received.end(), paths.begin(), paths.end());
}

void StandInScreen::apply_intent(const context::Intent& intent) {
    (void)intent;
    ++m_intents;
}

} // namespace app::screens

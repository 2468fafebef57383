#include "app/screens/standin.hpp"

#include <string>

#include "app/ui/basic_widgets.hpp"
#include "app/widgets/page.hpp"

namespace app::screens {

void StandInScreen::show(ui::Ui& ui, context::AppCtx& ctx) {
    (void)ctx;
    const std::string title = m_route.title_key();
    const std::string hint = m_route.description_key();
    widgets::page::page(ui, [&](ui::Ui& ui) {
        widgets::heading(ui, std::string(m_route.name()) + ".heading", m_route.glyph(), title, hint);
    });
}

void StandInScreen::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    (void)ctx;
    m_received.insert(m_received.end(), paths.begin(), paths.end());
}

void StandInScreen::apply_intent(const context::Intent& intent) {
    (void)intent;
    ++m_intents;
}

} // namespace app::screens

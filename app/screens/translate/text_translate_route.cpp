/*
 * Drives one persistent translation screen for the shell, wrapping the application context in a
 * fresh CtxTextHost for each call that needs it.
 */
#include "app/screens/translate/text_translate_route.hpp"

#include "app/screens/translate/ctx_host.hpp"

namespace app::screens::translate {

void TextTranslateRoute::show(ui::Ui& ui, context::AppCtx& ctx) {
    // The exchange empties the slot, so a text is applied once and later edits are not
    // overwritten.
    if (m_handed_text)
        m_screen.apply_text(*std::exchange(m_handed_text, std::nullopt), ui.now());
    CtxTextHost host(ctx);
    m_screen.show(ui, host);
}

void TextTranslateRoute::open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
    CtxTextHost host(ctx);
    m_screen.open_files(paths, host);
}

void TextTranslateRoute::apply_intent(const context::Intent& intent) {
    if (const auto* text = std::get_if<context::Intent::Text>(&intent.value))
        m_handed_text = text->text;
}

} // namespace app::screens::translate

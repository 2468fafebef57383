// The text translation screen as the shell keeps it for the routes
// text_translate and transliterate, driven over the application context.
#pragma once

#include <optional>
#include <string>

#include "app/screens/screen.hpp"
#include "app/screens/translate/text_translate_screen.hpp"

namespace app::screens::translate {

class TextTranslateRoute final : public Screen {
public:
    explicit TextTranslateRoute(bool transliterate) : m_screen(transliterate) {}

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    // A handed-over text waits for the next frame, which knows the time.
    void apply_intent(const context::Intent& intent) override;

    const TextTranslateScreen& screen() const { return m_screen; }

private:
    TextTranslateScreen m_screen;
    std::optional<std::string> m_handed_text;
};

} // namespace app::screens::translate

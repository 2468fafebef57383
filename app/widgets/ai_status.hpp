// The provider banner under the headings of the document generator and the
// document questions: which AI provider the settings name, whether it runs
// on this computer, and a link to change it.
#pragma once

#include <string_view>

#include "app/ui/font_atlas.hpp"
#include "app/ui/ui.hpp"
#include "core/config/ai_settings.hpp"

namespace app::i18n {
struct I18n;
}

namespace app::widgets::ai_status {

// The catalog key of the provider's name; "ai.provider_unknown" for any other word.
std::string_view provider_key(std::string_view provider);
// "local" whose server is on this computer: the only provider that keeps documents here.
bool runs_here(const core::config::AiSettings& settings);
// The width in pixels of one line of `text` in that family and size.
float line_width(ui::Ui& ui, std::string_view text, ui::Family family, float points);
// A framed panel across the width (inner margin 18, corners 10, the panel's
// fill and border); pair with ui::end_card.
void open_panel(ui::Ui& ui, std::string_view id);
// True in the frame the link "ai.change_provider" was clicked. Probes "ID.name",
// "ID.note" (only for a provider on this computer) and "ID.change".
bool banner(ui::Ui& ui, std::string_view id, const i18n::I18n& i18n, const core::config::AiSettings& settings,
            std::string_view page_glyph);

} // namespace app::widgets::ai_status

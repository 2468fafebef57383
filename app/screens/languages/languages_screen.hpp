// The languages screen (route "languages"): the offline model's core pack
// and every language pack of the installed or offered release, with sizes
// and states; installs, removes and cancels through one ModelAction a frame
// that its host carries out. A view of the pack manager: it changes nothing
// itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/i18n/i18n.hpp"
#include "app/kit/kit.hpp"
#include "app/offline_models/offline_models.hpp"
#include "app/screens/languages/language_rows.hpp"
#include "app/ui/ui.hpp"

namespace app::screens::languages {

using offline_models::ModelAction;

// What the screen needs of the application context.
class LanguagesHost {
public:
    virtual ~LanguagesHost() = default;
    virtual const i18n::I18n& i18n() const = 0;
    virtual const offline_models::OfflineModels& offline_models() const = 0;
    virtual std::vector<std::string> recent_languages() const = 0;
    // Bytes free where the pack store lies; none when unknown.
    virtual std::optional<std::uint64_t> store_free_space() const = 0;
    virtual void apply_model_action(ModelAction action) = 0;
};

// Free space of the volume of the kit's pack store; none without a store.
std::optional<std::uint64_t> store_free_space(const kit::Kit& kit);

// "Installed: …", then " · Free on disk: …" when the free space is known.
std::string summary_text(const i18n::I18n& i18n, std::uint64_t installed, std::optional<std::uint64_t> free);

class LanguagesScreen {
public:
    void show(ui::Ui& ui, LanguagesHost& host);

    std::string query;

private:
    // Draws the core card; whether the core is installed.
    bool core_row(ui::Ui& ui, LanguagesHost& host, std::optional<ModelAction>& action);
    void language_row(ui::Ui& ui, LanguagesHost& host, const language_rows::LanguageRow& row, bool core_installed,
                      std::optional<ModelAction>& action);
    void row_controls(ui::Ui& ui, LanguagesHost& host, const language_rows::LanguageRow& row, bool core_installed,
                      std::optional<ModelAction>& action);

    std::chrono::steady_clock::time_point m_measured_at{};
    std::optional<std::optional<std::uint64_t>> m_free_space;
};

} // namespace app::screens::languages

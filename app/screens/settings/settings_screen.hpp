// The settings route: one scrolling page of cards that edit the settings and
// the UI state, then the button that writes settings.toml. Most edits wait
// for that button; the interface language, the crash-report switch and the
// offline switches save at once, dark mode writes the UI state. The key,
// LibreOffice and default-app cards run their work as jobs and only poll
// them here; the API key goes to the secret store and nowhere else.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/job_handle.hpp"
#include "app/ocr_options/ocr_options.hpp"
#include "app/screens/screen.hpp"
#include "app/system/default_apps.hpp"
#include "app/widgets/language_combo.hpp"
#include "core/secrets/secret_store.hpp"

namespace app::screens::settings {

class SettingsScreen final : public Screen {
public:
    // Draws the page; the first call loads the language lists and starts the key check.
    void show(ui::Ui& ui, context::AppCtx& ctx) override;

    // The cards, in the order of the page.
    void interface(ui::Ui& ui, context::AppCtx& ctx);
    void ocr(ui::Ui& ui, context::AppCtx& ctx);
    // Only with a model key; false when nothing was drawn.
    bool offline(ui::Ui& ui, context::AppCtx& ctx);
    void translation(ui::Ui& ui, context::AppCtx& ctx);
    void ai(ui::Ui& ui, context::AppCtx& ctx);
    void tools(ui::Ui& ui, context::AppCtx& ctx);
    void default_apps(ui::Ui& ui, context::AppCtx& ctx);
    void privacy(ui::Ui& ui, context::AppCtx& ctx);

    widgets::ocr_options::LanguagePicker picker;
    widgets::language_combo::LanguageList languages;
    std::string source_search;
    std::string target_search;
    // Typed, never shown, logged or kept after its save starts.
    std::string key_input;
    std::optional<jobs::JobHandle<bool>> key_check;
    std::optional<jobs::JobHandle<bool>> key_write;
    std::optional<jobs::JobHandle<std::optional<std::filesystem::path>>> soffice_detect;
    std::optional<jobs::JobHandle<app::default_apps::Outcome>> default_apps_job;
    bool loaded = false;

    // What the default-app job runs; tests give one that waits.
    std::function<app::default_apps::Outcome()> make_default = app::default_apps::make_default;

private:
    void api_key_row(ui::Ui& ui, context::AppCtx& ctx, bool stored);
    void take_key_write(context::AppCtx& ctx);
    void take_soffice(context::AppCtx& ctx, std::string& working);
    void take_default_app(context::AppCtx& ctx);
};

// A framed card while it lives: the title in the strong family at 18 pt and
// 6 pt of space on entry; the frame and 12 pt of space on leaving.
class Card {
public:
    Card(ui::Ui& ui, std::string_view id, std::string_view title);
    Card(const Card&) = delete;
    Card& operator=(const Card&) = delete;
    ~Card();

private:
    ui::Ui& m_ui;
};

// Draws one card around `body` and returns what the body returns.
template <typename Body>
auto card(ui::Ui& ui, std::string_view id, std::string_view title, Body&& body) -> decltype(body()) {
    Card frame(ui, id, title);
    return body();
}

// A label, then a one-line field over the whole available width.
void labeled_text(ui::Ui& ui, std::string_view id, std::string_view label, std::string& text);
void about(ui::Ui& ui, context::AppCtx& ctx);

// The key check for the configured provider, as a job.
jobs::JobHandle<bool> start_key_check(context::AppCtx& ctx);

// The job bodies, on a job thread. An unknown provider fails with the
// configuration error that names it; a failing store with its own error.
core::Result<bool> check_key(std::string_view provider, const core::secrets::SecretStore& store);
// Stores the key with the white space around it removed.
core::Result<bool> save_key(std::string_view provider, std::string_view key, const core::secrets::SecretStore& store);
core::Result<bool> remove_key(std::string_view provider, const core::secrets::SecretStore& store);

} // namespace app::screens::settings

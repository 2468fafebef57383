// What the user sees of the offline translation model in the settings: its
// state and size, an offered update, download, update and cancel, the state
// of the manifest check, the installed packs and a picker that adds one.
// A pure view of the pack manager: each function returns at most one action.
#pragma once

#include <optional>
#include <string>

#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/offline_models/offline_models.hpp"
#include "app/ui/ui.hpp"

namespace app::widgets::offline_model {

using offline_models::ModelAction;

class CardHost {
public:
    virtual ~CardHost() = default;
    virtual const i18n::I18n& i18n() const = 0;
    virtual const offline_models::OfflineModels& offline_models() const = 0;
    // download_size of the manager over a fresh kit.
    virtual std::optional<std::uint64_t> download_size() const = 0;
    virtual std::string error_text(const jobs::JobError& error) const = 0;
};

std::optional<ModelAction> panel(ui::Ui& ui, const CardHost& host);
// "Update the app" when the offered release needs it, else Download or Update.
std::optional<ModelAction> download_button(ui::Ui& ui, const CardHost& host);
std::optional<ModelAction> check_state(ui::Ui& ui, const CardHost& host);
std::optional<ModelAction> progress(ui::Ui& ui, const CardHost& host);
std::string pack_label(const i18n::I18n& i18n, const core::offline::Pack& pack);

} // namespace app::widgets::offline_model

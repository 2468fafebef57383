// The OCR models screen (route "models"): the Tesseract languages of the
// catalog with their state in the chosen variant, the recommended ones,
// downloads through the application's queue, update offers, removal, the
// import of language data without internet, and the batch download dialog
// with its status card. It never blocks: reads, imports, removals and size
// probes run as jobs; downloads belong to the queue, which outlives it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/downloads/model_downloads.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/model_state/model_state.hpp"
#include "app/screens/models/snapshot.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/ui.hpp"

namespace app::screens::models {

// What the screen needs of the application context.
class ModelsHost : public widgets::job_view::ViewContext {
public:
    virtual const jobs::JobRunner& runner() const = 0;
    // The model manager of a fresh kit.
    virtual core::tessdata::ModelManager model_manager() const = 0;
    virtual downloads::ModelDownloads& downloads() = 0;
    // OCR codes recommended for the system and interface languages, in order.
    virtual std::vector<std::string> recommended_ocr() const = 0;
    virtual bool update_check_running() const = 0;
    // The last update report's model checks.
    virtual std::vector<core::tessdata::UpdateCheck> update_checks() const = 0;
    virtual void check_updates(bool user_asked) = 0;
    virtual void update_models(std::vector<core::tessdata::UpdateCheck> checks) = 0;
    virtual void notify_success(std::string_view key) = 0;
    virtual void report(const jobs::JobError& error) = 0;
    // The spelling dictionaries' section; hosts without the context's spelling centre draw none.
    virtual void spell_panel(ui::Ui&) {}
};

// The report's offered update of that model.
std::optional<core::tessdata::UpdateCheck> available_update(const std::vector<core::tessdata::UpdateCheck>& checks,
                                                            std::string_view code, std::string_view variant);
// Offered updates whose model is neither queued nor downloading, in report order.
std::vector<core::tessdata::UpdateCheck> pending_updates(const std::vector<core::tessdata::UpdateCheck>& checks,
                                                         const downloads::ModelDownloads& queue);

// Imports each path in order: a .traineddata file as a custom model named by
// its file name, anything else as a pack; the first error ends it.
core::Result<std::vector<core::tessdata::InstalledModel>>
import_models(const core::tessdata::ModelManager& manager, const std::vector<std::filesystem::path>& paths,
              const core::JobContext& ctx);

struct BatchConfirm {
    std::vector<downloads::ModelRequest> requests;
    jobs::JobHandle<std::vector<core::tessdata::RemoteSize>> sizes;
};

class ModelsScreen {
public:
    void show(ui::Ui& ui, ModelsHost& host);
    // Imports the dropped .traineddata files; other kinds are ignored.
    void open_files(const std::vector<std::filesystem::path>& paths, ModelsHost& host);

    std::string variant = "best";
    std::string search;
    std::optional<BatchConfirm> batch;

private:
    struct Task {
        jobs::JobHandle<std::vector<core::tessdata::InstalledModel>> handle;
        std::string_view done_key;
    };
    struct RowAction {
        enum class Kind : std::uint8_t { Download, Update, Remove } kind;
        core::tessdata::CatalogEntry entry;
        std::optional<core::tessdata::InstalledModel> model;
    };

    void refresh(ModelsHost& host);
    void start_task(ModelsHost& host, std::vector<std::filesystem::path> paths);
    void remove(ModelsHost& host, core::tessdata::InstalledModel model);
    void offline_section(ui::Ui& ui, ModelsHost& host);
    void row(ui::Ui& ui, ModelsHost& host, const core::tessdata::CatalogEntry& entry, std::string_view id_prefix,
             std::optional<RowAction>& action);
    void update_bar(ui::Ui& ui, ModelsHost& host);
    void ask_batch(ModelsHost& host, std::vector<downloads::ModelRequest> requests);
    void batch_dialog(ui::Ui& ui, ModelsHost& host);
    void batch_status(ui::Ui& ui, ModelsHost& host);
    void apply(ModelsHost& host, const RowAction& action);

    std::optional<jobs::JobHandle<Snapshot>> m_loading;
    Snapshot m_snapshot;
    bool m_has_snapshot = false;
    // Every import and removal keeps its own outcome until it arrives.
    std::vector<Task> m_tasks;
    std::uint64_t m_downloads_seen = 0;
};

} // namespace app::screens::models

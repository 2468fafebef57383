// What the viewer screen asks of the application around it: what the job
// views need (texts, failures, opening files), the job runner, a fresh
// snapshot of the services for a job, the recent files, routing and notices.
// The application context implements it; tests give a small host of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/doc_translate/doc_translate_panel.hpp"
#include "app/files/files.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_error.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/page_translate/translate_panel.hpp"
#include "app/screens/viewer/actions.hpp"
#include "app/screens/viewer/open.hpp"
#include "app/ui/job_view.hpp"
#include "app/ui/toast.hpp"

namespace app::ui {
class Ui;
}

namespace app::viewer {

class ViewerHost : public widgets::job_view::ViewContext {
public:
    virtual const jobs::JobRunner& jobs() const = 0;
    // Taken when a job starts; the job keeps it for its whole run.
    virtual OpenServices services() const = 0;
    virtual jobs::Repaint repaint() const = 0;

    // Puts the path at the front of the recent files and saves the UI state.
    virtual void remember(const std::filesystem::path& path) = 0;
    // Most recent first.
    virtual std::vector<std::filesystem::path> recent_files() const = 0;
    // Routes the path to the screen that opens its kind.
    virtual void open_document(const std::filesystem::path& path) = 0;
    // Queues a navigation with the file and the preselection, replacing any pending one.
    virtual void navigate(ActionRoute route, const std::filesystem::path& file, const ActionIntent& intent) = 0;
    virtual void notify(widgets::toast::ToastKind kind, std::string_view key) = 0;
    virtual void report(const jobs::JobError& error) = 0;
    // The file did not open: a toast naming it and the cause.
    virtual void open_failed(const std::filesystem::path& path, files::OpenProblem problem) = 0;
    // The DOCX made of `file` in `folder`, converted with the current OCR choice.
    virtual jobs::JobHandle<std::filesystem::path> convert_to_docx(const std::filesystem::path& file,
                                                                   const std::filesystem::path& folder) = 0;
    // The notice for a missing program; true in the frame its check-again button is pressed.
    virtual bool tool_missing(ui::Ui& ui, MissingTool tool, const std::filesystem::path& path) = 0;
    // What the two translation side panels ask of the same application.
    virtual page_translate::PanelHost& page_panel() = 0;
    virtual doc_translate::PanelHost& doc_panel() = 0;
};

} // namespace app::viewer

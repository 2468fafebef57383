// The editor route's screen as far as it is built: a workbook opens in the
// sheet editor and a presentation in the slide editor, each drawing the
// whole page; every other file is kept as the route's stand-in keeps it.
// Opening over unsaved changes asks first.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/screens/standin.hpp"
#include "app/jobs/job_handle.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"
#include "app/widgets/slide_editor/slide_editor.hpp"

namespace app::screens::editor {

class EditorScreen final : public StandInScreen {
public:
    EditorScreen() : StandInScreen(route::Route::Editor) {}

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    bool has_unsaved_changes() const override;

    const std::optional<widgets::sheet_editor::SheetEditor>& sheet() const { return m_sheet; }
    const std::optional<widgets::slide_editor::SlideEditor>& slides() const { return m_slides; }

private:
    void open_now(const std::filesystem::path& path, context::AppCtx& ctx);
    void ask(ui::Ui& ui, context::AppCtx& ctx);
    void show_slides(ui::Ui& ui, context::AppCtx& ctx);

    bool dirty() const;
    std::optional<std::filesystem::path> source() const;

    std::optional<widgets::sheet_editor::SheetEditor> m_sheet;
    std::optional<widgets::slide_editor::SlideEditor> m_slides;
    // A legacy presentation being converted before it opens.
    std::optional<jobs::JobHandle<std::filesystem::path>> m_import;
    // A file to open once the unsaved question is answered.
    std::optional<std::filesystem::path> m_pending;
    // A file to open once the save the question started ends clean.
    std::optional<std::filesystem::path> m_after_save;
};

// Whether the file opens in the sheet editor: workbooks and their legacy forms.
bool is_workbook(const std::filesystem::path& path);
bool is_deck(const std::filesystem::path& path);

} // namespace app::screens::editor

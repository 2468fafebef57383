// The editor route's screen as far as it is built: a workbook opens in the
// sheet editor, which draws the whole page; every other file is kept as the
// route's stand-in keeps it. Opening over unsaved changes asks first.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/screens/standin.hpp"
#include "app/widgets/sheet_editor/sheet_editor.hpp"

namespace app::screens::editor {

class EditorScreen final : public StandInScreen {
public:
    EditorScreen() : StandInScreen(route::Route::Editor) {}

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    bool has_unsaved_changes() const override;

    const std::optional<widgets::sheet_editor::SheetEditor>& sheet() const { return m_sheet; }

private:
    void open_now(const std::filesystem::path& path, context::AppCtx& ctx);
    void ask(ui::Ui& ui, context::AppCtx& ctx);

    std::optional<widgets::sheet_editor::SheetEditor> m_sheet;
    // A file to open once the unsaved question is answered.
    std::optional<std::filesystem::path> m_pending;
    // A file to open once the save the question started ends clean.
    std::optional<std::filesystem::path> m_after_save;
};

// Whether the file opens in the sheet editor: workbooks and their legacy forms.
bool is_workbook(const std::filesystem::path& path);

} // namespace app::screens::editor

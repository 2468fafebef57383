// The one place that opens native file dialogs and shows chosen files: open
// and save dialogs whose filters carry translated names, the filter of
// dropped or passed paths by kind, the picker that invites a choice, the
// framed list of chosen files, its rows and the output folder row. Dialogs
// block the UI thread and open only on a click; the lists belong to the
// caller.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/files/files.hpp"
#include "app/platform/platform.hpp"
#include "app/ui/ui.hpp"

namespace app::i18n {
struct I18n;
}

namespace app::widgets::file_picker {

namespace fs = std::filesystem;
using files::FileKind;
using platform::DialogSpec;
using platform::FileDialogs;
using I18n = i18n::I18n;
using Kinds = std::span<const FileKind>;

// One filter per kind, in the given order; none gives all files.
DialogSpec dialog(const I18n& i18n, Kinds kinds);
// Adds the filter of every extension the program opens.
DialogSpec documents_dialog(const I18n& i18n, DialogSpec spec);
// Starts in the proposed path's folder (when it has one) with its name proposed.
std::optional<fs::path> save_dialog(FileDialogs& dialogs, DialogSpec spec, const fs::path& proposed);

// Empty when cancelled.
std::vector<fs::path> pick_files(FileDialogs& dialogs, const I18n& i18n, Kinds kinds, bool several);
std::optional<fs::path> pick_folder(FileDialogs& dialogs, const fs::path& start);
std::optional<fs::path> pick_document(FileDialogs& dialogs, const I18n& i18n);
std::optional<fs::path> pick_office_document(FileDialogs& dialogs, const I18n& i18n);
std::optional<fs::path> save_file(FileDialogs& dialogs, const I18n& i18n, Kinds kinds, const fs::path& proposed);
std::optional<fs::path> save_spreadsheet(FileDialogs& dialogs, const I18n& i18n, const fs::path& proposed);
std::optional<fs::path> pick_csv(FileDialogs& dialogs, const I18n& i18n);
std::optional<fs::path> save_csv(FileDialogs& dialogs, const I18n& i18n, const fs::path& proposed);

// The paths whose kind is among `kinds`, in their order.
std::vector<fs::path> accepted(std::vector<fs::path> paths, Kinds kinds);
// The office pipeline's 21 extensions, current formats before legacy ones.
std::span<const std::string_view> office_extensions();

// Each is true when it changed `chosen` this frame.
// The invitation shown while nothing is chosen, then the rows.
bool file_list(ui::Ui& ui, std::string_view id, const I18n& i18n, std::vector<fs::path>& chosen, Kinds kinds,
               bool several);
// The chosen files in a frame with a button to add more or replace.
bool compact_list(ui::Ui& ui, std::string_view id, const I18n& i18n, std::vector<fs::path>& chosen, Kinds kinds,
                  bool several);
// One row per file with remove and, when `reorder` and two or more, move buttons.
bool list_rows(ui::Ui& ui, std::string_view id, std::vector<fs::path>& chosen, bool reorder);

using FolderChooser = std::function<std::optional<fs::path>()>;
// The folder on one line with a button to change it: what the chooser
// returned when clicked, else none.
std::optional<fs::path> output_row(ui::Ui& ui, std::string_view id, const I18n& i18n, std::string_view label_key,
                                   const fs::path& current, const FolderChooser& chooser);

} // namespace app::widgets::file_picker

// Native file dialogs on Linux through zenity, each blocking until closed.
// Without zenity every dialog reads as cancelled.
#pragma once

#include <string>
#include <vector>

#include "app/platform/platform.hpp"

namespace app::system {

class ZenityDialogs final : public platform::FileDialogs {
public:
    std::optional<std::filesystem::path> pick_file(const platform::DialogSpec& spec) override;
    std::vector<std::filesystem::path> pick_files(const platform::DialogSpec& spec) override;
    std::optional<std::filesystem::path> pick_folder(const platform::DialogSpec& spec) override;
    std::optional<std::filesystem::path> save_file(const platform::DialogSpec& spec) override;
};

enum class DialogMode : std::uint8_t { One, Several, Folder, Save };
// zenity's arguments for a dialog.
std::vector<std::string> zenity_args(const platform::DialogSpec& spec, DialogMode mode);

// The system's opener for the window: files through open, web addresses
// only when they pass open_url's check, reveal through reveal.
class SystemOpener final : public platform::Opener {
public:
    bool open_path(const std::filesystem::path& path) override;
    bool open_url(std::string_view url) override;
    bool reveal(const std::filesystem::path& file) override;
};

} // namespace app::system

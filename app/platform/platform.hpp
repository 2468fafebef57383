// What the interface asks of the operating system around its one window:
// repaints, focus, close requests, drops, the clipboard, file dialogs and
// opening files. The window implements it over GLFW; tests use fakes.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::platform {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions; // without the dot: "pdf", "docx"
};

struct DialogSpec {
    std::string title;
    std::vector<FileFilter> filters;
    std::filesystem::path start_folder; // empty: the system's choice
    std::string proposed_name;          // save dialogs only
};

// Native file dialogs; each blocks the UI thread until closed. None means
// the user cancelled or the system has no dialog.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual std::optional<std::filesystem::path> pick_file(const DialogSpec& spec) = 0;
    virtual std::vector<std::filesystem::path> pick_files(const DialogSpec& spec) = 0;
    virtual std::optional<std::filesystem::path> pick_folder(const DialogSpec& spec) = 0;
    virtual std::optional<std::filesystem::path> save_file(const DialogSpec& spec) = 0;
};

// Hands files, folders and web addresses to the programs the system chose.
class Opener {
public:
    virtual ~Opener() = default;
    virtual bool open_path(const std::filesystem::path& path) = 0;
    virtual bool open_url(std::string_view url) = 0;
    virtual bool reveal(const std::filesystem::path& file) = 0;
};

class Platform {
public:
    virtual ~Platform() = default;

    // Safe from any thread. The loop sleeps until input or one of these.
    virtual void request_repaint() = 0;
    virtual void request_repaint_after(std::chrono::milliseconds delay) = 0;
    virtual void request_focus() = 0;
    // A close issued by the program; it reaches the close hook exactly like
    // the window manager's close button.
    virtual void request_close() = 0;

    // UI thread only.
    // Files dropped onto the window since the last frame, in drop order.
    virtual std::vector<std::filesystem::path> take_drops() = 0;
    // Whether files are being dragged over the window (X11 never says).
    virtual bool files_hovering() const = 0;
    virtual void set_clipboard(std::string_view text) = 0;
    virtual std::string clipboard() const = 0;
    // Pixels per point of the window's monitor.
    virtual float content_scale() const = 0;
    virtual FileDialogs& dialogs() = 0;
    virtual Opener& opener() = 0;
};

} // namespace app::platform

// Test-only helpers of the editor screen's tests: files, a PATH for a scope,
// a gate that holds jobs, and polling until the screen's jobs are over.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "app/screens/editor/editor_screen.hpp"

namespace app::screens::editor {

// Holds every job started while it is shut, from the moment it is given to the screen.
class Gate {
public:
    std::function<void()> hold();
    void open();
    ~Gate() { open(); }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A PATH for one scope.
class PathScope {
public:
    explicit PathScope(const std::string& path);
    ~PathScope();

private:
    std::string m_old;
};

// Polls until no open, save, print or transliteration job runs (at most 3 minutes).
void settle(EditorScreen& screen, context::AppCtx& ctx);
void write_file(const fs::path& path, std::string_view bytes);
std::string read_text(const fs::path& path);
// One paragraph, in our own DOCX writer's form.
void write_docx(const fs::path& path, std::string_view text);
std::string docx_text(const fs::path& path);
// A DOCX-named ZIP of a few hundred kilobytes whose document part inflates to 512 MiB.
void zip_bomb(const fs::path& path);
platform::FileDialogs& no_dialogs();

} // namespace app::screens::editor

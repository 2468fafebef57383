// Where every shared file lives: the four base directories of a run and the
// fixed names derived from them. Resolved once at start-up, then copied.
// The resources directory is always absolute, so no code loads from the
// current directory.
#pragma once

#include <filesystem>

#include "core/error/core_error.hpp"

namespace core::paths {

using std::filesystem::path;

struct AppPaths {
    path data;      // per-user state, downloads, logs, crash reports
    path config;    // settings file and prompt templates
    path cache;
    path resources; // read-only files installed with the program

    // The current user's folders; Config "cannot resolve user directories" without a home.
    static Result<AppPaths> discover();
    // resources = data / "resources".
    static AppPaths rooted(path data, path config, path cache);
    // The folders used when discover fails: "data", "config" and "cache" of a
    // folder "ravilo-desktop" in the temporary directory that only this user
    // can enter (a fresh uniquely named one when that name is taken by
    // someone else).
    static Result<AppPaths> fallback();

    AppPaths with_resources(path resources) const;
    // Creates data, config, cache, data/tessdata, data/pdfium, config/prompts.
    Result<void> ensure() const;

    path settings_file() const { return config / "settings.toml"; }
    path prompts() const { return config / "prompts"; }
    path session_lock() const { return data / "session.lock"; }
    path update_ledger() const { return data / "updates.toml"; }
    path device_id() const { return data / "device_id"; }
    path app_log() const { return data / "logs" / "app.log"; }
    path crashes() const { return data / "crashes"; }
    path offline() const { return data / "offline"; }
    path spelling() const { return data / "spelling"; }
    path tessdata() const { return data / "tessdata"; }
    path pdfium() const { return data / "pdfium"; }
    path bundled_pdfium() const { return resources / "pdfium"; }

    friend bool operator==(const AppPaths&, const AppPaths&) = default;
};

// The resources folder that belongs to an executable: "Resources" of an
// application bundle (…/Contents/MacOS/exe), else "resources" beside it.
path resources_beside(const path& executable);

// RAVILO_RESOURCES when set and not empty, made absolute against `cwd`;
// else resources_beside(executable) when known; else cwd / "resources".
path choose_resources(const char* variable, const Result<path>& executable, const path& cwd);

} // namespace core::paths

/*
 * Takes the program from its command line to its exit status. run first finds the folders and
 * claims the single instance, and a run whose files were handed over ends there. The process that
 * stays cleans up leftovers, loads the settings, sets up crash reporting, opens the window and
 * gives the frame loop a RaviloApp. Other threads reach the window through a shared WindowLink,
 * which is detached before the application is torn down. Once crash reporting is set up, failures
 * set a status instead of returning, so that the closing log record and the session marker are
 * still reached.
 */
#include "app/shell/startup.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "app/centres/crash.hpp"
#include "app/context/app_ctx.hpp"
#include "app/editor/fonts/faces.hpp"
#include "app/i18n/i18n.hpp"
#include "app/jobs/job_runner.hpp"
#include "app/open_inbox/open_inbox.hpp"
#include "app/platform/glfw_window.hpp"
#include "app/platform/texture.hpp"
#include "app/recovery/termination.hpp"
#include "app/shell/ravilo_app.hpp"
#include "app/system/system.hpp"
#include "app/ui/brand.hpp"
#include "core/applog/app_log.hpp"
#include "core/config/session.hpp"
#include "core/disk/replace_file.hpp"
#include "core/document/io.hpp"
#include "core/docx/docx.hpp"
#include "core/html/html.hpp"
#include "core/markdown/markdown.hpp"
#include "core/odt/odt.hpp"
#include "core/paths/app_paths.hpp"
#include "core/plain_text/plain_text.hpp"
#include "core/rtf/rtf.hpp"
#include "core/runtime/runtime.hpp"
#include "core/secrets/secret_store.hpp"
#include "core/single_instance/single_instance.hpp"
#include "core/tessdata/model_manager.hpp"

namespace app::shell {
namespace {

namespace fs = std::filesystem;

// What job threads and the hand-over thread may ask of the window; cleared
// before the window goes, so a late job finds nobody to wake.
class WindowLink {
public:
    // Stores the pointer without owning it; null detaches.
    void attach(platform::Platform* window) { m_window.store(window); }
    // The pointer is loaded once, so the test and the call see the same value even if another
    // thread detaches in between.
    void repaint() const {
        if (platform::Platform* window = m_window.load())
            window->request_repaint();
    }
    // Also asks for a repaint, so a frame follows in which the delivered files can be picked up.
    void focus() const {
        if (platform::Platform* window = m_window.load()) {
            window->request_focus();
            window->request_repaint();
        }
    }

private:
    std::atomic<platform::Platform*> m_window{nullptr};
};

// Fills the registry shared by the whole process. run calls it before the application context
// exists.
void install_formats() {
    auto& registry = core::document::FormatRegistry::shared();
    core::document::docx::install_reader(registry);
    core::document::docx::install_writer(registry);
    core::document::text::install(registry);
    core::document::rtf::install(registry);
    core::document::odt::install(registry);
    core::document::html::install(registry);
    core::document::markdown::install(registry);
}

platform::Texture upload_mark() {
    const platform::WindowIcon mark = brand::decode(brand::mark_png());
    return platform::Texture::upload_rgba(mark.width, mark.height, mark.rgba);
}

} // namespace

std::vector<fs::path> launch_files(std::span<const char* const> arguments) {
    std::vector<fs::path> files;
    // A path that does not resolve is kept, so the window can say why it did not open.
    for (const char* argument : arguments) {
        // Null and empty arguments are dropped, since an empty one names no file.
        if (!argument || !*argument)
            continue;
        std::error_code ec;
        // Resolves symbolic links and needs the path to exist. The error code overload keeps a
        // missing file from throwing.
        fs::path canonical = fs::canonical(fs::path(argument), ec);
        // The fallback works on the text of the path alone: with "/a" as the working directory, a
        // missing "../b/x.docx" becomes "/b/x.docx". The call sets ec anew, so the test below
        // judges the fallback and not the first attempt.
        if (ec)
            canonical = fs::absolute(fs::path(argument), ec).lexically_normal();
        if (!ec)
            files.push_back(std::move(canonical));
    }
    return files;
}

// Compares the whole string, so a tag with a region, such as "ru-RU", falls through to "uz".
std::string_view first_start_language(std::string_view os_language) {
    if (os_language == "kaa")
        return "kaa";
    if (os_language == "ru")
        return "ru";
    return "uz";
}

int run(std::span<const char* const> arguments, platform::FileDialogs& dialogs, platform::Opener& opener,
        const FrameLoop& loop) {
    // Folders: the user's, else a private one in the temporary directory.
    core::Result<core::paths::AppPaths> discovered = core::paths::AppPaths::discover();
    // Only when both attempts fail is there nowhere to keep data, and the run ends with status 1.
    if (!discovered)
        discovered = core::paths::AppPaths::fallback();
    if (!discovered) {
        fmt::print(stderr, "ravilo-desktop: {}\n", discovered.error().text());
        return 1;
    }
    const core::paths::AppPaths paths = *discovered;
    // A failure here does not stop the start. It is kept until there is a context that can show it
    // as a toast.
    const core::Result<void> ensured = paths.ensure();
    const std::vector<fs::path> files = launch_files(arguments);

    const open_inbox::OpenInbox inbox;
    auto link = std::make_shared<WindowLink>();
    const core::single_instance::SingleInstance single{paths.data, std::chrono::seconds(3)};
    // Claimed before the clean-up and the settings, so a run that only hands over its files
    // touches neither.
    core::Result<core::single_instance::Claim> claim = single.claim(files);
    // A running instance took the files, so this process has succeeded and ends without a window.
    if (claim && std::holds_alternative<core::single_instance::Forwarded>(*claim))
        return 0;
    // Just these two kinds of failure end the run. After any other claim error the program goes
    // on, but without serving later launches.
    if (!claim && (core::single_instance::is_handover_failure(claim.error()) ||
                   core::single_instance::is_claimed_failure(claim.error()))) {
        // Another instance holds the lock but does not answer: a second full
        // instance would write the same files.
        fmt::print(stderr, "ravilo-desktop: {}\n", claim.error().text());
        return 1;
    }
    // Forwarded has already returned above, so a successful claim holds an Instance here. From now
    // on files named by later launches go into the inbox.
    if (claim)
        (void)core::single_instance::Instance::serve(std::get<core::single_instance::Instance>(std::move(*claim)),
                                                     [inbox](std::vector<fs::path> paths) { inbox.deliver(std::move(paths)); });
    if (!files.empty())
        inbox.deliver(files);
    // What a killed or closed run left mid-write. A minute's grace spares a
    // command-line run that writes there right now.
    const auto stale = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    // Comes after the claim, so a run that forwarded its files never deletes anything here.
    for (const fs::path& folder : {paths.config, paths.data})
        core::disk::remove_stale_temporaries(folder, stale);
    core::tessdata::remove_interrupted_downloads(paths.tessdata(), stale);

    core::config::SessionSettings session = core::config::load_session(paths);
    core::config::Settings settings = session.settings;
    // The system's language counts only when there was no settings file, so a stored choice is
    // never overridden. An unknown system language gives "uz".
    if (!session.file_existed)
        settings.ui_language = std::string(first_start_language(system::os_language().value_or("")));

    crash::Bootstrap boot = crash::bootstrap(paths, settings);
    // Taken now because boot.centre is moved into the context further down, while the log is still
    // needed for the last record.
    const core::applog::AppLog log = boot.centre.log();

    platform::WindowOptions options;
    options.title = std::string(i18n::I18n(settings.ui_language).t("app.title"));
    options.icon = brand::app_icon();
    options.ini_file = paths.config / "imgui.ini";
    auto window = platform::GlfwWindow::open(options, dialogs, opener);
    // From here on a failure sets the status and falls through to the end rather than returning.
    int status = 0;
    if (!window) {
        const std::string* detail = window.error().as_text();
        fmt::print(stderr, "ravilo-desktop: {}\n", detail ? *detail : window.error().text());
        status = 1;
    } else {
        // Attached before the callbacks below are registered, so their first call already finds
        // the window. They hold the link by shared pointer and so keep it alive beyond this
        // function if need be.
        link->attach(window->get());
        recovery::watch_termination([link] { link->repaint(); });
        inbox.connect([link] { link->focus(); });
        // Finished jobs wake the window, since an idle one might otherwise draw no frame that
        // shows the result.
        core::Result<jobs::JobRunner> runner = jobs::JobRunner::create([link] { link->repaint(); });
        if (!runner) {
            fmt::print(stderr, "ravilo-desktop: {}\n", runner.error().text());
            status = 1;
        } else {
            install_formats();
            // The font scan runs on the blocking pool from the start: the UI thread never waits for it.
            (void)editor::fonts::warm_shared_catalog(core::runtime::Runtime::shared().blocking_pool());
            context::AppCtx ctx = context::AppCtx::create(paths, settings, std::move(*runner),
                                                          core::secrets::system_store());
            // Moves the centre out of boot; the marker stays behind for the end of the run.
            ctx.with_inbox(inbox).with_crash(std::move(boot.centre));
            // Test-only: a machine without the set-up prefix's PDFium.
            if (std::getenv("RAVILO_TEST_NO_SETUP_PDFIUM"))
                ctx.setup_pdfium.clear();
            // The earliest point at which the folder error can be shown, because the toasts belong
            // to the context.
            if (!ensured)
                ctx.toasts.push(widgets::toast::ToastKind::Error, ensured.error().text());
            if (const std::string notice = session.notice(); !notice.empty())
                ctx.toasts.push(widgets::toast::ToastKind::Error, notice);
            ctx.check_updates_if_due();
            ctx.prepare_offline();
            // Declared before the application, so it is destroyed after it, and the id handed to
            // the shell stays valid for as long as the shell lives.
            platform::Texture mark = upload_mark();
            ShellOptions shell;
            if (mark)
                shell.mark = mark.id();
            auto app = std::make_unique<RaviloApp>(std::move(ctx), std::move(shell));
            // Holds the thread until the window's frames are over.
            loop(**window, *app);
            // Detach first, then destroy: jobs that finish while the application is being torn
            // down find no window to wake.
            link->attach(nullptr);
            // Explicit, so the application goes while the window is still open.
            app.reset();
        }
        // Covers the path on which the job runner could not be created; after a normal run it
        // changes nothing.
        link->attach(nullptr);
    }
    // Reached with status 0 and 1 alike, once the window has been tried.
    log.record(core::applog::SessionEnded{});
    boot.marker.end();
    return status;
}

} // namespace app::shell

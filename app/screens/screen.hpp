// The contract between the shell and its screens. The frame loop keeps one
// screen per route, made by `create` the first time the route is shown or
// handed a navigation, and drives it through these operations only.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "app/route/route.hpp"

namespace app::ui {
class Ui;
}

namespace app::context {
class AppCtx;
struct Intent;
} // namespace app::context

namespace app::screens {

class Screen {
public:
    virtual ~Screen() = default;

    // Draws the screen into the central panel for this frame.
    virtual void show(ui::Ui& ui, context::AppCtx& ctx) = 0;
    // Files dropped on the screen or carried by a navigation; dropped by default.
    virtual void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) {
        (void)paths;
        (void)ctx;
    }
    // Called before open_files when a navigation carries both; each screen
    // reacts only to its own variant.
    virtual void apply_intent(const context::Intent& intent) { (void)intent; }
    // Asked by the quit guard.
    virtual bool has_unsaved_changes() const { return false; }
    // The quit guard's Save: starts saving what has_unsaved_changes counts,
    // where the screen can do so without asking.
    virtual void save_unsaved(context::AppCtx& ctx) { (void)ctx; }
    // The program is about to end without asking (a termination signal):
    // write the recovery copies of unsaved work now.
    virtual void write_recovery(context::AppCtx& ctx) { (void)ctx; }
};

// The route's screen in its initial state. Never fails.
std::unique_ptr<Screen> create(route::Route route);

} // namespace app::screens

// The screen of a route whose own screen is not built yet: its page heading
// and hint only. It keeps what it was handed, so that the shell's hand-over
// paths can be checked through it.
#pragma once

#include <filesystem>
#include <vector>

#include "app/screens/screen.hpp"

namespace app::screens {

class StandInScreen : public Screen {
public:
    explicit StandInScreen(route::Route route) : m_route(route) {}

    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;
    void apply_intent(const context::Intent& intent) override;
    bool has_unsaved_changes() const override { return m_unsaved; }

    route::Route route() const { return m_route; }
    const std::vector<std::filesystem::path>& received() const { return m_received; }
    std::size_t intents() const { return m_intents; }
    // The test scenes mark a stand-in dirty to exercise the quit guard.
    void set_unsaved(bool unsaved) { m_unsaved = unsaved; }

private:
    route::Route m_route;
    std::vector<std::filesystem::path> m_received;
    std::size_t m_intents = 0;
    bool m_unsaved = false;
};

} // namespace app::screens

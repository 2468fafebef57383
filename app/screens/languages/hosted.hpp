// A screen drawn over a host interface, as the shell's screen of a route:
// each call wraps the application context in the screen's host.
#pragma once

#include <filesystem>
#include <vector>

#include "app/screens/screen.hpp"

namespace app::screens {

template <typename Inner, typename Host>
class HostedScreen final : public Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override {
        Host host(ctx);
        m_screen.show(ui, host);
    }
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override {
        if constexpr (requires(Inner& s, Host& h) { s.open_files(paths, h); }) {
            Host host(ctx);
            m_screen.open_files(paths, host);
        }
    }

private:
    Inner m_screen;
};

} // namespace app::screens

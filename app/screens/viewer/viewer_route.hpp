// The viewer as the shell's screen of the viewer route: the ViewerScreen
// driven through the application context, which it reaches as its host.
#pragma once

#include <filesystem>
#include <vector>

#include "app/screens/screen.hpp"
#include "app/screens/viewer/viewer_screen.hpp"

namespace app::viewer {

class ViewerRoute final : public screens::Screen {
public:
    void show(ui::Ui& ui, context::AppCtx& ctx) override;
    void open_files(std::vector<std::filesystem::path> paths, context::AppCtx& ctx) override;

    const ViewerScreen& screen() const { return m_screen; }

private:
    ViewerScreen m_screen;
};

} // namespace app::viewer

// What the task tests share: the screen over the whole harness display,
// frames until a job is done, and a small PNG made here.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/ui/layout.hpp"
#include "tests/app/support/ui_harness.hpp"
#include "tests/core/pdf/pdf_fixtures.hpp"

namespace task_fixtures {

inline void whole(app::ui::Ui& ui, const std::function<void()>& content) {
    app::ui::begin_panel(ui, "central", ImRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize),
                         {IM_COL32(255, 255, 255, 255), 0, 0, 0});
    content();
    app::ui::end_panel();
}

// Up to two minutes of frames.
template <typename Done>
bool frames_until(app::testing::UiHarness& harness, const app::testing::UiHarness::Scene& scene, Done done) {
    for (int i = 0; i < 12000; ++i) {
        harness.frame(scene);
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// 40 × 30 pixels of one colour.
inline void make_png(const std::filesystem::path& path) {
    auto made = fixtures::shell(
        "python3 -c \"import zlib,struct\n"
        "def c(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
        "raw=b''.join(b'\\\\x00'+b'\\\\x80\\\\x20\\\\x20'*40 for _ in range(30))\n"
        "open('" + path.string() + "','wb').write(b'\\\\x89PNG\\\\r\\\\n\\\\x1a\\\\n'+c(b'IHDR',struct.pack('>IIBBBBB',40,30,8,2,0,0,0))"
        "+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\"");
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_TRUE(std::filesystem::exists(path));
}

} // namespace task_fixtures

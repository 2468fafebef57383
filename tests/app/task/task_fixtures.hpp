// What the task tests share: the screen over the whole harness display,
// frames until a job is done, and a small PNG made here.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

// Stand-ins for the programs that open and reveal files, found first on
// PATH while this lives; each call appends its arguments, one a line, and
// "--end--" to "<name>.log".
class RecordedPrograms {
public:
    explicit RecordedPrograms(std::filesystem::path dir) : m_dir(std::move(dir)) {
        std::filesystem::create_directories(m_dir);
        for (const char* name : {"xdg-open", "gdbus"}) {
            auto path = m_dir / name;
            std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                                << log(name).string() << "'\necho --end-- >> '" << log(name).string() << "'\n";
            std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        }
        if (const char* path = std::getenv("PATH"))
            m_old = path;
        std::string path = m_dir.string() + (m_old ? ":" + *m_old : "");
        ::setenv("PATH", path.c_str(), 1);
    }
    ~RecordedPrograms() {
        if (m_old)
            ::setenv("PATH", m_old->c_str(), 1);
        else
            ::unsetenv("PATH");
    }
    RecordedPrograms(const RecordedPrograms&) = delete;
    RecordedPrograms& operator=(const RecordedPrograms&) = delete;

    std::filesystem::path log(const std::string& name) const { return m_dir / (name + ".log"); }

    // The calls of one program, waiting up to ten seconds for `count` of them.
    std::vector<std::vector<std::string>> calls(const std::string& name, std::size_t count = 1) const {
        std::vector<std::vector<std::string>> out;
        for (int i = 0; i < 1000; ++i) {
            out.clear();
            std::ifstream in(log(name));
            std::vector<std::string> call;
            for (std::string line; std::getline(in, line);) {
                if (line == "--end--")
                    out.push_back(std::exchange(call, {}));
                else
                    call.push_back(line);
            }
            if (out.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return out;
    }

private:
    std::filesystem::path m_dir;
    std::optional<std::string> m_old;
};

} // namespace task_fixtures

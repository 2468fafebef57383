// The editor scene of ravilo-desktop in a private Xvfb for the editor's
// window benchmarks: spawning with an argv (no shell), the scene's frame log
// (RAVILO_TEST_FRAME_LOG: each frame's start and render time, characters and
// wheel read, pages laid out again, page count, first page on screen) and
// xdotool on that display.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bench_editor {


namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A child with its output thrown away (it inherits our other descriptors);
// `env` entries are added to ours.
inline pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env = {}) {
    std::vector<char*> args;
    for (auto& arg : argv)
        args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> vars(env);
    for (char** e = environ; *e; ++e)
        vars.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& var : vars)
        envp.push_back(var.data());
    envp.push_back(nullptr);
    // A process group of its own, so that what it starts (LibreOffice's soffice.bin) goes with it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return child;
}

inline bool run(std::vector<std::string> argv, const std::vector<std::string>& env) {
    const pid_t child = spawn(std::move(argv), env);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline void stop(pid_t child) {
    if (child <= 0)
        return;
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
}

struct Frame {
    long long began = 0, rendered = 0;
    std::size_t chars = 0;
    float wheel = 0;
    std::size_t relaid = 0, pages = 0, first = 0;
};

// The program in its own X server, until destroyed.
class Session {
public:
    // `document` opened by the scene, with `env` added (such as "RAVILO_TEST_EDITOR_PAGE=150").
    Session(const fs::path& document, std::vector<std::string> env) {
        m_log = fs::temp_directory_path() / fmt::format("ravilo-bench-frames-{}-{}.log", ::getpid(), ++serial());
        const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "ravilo-desktop";
        env.insert(env.end(), {"RAVILO_TEST_SCENE=editor", "RAVILO_TEST_DOC=" + document.string(),
                               "RAVILO_TEST_FRAME_LOG=" + m_log.string()});
        start({program.string()}, std::move(env));
    }
    // Another program on a display of its own.
    explicit Session(std::vector<std::string> argv) { start(std::move(argv), {}); }
    ~Session() {
        stop(m_program);
        stop(m_xvfb);
        std::error_code ignored;
        fs::remove(m_log, ignored);
    }

    std::vector<Frame> frames() const {
        std::vector<Frame> out;
        std::ifstream in(m_log);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Frame f;
            if (fields >> f.began >> f.rendered >> f.chars >> f.wheel >> f.relaid >> f.pages >> f.first)
                out.push_back(f);
        }
        return out;
    }
    // Waits for a frame after `count` that `done` accepts; its index.
    template <typename Done>
    std::optional<std::size_t> wait_frame(std::size_t count, Done&& done, std::chrono::seconds timeout) const {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            const auto all = frames();
            for (std::size_t i = count; i < all.size(); ++i)
                if (done(all[i]))
                    return i;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return std::nullopt;
    }
    bool xdotool(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return run(std::move(args), {m_display});
    }
    bool ready() const {
        return m_program > 0 &&
               wait_frame(0, [](const Frame& f) { return f.pages > 0; }, std::chrono::seconds(180)).has_value() &&
               xdotool({"search", "--sync", "--class", "ravilo-desktop", "windowfocus", "--sync"});
    }

    pid_t program() const { return m_program; }
    const std::string& display() const { return m_display; }
    Clock::time_point started() const { return m_started; }

private:
    void start(std::vector<std::string> argv, std::vector<std::string> env) {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_xvfb = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x900x24", "-nolisten",
                        "tcp"});
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        m_display = "DISPLAY=:" + number;
        env.push_back(m_display);
        m_started = Clock::now();
        m_program = spawn(std::move(argv), env);
    }
    static int& serial() {
        static int n = 0;
        return n;
    }
    fs::path m_log;
    Clock::time_point m_started;
    std::string m_display;
    pid_t m_xvfb = -1, m_program = -1;
};

// The 300-page LibreOffice-made sample DOCX (tests/core/typeset/sample_doc.py), made once per
// process; empty when it could not be made.
inline const fs::path& sample() {
    static const fs::path made = [] {
        const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-editor-{}", ::getpid());
        fs::create_directories(dir);
        const fs::path docx = dir / "sample.docx";
        const std::string command =
            fmt::format("python3 '{}/tests/core/typeset/sample_doc.py' '{}' 400 >/dev/null", RAVILO_SOURCE_DIR,
                        docx.string());
        return std::system(command.c_str()) == 0 ? docx : fs::path();
    }();
    return made;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}


} // namespace bench_editor

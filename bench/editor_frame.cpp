// Frames of the editor scene of ravilo-desktop in a private Xvfb (llvmpipe)
// on a 300-page LibreOffice-made DOCX, driven by xdotool:
// - typing on page 150: from the moment a keystroke is sent (before xdotool
//   starts, so its start-up counts against us) to the end of the frame that
//   read it, that frame's own time, and the pages it laid out again;
// - the wheel from page 100 to 140: the time of every frame that scrolled.
// Times come from the scene's frame log (RAVILO_TEST_FRAME_LOG), which notes
// each frame once it is rendered, just before the buffer swap. Budgets: 16 ms
// at p95 for a keystroke, 16.7 ms at p95 for a scrolling frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

long long now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// A child with its output thrown away (it inherits our other descriptors);
// `env` entries are added to ours.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& env = {}) {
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    if (posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

bool run(std::vector<std::string> argv, const std::vector<std::string>& env) {
    const pid_t child = spawn(std::move(argv), env);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stop(pid_t child) {
    if (child <= 0)
        return;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

const fs::path& sample() {
    static const fs::path made = [] {
        const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-frame-{}", ::getpid());
        fs::create_directories(dir);
        const fs::path docx = dir / "sample.docx";
        const std::string command =
            fmt::format("python3 '{}/tests/core/typeset/sample_doc.py' '{}' 400 >/dev/null", RAVILO_SOURCE_DIR,
                        docx.string());
        return std::system(command.c_str()) == 0 ? docx : fs::path();
    }();
    return made;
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
    explicit Session(std::size_t page) {
        m_log = fs::temp_directory_path() / fmt::format("ravilo-bench-frames-{}-{}.log", ::getpid(), page);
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
        const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "ravilo-desktop";
        m_program = spawn({program.string()}, {m_display, "RAVILO_TEST_SCENE=editor", "RAVILO_TEST_DOC=" + sample().string(),
                                               "RAVILO_TEST_EDITOR_PAGE=" + std::to_string(page),
                                               "RAVILO_TEST_FRAME_LOG=" + m_log.string()});
    }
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

private:
    fs::path m_log;
    std::string m_display;
    pid_t m_xvfb = -1, m_program = -1;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

void report(benchmark::State& state, const std::vector<double>& ms, double budget) {
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["budget_ms"] = budget;
    state.counters["within_budget"] = percentile(ms, 0.95) <= budget ? 1 : 0;
    state.counters["samples"] = static_cast<double>(ms.size());
}

void BM_KeystrokeToFrameOnPage150(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        Session session(150);
        if (!session.ready())
            return state.SkipWithError("the program did not show the document");
        session.xdotool({"mousemove", "640", "420", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<double> latency, work;
        double relaid_frames = 0, pages_laid = 0;
        std::size_t seen = session.frames().size();
        for (int k = 0; k < 100; ++k) {
            const std::string key(1, static_cast<char>('a' + k % 26));
            const long long sent = now_ns();
            session.xdotool({"key", key});
            const auto frame = session.wait_frame(seen, [](const Frame& f) { return f.chars > 0; },
                                                  std::chrono::seconds(10));
            if (!frame)
                return state.SkipWithError("a keystroke never reached a frame");
            const auto frames = session.frames();
            const Frame& f = frames[*frame];
            latency.push_back(static_cast<double>(f.rendered - sent) / 1e6);
            work.push_back(static_cast<double>(f.rendered - f.began) / 1e6);
            relaid_frames += f.relaid > 0 ? 1 : 0;
            pages_laid += static_cast<double>(f.relaid);
            seen = *frame + 1;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        report(state, latency, 16);
        // The frame's own share: from its start to its end, without the time the key took to arrive.
        state.counters["frame_p50_ms"] = percentile(work, 0.5);
        state.counters["frame_p95_ms"] = percentile(work, 0.95);
        state.counters["frames_relaid"] = relaid_frames;
        state.counters["pages_laid_per_key"] = pages_laid / static_cast<double>(latency.size());
        state.counters["pages"] = static_cast<double>(session.frames().back().pages);
    }
}

void BM_WheelFromPage100To140(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        Session session(100);
        if (!session.ready())
            return state.SkipWithError("the program did not show the document");
        session.xdotool({"mousemove", "640", "420"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const std::size_t start = session.frames().size();
        const auto end = Clock::now() + std::chrono::seconds(120);
        while (session.frames().back().first < 140 && Clock::now() < end)
            session.xdotool({"click", "--repeat", "5", "--delay", "16", "5"});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto frames = session.frames();
        if (frames.back().first < 140)
            return state.SkipWithError("the wheel did not reach page 140");
        std::vector<double> times;
        double relaid = 0;
        for (std::size_t i = start; i < frames.size(); ++i)
            if (frames[i].wheel != 0) {
                times.push_back(static_cast<double>(frames[i].rendered - frames[i].began) / 1e6);
                relaid += frames[i].relaid > 0 ? 1 : 0;
            }
        report(state, times, 16.7);
        state.counters["frames_relaid"] = relaid;
    }
}

BENCHMARK(BM_KeystrokeToFrameOnPage150)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WheelFromPage100To140)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

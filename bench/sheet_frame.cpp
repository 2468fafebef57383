// The sheet editor in ravilo-desktop in a private Xvfb (llvmpipe) on a
// 100,000 × 10 workbook, driven by xdotool, timed from the moment an event
// is sent (before xdotool starts, so its start-up counts against us; it is
// not waited for, as it sleeps after sending) to the
// frame that shows its effect:
// - a key on a selected cell: the frame whose in-cell field holds the character;
// - Enter after a typed number: the frame whose cell shows the value;
// - one wheel notch over the grid: the frame whose first row has moved.
// Frames come from the probe log (RAVILO_TEST_PROBE_LOG), one line a frame,
// written as the frame is rendered; a line's time is when the log first grew
// past its end, watched every fraction of a millisecond. Budget: 16 ms p95
// for each. BM_SheetWheelThroughAutosave then scrolls an edited workbook
// past the 30 s at which its recovery copy falls due: the notches sent in
// the second before the copy appeared must stay within 16 ms as the others.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include "bench/editor_session.hpp"
#include "bench/sheet_book.hpp"

namespace {

using namespace bench_editor;
using json = nlohmann::json;

fs::path large_book(const fs::path& dir) {
    const fs::path path = dir / "large.xlsx";
    const auto bytes = *bench_sheet::large_book().to_bytes();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// The program over the workbook, with its probe log watched.
class SheetSession {
public:
    explicit SheetSession(const fs::path& dir) : m_dir(dir) {
        const fs::path home = dir / "home";
        fs::create_directories(home / "config" / "ravilo-rovidiz");
        std::ofstream(home / "config" / "ravilo-rovidiz" / "ui_state.toml") << "onboarded = true\n";
        m_log = dir / "probes.log";
        const fs::path program = fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "ravilo-desktop";
        // The X server first, as the editor's session does, then the program with our variables.
        m_session.emplace(std::vector<std::string>{"true"});
        m_program = spawn({program.string(), large_book(dir).string()},
                          {m_session->display(), "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                           "XDG_DATA_HOME=" + (home / "data").string(), "XDG_CACHE_HOME=" + (home / "cache").string(),
                           "LANG=en_US.UTF-8", "RAVILO_TEST_PROBE_LOG=" + m_log.string()});
    }
    ~SheetSession() { stop(m_program); }

    bool xdotool(std::vector<std::string> args) const { return m_session->xdotool(std::move(args)); }
    // Sends without waiting: xdotool sleeps after a click or key before it
    // ends, and that is not the program's time. The child is reaped later.
    pid_t send(std::vector<std::string> args) const {
        args.insert(args.begin(), "xdotool");
        return spawn(std::move(args), {m_session->display()});
    }

    // Waits (up to `timeout`) for a frame after the `after`th whose probes `done` accepts,
    // watching the log's size; gives that frame's time and its index.
    std::optional<std::pair<long long, std::size_t>> wait(std::size_t after, const std::function<bool(const json&)>& done,
                                                          std::chrono::milliseconds timeout) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            grow();
            while (m_parsed < m_ends.size()) {
                const std::size_t i = m_parsed++;
                if (i < after)
                    continue;
                if (done(line(i)))
                    return std::pair{m_seen[i], i};
            }
        }
        return std::nullopt;
    }
    std::size_t frames() {
        grow();
        return m_ends.size();
    }
    json frame(std::size_t i) const { return line(i); }
    // The probes of the last frame logged.
    json latest() {
        grow();
        return m_lines.empty() ? json() : line(m_lines.size() - 1);
    }

private:
    // Notes where each complete line ends and when the log first held it.
    void grow() {
        struct stat info {};
        if (stat(m_log.c_str(), &info) != 0 || std::size_t(info.st_size) <= m_size)
            return;
        const long long now = now_ns();
        std::ifstream in(m_log, std::ios::binary);
        in.seekg(std::streamoff(m_size));
        std::string added(std::size_t(info.st_size) - m_size, '\0');
        in.read(added.data(), std::streamsize(added.size()));
        added.resize(std::size_t(in.gcount()));
        for (std::size_t at = 0; at < added.size(); ++at) {
            m_partial += added[at];
            if (added[at] == '\n') {
                m_lines.push_back(std::move(m_partial));
                m_partial.clear();
                m_ends.push_back(m_size + at + 1);
                m_seen.push_back(now);
            }
        }
        m_size += added.size();
    }
    json line(std::size_t i) const { return json::parse(m_lines[i], nullptr, false); }

    fs::path m_dir, m_log;
    std::optional<Session> m_session;
    pid_t m_program = -1;
    std::size_t m_size = 0, m_parsed = 0;
    std::string m_partial;
    std::vector<std::string> m_lines;
    std::vector<std::size_t> m_ends;
    std::vector<long long> m_seen;
};

const json* probe(const json& state, std::string_view id) {
    if (!state.is_object() || !state.contains("probes"))
        return nullptr;
    for (const json& p : state["probes"])
        if (p.value("id", "") == id)
            return &p;
    return nullptr;
}

std::string label(const json& state, std::string_view id) {
    const json* p = probe(state, id);
    return p ? p->value("label", "") : std::string();
}

// The first row the grid shows, by its header probes.
long first_row(const json& state) {
    long first = -1;
    if (state.is_object() && state.contains("probes"))
        for (const json& p : state["probes"]) {
            const std::string id = p.value("id", "");
            if (id.starts_with("sheet.row."))
                if (const long row = std::stol(id.substr(10)); first < 0 || row < first)
                    first = row;
        }
    return first;
}

void report(benchmark::State& state, const std::vector<double>& ms) {
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p95_ms"] = percentile(ms, 0.95);
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["budget_ms"] = 16;
    state.counters["within_budget"] = percentile(ms, 0.95) <= 16 ? 1 : 0;
    state.counters["samples"] = double(ms.size());
}

// Waits for the workbook, focuses the window and clicks the grid's cell B3
// (a text cell); what failed, or null.
const char* select_b3(SheetSession& session) {
    const auto loaded = session.wait(0, [](const json& s) { return label(s, "sheet.cell.J2") == "1.5"; },
                                     std::chrono::seconds(180));
    if (!loaded || !session.xdotool({"search", "--sync", "--class", "ravilo-desktop", "windowfocus", "--sync"}))
        return "the program did not show the workbook";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const json shown_now = session.latest();
    const json* b3 = probe(shown_now, "sheet.cell.B3");
    if (!b3)
        return "no cell B3 on the screen";
    b3 = &(*b3)["rect"];
    const int x = int(((*b3)[0].get<double>() + (*b3)[2].get<double>()) / 2);
    const int y = int(((*b3)[1].get<double>() + (*b3)[3].get<double>()) / 2);
    session.xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return nullptr;
}

enum Measure { Key = 0, Enter = 1, Wheel = 2 };

void BM_SheetEventToFrame(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-sheet-frame-{}", ::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto _ : state) {
        SheetSession session(dir);
        if (const char* failed = select_b3(session))
            return state.SkipWithError(failed);
        std::vector<double> latency, frames_between;
        const Measure measure = Measure(state.range(0));
        for (int k = 0; k < 40; ++k) {
            std::size_t seen = session.frames();
            const std::string digit = std::to_string(k % 10);
            if (measure == Enter) {
                session.xdotool({"key", digit});
                const auto typed = session.wait(seen, [&](const json& s) { return label(s, "sheet.cell_edit") == digit; },
                                                std::chrono::seconds(10));
                if (!typed)
                    return state.SkipWithError("a typed digit never showed");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                seen = session.frames();
            }
            const long first = measure == Wheel ? first_row(session.latest()) : 0;
            const std::string cell = fmt::format("sheet.cell.B{}", 3 + k);
            const long long sent = now_ns();
            const pid_t sender = session.send(measure == Key     ? std::vector<std::string>{"key", digit}
                                              : measure == Enter ? std::vector<std::string>{"key", "Return"}
                                                                 : std::vector<std::string>{"click", "5"});
            const auto shown = session.wait(
                seen,
                [&](const json& s) {
                    if (measure == Key)
                        return label(s, "sheet.cell_edit") == digit;
                    if (measure == Enter)
                        return label(s, cell) == digit && !probe(s, "sheet.cell_edit");
                    return first_row(s) != first;
                },
                std::chrono::seconds(10));
            waitpid(sender, nullptr, 0);
            if (!shown)
                return state.SkipWithError("an event never reached a frame");
            latency.push_back(double(shown->first - sent) / 1e6);
            frames_between.push_back(double(shown->second - seen));
            if (std::getenv("RAVILO_BENCH_VERBOSE")) {
                // Each frame's probes carry the editor's time of the frame before.
                session.wait(shown->second + 1, [](const json&) { return true; }, std::chrono::milliseconds(500));
                std::string times;
                for (std::size_t i = seen + 1; i <= shown->second + 1 && i < session.frames(); ++i)
                    times += " " + label(session.frame(i), "sheet.frame_time");
                fmt::print(stderr, "sample {}: {:.1f} ms, frame {} after {}, frame times (us){}\n", k, latency.back(),
                           shown->second, seen, times);
            }
            if (measure == Key) {
                session.xdotool({"key", "Escape"});
                session.wait(shown->second + 1, [](const json& s) { return !probe(s, "sheet.cell_edit"); },
                             std::chrono::seconds(10));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        report(state, latency);
        // Frames logged from the event's sending to the one that showed it, that one included.
        state.counters["frames_p50"] = percentile(frames_between, 0.5) + 1;
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SheetEventToFrame)->ArgName("key0_enter1_wheel2")->Arg(Key)->Arg(Enter)->Arg(Wheel)->Iterations(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// Whether the program's recovery folder holds a data file yet.
bool copy_written(const fs::path& dir) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dir / "home" / "data" / "ravilo-rovidiz" / "recovery", error))
        if (entry.path().extension() == ".bin")
            return true;
    return false;
}

// A digit committed into B3, then a wheel notch every 100 ms, down and up in
// turn, until a second after the recovery copy appeared (30 s after the
// edit): the notch latencies as BM_SheetEventToFrame's wheel, overall
// (p50, p95, max) and of the notches sent in the second before the copy's
// file appeared, which is when it was serialised (autosave_max_ms).
void BM_SheetWheelThroughAutosave(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / fmt::format("ravilo-bench-sheet-autosave-{}", ::getpid());
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (auto _ : state) {
        SheetSession session(dir);
        if (const char* failed = select_b3(session))
            return state.SkipWithError(failed);
        session.xdotool({"key", "7", "Return"});
        if (!session.wait(0, [](const json& s) { return label(s, "sheet.cell.B3") == "7"; }, std::chrono::seconds(10)))
            return state.SkipWithError("the edit never showed");
        std::vector<std::pair<long long, double>> notches; // sent, latency
        std::optional<long long> copy_at;
        const long long edited = now_ns();
        for (int k = 0; now_ns() - edited < 45'000'000'000LL; ++k) {
            if (copy_at && now_ns() - *copy_at > 1'000'000'000LL)
                break;
            const std::size_t seen = session.frames();
            const long first = first_row(session.latest());
            const long long sent = now_ns();
            const pid_t sender = session.send({"click", k % 2 == 0 ? "5" : "4"});
            const auto shown = session.wait(seen, [&](const json& s) { return first_row(s) != first; },
                                            std::chrono::seconds(10));
            waitpid(sender, nullptr, 0);
            if (!shown)
                return state.SkipWithError("a notch never reached a frame");
            notches.emplace_back(sent, double(shown->first - sent) / 1e6);
            if (!copy_at && copy_written(dir))
                copy_at = now_ns();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!copy_at)
            return state.SkipWithError("no recovery copy was written");
        std::vector<double> all, around;
        for (const auto& [sent, ms] : notches) {
            all.push_back(ms);
            if (sent <= *copy_at && *copy_at - sent <= 1'000'000'000LL)
                around.push_back(ms);
        }
        report(state, all);
        state.counters["autosave_max_ms"] = around.empty() ? 0 : *std::max_element(around.begin(), around.end());
        state.counters["autosave_samples"] = double(around.size());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_SheetWheelThroughAutosave)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

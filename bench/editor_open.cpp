// Opening the 300-page sample DOCX (footnotes, "Page N of M" bands) in the
// editor scene of ravilo-desktop under a private Xvfb, beside LibreOffice
// Writer on the same file and display:
// - process start to the first frame that painted page 1 (the scene's frame
//   log), the median of 5 runs, and LibreOffice's spawn to a window named
//   after the document (`xdotool search --sync --name`, private profile);
// - peak RSS (VmHWM) after opening, 1,000 keystrokes and 200 commands, with
//   the glyph atlas's bytes against its cap, beside LibreOffice's peak after
//   opening the file.
// A LibreOffice without a window system (the "nogui" packages) shows no
// window: its rows are then skipped with that reason.
#include <benchmark/benchmark.h>

#include <regex>

#include "bench/editor_session.hpp"

namespace {

using namespace bench_editor;

constexpr int runs = 5;

// A process's peak resident memory (VmHWM), MiB.
double peak_mib(pid_t pid) {
    std::ifstream status(fmt::format("/proc/{}/status", pid));
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

void median_of(benchmark::State& state, std::vector<double> ms) {
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["min_ms"] = ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
    state.counters["max_ms"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["runs"] = static_cast<double>(ms.size());
}

void BM_StartToFirstPaintedPage(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    for (auto _ : state) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            Session session(sample(), {});
            const auto frame =
                session.wait_frame(0, [](const Frame& f) { return f.pages > 0; }, std::chrono::seconds(180));
            if (!frame)
                return state.SkipWithError("the program did not paint page 1");
            const long long started = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          session.started().time_since_epoch())
                                          .count();
            ms.push_back(static_cast<double>(session.frames()[*frame].rendered - started) / 1e6);
        }
        median_of(state, ms);
    }
}

// Whether a window named `name` showed within `timeout`; false at once when the program ended.
bool window_within(const Session& session, std::chrono::seconds timeout, const std::string& name) {
    const auto end = Clock::now() + timeout;
    while (Clock::now() < end) {
        if (session.xdotool({"search", "--name", name}))
            return true;
        int status = 0;
        if (waitpid(session.program(), &status, WNOHANG) == session.program())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::string> writer(const fs::path& profile) {
    return {"soffice", "-env:UserInstallation=file://" + profile.string(), "--norestore", "--nologo",
            sample().string()};
}

void BM_LibreOfficeSpawnToDocumentWindow(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    const fs::path profile = sample().parent_path() / "profile";
    for (auto _ : state) {
        std::vector<double> ms;
        for (int run = 0; run < runs; ++run) {
            Session session(writer(profile));
            const std::string name = sample().stem().string();
            if (!window_within(session, std::chrono::seconds(90), name))
                return state.SkipWithError("LibreOffice showed no document window (no window system here)");
            ms.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - session.started()).count());
        }
        median_of(state, ms);
    }
}

void BM_PeakMemoryAfterOpenTypingAndCommands(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    const fs::path probes = sample().parent_path() / "probes.json";
    for (auto _ : state) {
        Session session(sample(), {"RAVILO_TEST_EDITOR_PAGE=150", "RAVILO_TEST_PROBES=" + probes.string()});
        if (!session.ready())
            return state.SkipWithError("the program did not show the document");
        state.counters["after_open_mib"] = peak_mib(session.program());
        session.xdotool({"mousemove", "640", "420", "click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::size_t seen = session.frames().size();
        for (int chunk = 0; chunk < 20; ++chunk) {
            session.xdotool({"type", "--delay", "2", std::string(50, static_cast<char>('a' + chunk % 26))});
            seen = session.wait_frame(seen, [](const Frame& f) { return f.chars > 0; }, std::chrono::seconds(20))
                       .value_or(seen);
        }
        // Bold on and off over the typed word, 200 times.
        session.xdotool({"key", "shift+ctrl+Left"});
        session.xdotool({"key", "--repeat", "200", "--delay", "15", "ctrl+b"});
        std::this_thread::sleep_for(std::chrono::seconds(2));
        state.counters["peak_mib"] = peak_mib(session.program());
        std::ifstream in(probes);
        const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch bytes;
        if (std::regex_search(json, bytes, std::regex("atlas_bytes\\\\?\":([0-9]+)")))
            state.counters["atlas_mib"] = std::stod(bytes[1]) / (1024.0 * 1024.0);
        state.counters["atlas_cap_mib"] = 12 * 4;
    }
}

void BM_LibreOfficePeakMemoryAfterOpen(benchmark::State& state) {
    if (sample().empty())
        return state.SkipWithError("no sample document");
    const fs::path profile = sample().parent_path() / "profile";
    for (auto _ : state) {
        Session session(writer(profile));
        if (!window_within(session, std::chrono::seconds(90), sample().stem().string()))
            return state.SkipWithError("LibreOffice showed no document window (no window system here)");
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The launcher's child does the work.
        const std::string pids = fmt::format("/proc/{}/task/{}/children", session.program(), session.program());
        std::ifstream children(pids);
        pid_t child = 0;
        children >> child;
        state.counters["peak_mib"] = peak_mib(child > 0 ? child : session.program());
    }
}

BENCHMARK(BM_StartToFirstPaintedPage)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibreOfficeSpawnToDocumentWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakMemoryAfterOpenTypingAndCommands)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibreOfficePeakMemoryAfterOpen)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

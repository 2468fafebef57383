// Other programs run under GNU time for the benchmarks that set ours beside
// them: wall seconds, CPU seconds (user + system, children included) and the
// peak resident size of the largest process, kept as medians by row name.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace bench {

struct Usage {
    double wall = 0;
    double cpu = 0;
    double peak_mib = 0;
};

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// A folder of this process's own under the temporary directory, made now.
inline std::filesystem::path scratch_folder(const std::string& name) {
    auto path = std::filesystem::temp_directory_path() / ("ravilo-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
}

// The body of a last row, untimed, that removes the folder the rows used.
inline void remove_after_rows(benchmark::State& state, const std::filesystem::path& folder) {
    for (auto _ : state)
        state.SetIterationTime(0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The ravilo-cli of this build.
inline std::filesystem::path cli() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
}

// Whether a command runs in a shell of its own under GNU time: needed for
// pipes and redirections; without one, a short command's figures hold no
// shell's start.
enum class Shell : bool { No, Yes };

// Runs `command` (no double quotes in it) under /usr/bin/time, writing its
// figures to `report`; nothing when it fails. The wall time is taken here:
// GNU time gives it in hundredths of a second, too coarse for short commands.
inline std::optional<Usage> timed(const std::string& command, const std::filesystem::path& report, Shell shell = Shell::Yes) {
    const auto run = shell == Shell::Yes ? "sh -c \"" + command + "\"" : command;
    auto line = "/usr/bin/time -f '%U %S %M' -o " + quoted(report) + " " + run + " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    if (std::system(line.c_str()) != 0)
        return std::nullopt;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream in(report);
    double user = 0, system = 0, kib = 0;
    if (!(in >> user >> system >> kib))
        return std::nullopt;
    return Usage{wall, user + system, kib / 1024.0};
}

inline Usage median(const std::vector<Usage>& runs) {
    auto middle = [&](double Usage::*field) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run.*field);
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    return {middle(&Usage::wall), middle(&Usage::cpu), middle(&Usage::peak_mib)};
}

// Medians of the rows run so far in this process, by name.
inline std::map<std::string, Usage>& medians() {
    static std::map<std::string, Usage> kept;
    return kept;
}

inline void report(benchmark::State& state, const std::string& name, const std::vector<Usage>& runs) {
    if (runs.empty())
        return;
    auto kept = median(runs);
    medians()[name] = kept;
    state.counters["wall_s"] = kept.wall;
    state.counters["cpu_s"] = kept.cpu;
    state.counters["peak_MiB"] = kept.peak_mib;
}

// Runs `command` once per iteration as row `name`.
inline void program(benchmark::State& state, const std::string& name, const std::string& command,
                    const std::filesystem::path& report_file) {
    std::vector<Usage> runs;
    for (auto _ : state) {
        auto usage = timed(command, report_file);
        if (!usage) {
            state.SkipWithError((name + " failed: " + command).c_str());
            return;
        }
        state.SetIterationTime(usage->wall);
        runs.push_back(*usage);
    }
    report(state, name, runs);
}

// The body of a row that runs LibreOffice once, untimed, so that its first
// run, which builds the profile under `profile`, counts in no timed row.
inline void soffice_warm_up(benchmark::State& state, const std::filesystem::path& profile) {
    auto command = "soffice -env:UserInstallation=file://" + profile.string() +
                   " --headless --terminate_after_init >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("soffice is not available");
        state.SetIterationTime(0);
    }
}

} // namespace bench

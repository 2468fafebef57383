// Start-up of "ravilo-cli help", spawned and waited for, beside /bin/true
// spawned the same way in the same run: the difference is what loading our
// program costs (mostly the dynamic loader mapping and relocating libraries).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs `argv` with its output thrown away; false when it cannot start or fails.
bool spawn_and_wait(std::vector<std::string> argv) {
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int started = posix_spawn(&child, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ravilo_cli_help(benchmark::State& state) {
    auto cli = fs::canonical("/proc/self/exe").parent_path().parent_path() / "cli" / "ravilo-cli";
    for (auto _ : state)
        if (!spawn_and_wait({cli.string(), "help"}))
            state.SkipWithError("ravilo-cli help failed");
}

void bin_true(benchmark::State& state) {
    for (auto _ : state)
        if (!spawn_and_wait({"/bin/true"}))
            state.SkipWithError("/bin/true failed");
}

BENCHMARK(ravilo_cli_help)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bin_true)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

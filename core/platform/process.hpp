// Child processes started by absolute path with an argument vector, never a
// shell. Waiting polls, so a cancel or a time limit can end the child.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace core::platform {

enum class Output : std::uint8_t {
    Discard,  // /dev/null
    ToFile,   // stdout and stderr appended to `output_file`
    Capture,  // stdout and stderr through pipes, returned by wait()
};

struct ProcessSpec {
    std::filesystem::path program; // used as given; PATH is never searched
    std::vector<std::string> args;  // after argv[0]
    Output output = Output::Discard;
    std::filesystem::path output_file;
};

struct ExitStatus {
    int code = -1;  // exit code, or -1 when a signal ended the child
    int signal = 0; // the signal that ended it, else 0
    bool success() const { return code == 0; }
};

// A status as waitpid reports it.
ExitStatus decode(int status);

struct Finished {
    ExitStatus status;
    std::string out; // captured stdout (Output::Capture only)
    std::string err; // captured stderr (Output::Capture only)
};

struct WaitLimits {
    std::chrono::milliseconds limit{std::chrono::seconds(300)};
    std::chrono::milliseconds poll{100};
    std::size_t max_output = 256u << 20; // captured bytes per stream
};

// A started child, leader of its own process group; the destructor kills the
// group and reaps the child if it still runs, so nothing outlives its owner.
class ChildProcess {
public:
    // A start failure (ENOENT, EACCES, …) is an Io error on the program path.
    static Result<ChildProcess> spawn(const ProcessSpec& spec);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    // Waits for the exit; kills the group and fails with Cancelled on cancel,
    // or with `on_timeout` once `limits.limit` has passed.
    Result<Finished> wait(const CancelToken& cancel, const WaitLimits& limits, const CoreError& on_timeout);

    pid_t pid() const { return m_pid; }
    // Gives the child up: it is neither killed nor reaped here any more, and
    // the caller must reap the returned pid.
    pid_t release() &&;

private:
    ChildProcess(std::string program, pid_t pid, int out_fd, int err_fd)
        : m_program(std::move(program)), m_pid(pid), m_fds{out_fd, err_fd} {}
    void kill_group();
    bool drain(Finished& finished, const WaitLimits& limits);

    std::string m_program;
    pid_t m_pid = -1;
    int m_fds[2] = {-1, -1};
    bool m_reaped = false;
};

// A failed spawn as the missing-tool error: the hint is the program path, a colon and the system's reason.
CoreError tool_missing_on_start(std::string tool, const std::filesystem::path& program, const CoreError& start_error);

// Runs a program to its end: spawn, then wait.
Result<Finished> run_process(const ProcessSpec& spec, const CancelToken& cancel, const WaitLimits& limits,
                             const CoreError& on_timeout);

} // namespace core::platform

/*
 * Starts a program with posix_spawn and follows it until it exits, is cancelled, runs out of time
 * or writes too much. Spawning lays out the child's streams, signals and process group, then hands
 * the pid and the pipes' read ends to a ChildProcess. Waiting loops over them: empty the pipes,
 * look for a cancel, ask for the exit, check the deadline, sleep. A failed wait only kills; the
 * reaping is left to the destructor, which m_reaped tells whether the pid is still its own.
 */
#include "core/platform/process.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

extern char** environ;

namespace core::platform {
namespace {

struct FileActions {
    posix_spawn_file_actions_t value;
    FileActions() { posix_spawn_file_actions_init(&value); }
    ~FileActions() { posix_spawn_file_actions_destroy(&value); }
};

struct SpawnAttributes {
    posix_spawnattr_t value;
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
};

// Closes whichever ends are still held on each way out of spawn; an end handed on is set to -1
// first.
struct Pipe {
    int read = -1;
    int write = -1;
    ~Pipe() {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
    }
};

} // namespace

// Exit code 3 gives {3, 0} and death by SIGKILL {-1, 9}; a status that is neither gives {-1, 0},
// which is no success either.
ExitStatus decode(int status) {
    if (WIFEXITED(status))
        return {WEXITSTATUS(status), 0};
    if (WIFSIGNALED(status))
        return {-1, WTERMSIG(status)};
    return {};
}

Result<ChildProcess> ChildProcess::spawn(const ProcessSpec& spec) {
    FileActions actions;
    // A child that reads its input meets end of file at once instead of taking the parent's.
    posix_spawn_file_actions_addopen(&actions.value, 0, "/dev/null", O_RDONLY, 0);
    Pipe out, err;
    if (spec.output == Output::Capture) {
        int fds[2];
        // Close-on-exec keeps the pipe's own descriptors out of the started program; the copies
        // that dup2 makes as 1 and 2 do not carry the flag.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return fail(CoreError::io_errno(spec.program));
        out.read = fds[0], out.write = fds[1];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return fail(CoreError::io_errno(spec.program));
        err.read = fds[0], err.write = fds[1];
        posix_spawn_file_actions_adddup2(&actions.value, out.write, 1);
        posix_spawn_file_actions_adddup2(&actions.value, err.write, 2);
    } else {
        const char* target = spec.output == Output::ToFile ? spec.output_file.c_str() : "/dev/null";
        // The actions run in the order added, so 1 must be open before it is copied to 2. Both
        // then share one open file.
        posix_spawn_file_actions_addopen(&actions.value, 1, target, O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions.value, 1, 2);
    }

    SpawnAttributes attributes;
    sigset_t none, defaults;
    // Blocked and ignored signals survive exec, so the child gets an empty mask and the default
    // SIGPIPE whatever the parent has set.
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes.value, &none);
    posix_spawnattr_setsigdefault(&attributes.value, &defaults);
    // Group 0 means a new group numbered after the child's pid, which kill_group relies on. Each
    // attribute takes effect only through its flag below.
    posix_spawnattr_setpgroup(&attributes.value, 0);
    posix_spawnattr_setflags(&attributes.value, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // These pointers lead into `program` and `args`, which must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char*> argv;
    std::string program = spec.program.string();
    argv.push_back(program.data());
    std::vector<std::string> args = spec.args;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    int rc = ::posix_spawn(&pid, program.c_str(), &actions.value, &attributes.value, argv.data(), environ);
    if (rc != 0)
        return fail(CoreError::io(spec.program, std::error_code(rc, std::system_category())));
    // Lets drain stop at an empty pipe instead of hanging in read. Only the read ends change, so
    // the child's writes still block as usual.
    if (out.read >= 0) {
        ::fcntl(out.read, F_SETFL, O_NONBLOCK);
        ::fcntl(err.read, F_SETFL, O_NONBLOCK);
    }
    // The read ends move to the child object; the Pipe destructors close the parent's write ends,
    // without which the pipes would never reach end of file.
    ChildProcess child(program, pid, std::exchange(out.read, -1), std::exchange(err.read, -1));
    return child;
}

// The source is left with pid -1 and no descriptors, so its destructor does nothing.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_program(std::move(other.m_program)), m_pid(std::exchange(other.m_pid, -1)), m_fds{std::exchange(other.m_fds[0], -1), std::exchange(other.m_fds[1], -1)},
      m_reaped(other.m_reaped) {}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) {
        // The kill must come first, or the blocking waitpid would last as long as the child does.
        kill_group();
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

pid_t ChildProcess::release() && {
    // Marks the child as dealt with so that the destructor passes it over; the pipe ends are still
    // closed there.
    m_reaped = true;
    return m_pid;
}

// Call it only before the child is reaped: until then the system keeps the pid from being given to
// another process.
void ChildProcess::kill_group() {
    // The group holds what the child started itself (LibreOffice's launcher does).
    ::kill(-m_pid, SIGKILL);
    ::kill(m_pid, SIGKILL);
}

// Reads what the pipes hold now; false when a stream went past its cap.
bool ChildProcess::drain(Finished& finished, const WaitLimits& limits) {
    std::string* sinks[2] = {&finished.out, &finished.err};
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
        while (m_fds[i] >= 0) {
            ssize_t n = ::read(m_fds[i], buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
                // Checked after the append, so a stream may exceed the cap by up to one buffer.
                if (sinks[i]->size() > limits.max_output)
                    return false;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0) {
                ::close(m_fds[i]);
                // Takes the ended stream out of wait's poll set, where a closed pipe would wake
                // every poll at once.
                m_fds[i] = -1;
            }
            break;
        }
    }
    return true;
}

// The pipes are emptied on every round because a child blocked on a full pipe would never exit.
Result<Finished> ChildProcess::wait(const CancelToken& cancel, const WaitLimits& limits, const CoreError& on_timeout) {
    auto deadline = std::chrono::steady_clock::now() + limits.limit;
    Finished finished;
    for (;;) {
        if (!drain(finished, limits)) {
            kill_group();
            return fail(CoreError::convert(fmt::format("{} wrote more output than allowed", m_program)));
        }
        // Cancel first, so a cancelled job never reports the child's late success.
        if (cancel.is_cancelled()) {
            kill_group();
            return fail(CoreError::cancelled());
        }
        int status = 0;
        pid_t got = ::waitpid(m_pid, &status, WNOHANG);
        if (got == m_pid) {
            m_reaped = true;
            // Picks up what the child wrote between the last drain and its exit.
            drain(finished, limits);
            finished.status = decode(status);
            return finished;
        }
        if (got < 0 && errno != EINTR) {
            // With nothing left to wait for, the destructor must not signal this pid.
            m_reaped = true;
            return fail(CoreError::io_errno(m_program));
        }
        // Tested after waitpid, so a child found ended at the deadline still counts as finished.
        if (std::chrono::steady_clock::now() >= deadline) {
            kill_group();
            return fail(on_timeout);
        }
        pollfd fds[2];
        nfds_t count = 0;
        for (int fd : m_fds)
            if (fd >= 0)
                fds[count++] = {fd, POLLIN, 0};
        // Either branch sleeps at most `limits.poll`, which bounds how late a cancel or the
        // deadline is noticed; output wakes the poll earlier.
        if (count > 0)
            ::poll(fds, count, static_cast<int>(limits.poll.count()));
        else
            ::usleep(static_cast<useconds_t>(limits.poll.count() * 1000));
    }
}

CoreError tool_missing_on_start(std::string tool, const std::filesystem::path& program, const CoreError& start_error) {
    const auto* io = start_error.as_io();
    auto reason = io ? io_error_text(io->source) : start_error.text();
    return CoreError::tool_missing(std::move(tool), fmt::format("{}: {}", program.string(), reason));
}

Result<Finished> run_process(const ProcessSpec& spec, const CancelToken& cancel, const WaitLimits& limits,
                             const CoreError& on_timeout) {
    // The child is local, so when wait fails it is killed and reaped before the caller sees the
    // error.
    auto child = TRY(ChildProcess::spawn(spec));
    return child.wait(cancel, limits, on_timeout);
}

} // namespace core::platform

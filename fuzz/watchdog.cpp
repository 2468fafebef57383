// libFuzzer looks for a hang (-timeout) only when its SIGALRM timer ticks,
// every timeout/2 + 1 seconds: under -timeout=10 an input that runs for 10
// to 16 seconds can end between two ticks unreported. This thread sends the
// fuzzing (main) thread the same signal every second, so every input is
// timed on the wall clock, to the second.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

bool alarm_handled() {
    struct sigaction current {};
    return sigaction(SIGALRM, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) != 0;
}

// Started before main, on the thread that runs it; it sends nothing until
// libFuzzer has installed its handler (the default action ends the process).
const bool started = [] {
    const pid_t process = ::getpid();
    const auto fuzzing = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread([process, fuzzing] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (alarm_handled())
                ::syscall(SYS_tgkill, process, fuzzing, SIGALRM);
        }
    }).detach();
    return true;
}();

} // namespace

// Usage: crash_child DATA_DIR MODE. Installs the fatal hook over the folders
// of DATA_DIR (with DATA_DIR as the home folder) and a handler before it that
// says "previous handler" on stderr, then fails by MODE.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/config/settings.hpp"
#include "core/crash/fatal_hook.hpp"
#include "core/error/fatal_check.hpp"

namespace crash_child {

std::string planted;

void previous_handler(int) {
    const char text[] = "previous handler\n";
    (void)!::write(2, text, sizeof(text) - 1);
}

volatile std::uintptr_t nowhere = 0;

__attribute__((noinline)) void segfault_in_worker() { *reinterpret_cast<volatile int*>(nowhere) = 1; }

__attribute__((noinline)) void throw_on_ui_thread() { throw std::runtime_error(planted); }

__attribute__((noinline)) void fail_check_here() { RAVILO_CHECK(planted.empty(), planted.c_str()); }

} // namespace crash_child

int main(int argc, char** argv) {
    if (argc < 3)
        return 2;
    const std::filesystem::path data = argv[1];
    const std::string mode = argv[2];
    crash_child::planted = std::getenv("PLANTED") ? std::getenv("PLANTED") : "planted";
    struct sigaction previous{};
    previous.sa_handler = crash_child::previous_handler;
    ::sigemptyset(&previous.sa_mask);
    ::sigaction(SIGSEGV, &previous, nullptr);
    ::sigaction(SIGABRT, &previous, nullptr);

    const core::config::CrashSettings settings = core::config::Settings::defaults().crash;
    auto context = std::make_shared<core::crash::SharedContext>(
        core::crash::CrashContext{"dev-1", "0.2.14", "linux", "6", "x86_64", "uz", "viewer", false});
    core::crash::install_fatal_hook(context, core::crash::CrashStore(data / "crashes", data, settings),
                                    core::applog::AppLog(data / "logs" / "app.log", 1 << 20), settings);
    if (mode == "segv-worker") {
        std::thread worker([] {
            ::pthread_setname_np(::pthread_self(), "job-worker");
            crash_child::segfault_in_worker();
        });
        worker.join();
    } else if (mode == "throw") {
        crash_child::throw_on_ui_thread();
    } else if (mode == "check") {
        crash_child::fail_check_here();
    } else if (mode == "check-holding-context") {
        context->update([](core::crash::CrashContext&) { crash_child::fail_check_here(); });
    } else if (mode == "abort") {
        std::abort();
    }
    return 0;
}

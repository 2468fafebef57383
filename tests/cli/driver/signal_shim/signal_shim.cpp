// Test-only, preloaded into ravilo-cli: raises the signal RAVILO_TEST_SIGNAL
// ("INT" or "TERM") on the thread that has just created the temporary beside
// an output (RAVILO_TEST_SIGNAL_AT=create) or renamed it over the output
// (=rename), as the call returns, once a process; so a test can put the
// signal at exactly that edge. Every call is passed on unchanged.
#include <dlfcn.h>
#include <fcntl.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

bool fired = false;

bool asked(const char* edge) {
    const char* at = std::getenv("RAVILO_TEST_SIGNAL_AT");
    return !fired && at && std::strcmp(at, edge) == 0;
}

// The temporaries of core/disk: ".tmp" and six letters or digits.
bool temporary(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return std::strncmp(name, ".tmp", 4) == 0 && std::strlen(name) == 10;
}

void fire() {
    fired = true;
    const char* name = std::getenv("RAVILO_TEST_SIGNAL");
    ::raise(name && std::strcmp(name, "TERM") == 0 ? SIGTERM : SIGINT);
}

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int opened(const char* real, const char* path, int flags, va_list args) {
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, int)) : 0;
    const int fd = next<int (*)(const char*, int, ...)>(real)(path, flags, mode);
    if (fd >= 0 && (flags & O_EXCL) && temporary(path) && asked("create"))
        fire();
    return fd;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = opened("open", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int fd = opened("open64", path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int rename(const char* from, const char* to) {
    const int done = next<int (*)(const char*, const char*)>("rename")(from, to);
    if (done == 0 && temporary(from) && asked("rename"))
        fire();
    return done;
}

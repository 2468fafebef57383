/*
 * Replaces the running process with a program from the same folder, found through /proc/self/exe
 * so that neither the working directory nor PATH matters; hand_over returns only on failure.
 */
#include "cli/driver/hand_over.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

namespace cli::driver {

int hand_over(const char* program, char** argv) {
    // Not the platform layer's executable_path: that would bring its library's dependencies.
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    // readlink cuts a long path without an error, so a result that fills the buffer is refused as
    // possibly incomplete.
    if (length <= 0 || static_cast<std::size_t>(length) >= self.size()) {
        std::fprintf(stderr, "error: cannot find this program's folder: %s\n", std::strerror(errno));
        return 1;
    }
    self.resize(static_cast<std::size_t>(length));
    std::string path = self.substr(0, self.rfind('/') + 1) + program;
    // argv[0] points into path, which must stay alive and unchanged until execv.
    argv[0] = path.data();
    ::execv(path.c_str(), argv);
    // Reached only when execv fails, as success does not return.
    std::fprintf(stderr, "error: cannot start %s: %s\n", path.c_str(), std::strerror(errno));
    return 1;
}

} // namespace cli::driver

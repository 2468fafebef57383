// Test-only: runs a fixed command line built from temporary paths and gives
// its standard output (and, when asked, its wait status).
#pragma once

#include <cstdio>
#include <string>

namespace test_support {

inline std::string shell(const std::string& command, int* status = nullptr) {
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

} // namespace test_support

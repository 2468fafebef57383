#pragma once

namespace cli::driver {

// Runs `program` from this executable's folder with this command line
// (argv[0] replaced) and returns its exit code; on POSIX the process becomes
// that program. Prints "error: ..." and returns 1 when it cannot be started.
int hand_over(const char* program, char** argv);

} // namespace cli::driver

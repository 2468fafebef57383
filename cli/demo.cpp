// The built-in sample run: shows that the driver and core are wired up.
#include "cli/command.hpp"

#include <fmt/format.h>

namespace cli {
namespace {

int run_demo(Args) {
    fmt::print("Ravilo Rovidiz {} (command-line driver)\n", RAVILO_VERSION);
    fmt::print("sample error text: {}\n", core::CoreError::cancelled().text());
    return 0;
}

const CommandRegistrar registrar{{"demo", "run the built-in sample", &run_demo}};

} // namespace
} // namespace cli

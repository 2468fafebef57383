// The `ravilo-cli` program a user runs. It answers `help` and converts scripts
// (`translit FROM TO`) itself, hands the workbook and presentation commands to
// ravilo-cli-office and every other command line to ravilo-cli-commands
// beside it, so that none waits for libraries it does not need (OCR, PDF,
// HTTP...) to load.
#include <cstdio>
#include <string_view>

#include <cstdlib>

#include "cli/driver/hand_over.hpp"
#include "cli/driver/help_text.hpp"
#include "cli/driver/translit.hpp"
#include "core/error/core_error.hpp"

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (first.empty() || first == "help" || first == "--help" || first == "-h") {
        // Without a command there is nothing to do: the help goes where errors go, and the run fails.
        std::FILE* out = first.empty() ? stderr : stdout;
        const auto& text = cli::driver::help_text;
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            std::fprintf(stderr, "error: %s\n", core::CoreError::io_errno("standard output").text().c_str());
            return 1;
        }
        return first.empty() ? 1 : 0;
    }
    if (first == "translit" && argc == 4)
        return cli::driver::translit(argv[2], argv[3]);
    if (first == "xlsx" || first == "pptx") {
        // A model of many small blocks: its heap taken in huge pages costs a
        // fourth of the page faults, a fifth of a workbook's load. A setting
        // of the user's own stays.
        ::setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 0);
        return cli::driver::hand_over("ravilo-cli-office", argv);
    }
    return cli::driver::hand_over("ravilo-cli-commands", argv);
}

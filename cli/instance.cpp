// instance: claim the single instance for the given files. The primary
// prints its own and every handed-over path ("open: PATH") until it is
// stopped; a later launch hands its paths over and exits 0.
#include "cli/command.hpp"

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "core/disk/files.hpp"
#include "core/single_instance/single_instance.hpp"

namespace cli {
namespace {

namespace si = core::single_instance;

constexpr std::string_view usage_text = "instance [--data DIR] [--timeout-ms N] [FILE…]";

// The canonical forms of the arguments, each an existing file.
core::Result<std::vector<std::filesystem::path>> existing_files(const std::vector<std::string>& words) {
    std::vector<std::filesystem::path> files;
    for (const std::string& word : words) {
        TRY(core::disk::check_input_file(word, std::uintmax_t(-1)));
        std::error_code error;
        auto canonical = std::filesystem::canonical(word, error);
        if (error)
            return core::fail(core::CoreError::io(word, error));
        files.push_back(std::move(canonical));
    }
    return files;
}

void print_paths(const std::vector<std::filesystem::path>& paths) {
    for (const auto& item : paths)
        fmt::print("open: {}\n", item.string());
    std::fflush(stdout);
}

int serve_until_stopped(si::Instance instance, const std::vector<std::filesystem::path>& own) {
    fmt::print("primary on port {}\n", instance.port());
    print_paths(own);
    if (auto served = si::Instance::serve(std::move(instance), &print_paths); !served)
        return report(served.error());
    while (true)
        ::pause();
}

int run_instance(Args args) {
    auto options = Options::parse(args, {"--data", "--timeout-ms"});
    if (!options)
        return usage(usage_text);
    auto timeout = options->number("--timeout-ms", 3000);
    if (!timeout)
        return timeout.error();
    auto paths = app_paths(*options);
    if (!paths)
        return report(paths.error());
    const auto existing = existing_files(options->words);
    if (!existing)
        return report(existing.error());
    const auto& files = *existing;
    const si::SingleInstance request{paths->data, std::chrono::milliseconds(*timeout)};
    auto claim = request.claim(files);
    if (!claim) {
        if (si::is_handover_failure(claim.error())) {
            print_stderr("error: the program is already running but not responding\n");
            return 1;
        }
        // The lock was ours for a moment: another start may own it now.
        if (si::is_claimed_failure(claim.error()))
            return report(claim.error());
        return report(claim.error());
    }
    if (std::holds_alternative<si::Forwarded>(*claim)) {
        fmt::print("handed over {} path(s)\n", files.size());
        return 0;
    }
    return serve_until_stopped(std::move(std::get<si::Instance>(*claim)), files);
}

const CommandRegistrar registrar{{"instance", "become the single instance or hand files to it", &run_instance}};

} // namespace
} // namespace cli

/*
 * Each check here runs before a command touches its files and answers with an exit code: 0 lets
 * the command go on, and 1 means the reason is already on standard error, so the caller just
 * returns it. The lock follows the same pattern with an empty optional in place of the 1.
 */
#include "cli/files.hpp"

#include <fmt/format.h>

namespace cli {

int refuse_inputs(std::span<const std::filesystem::path> inputs, std::uintmax_t limit) {
    // The first refused input ends the loop, so one error is printed however many inputs are bad.
    for (const auto& input : inputs)
        if (auto checked = core::disk::check_input_file(input, limit); !checked)
            return report(checked.error());
    return 0;
}

int refuse_inputs(std::initializer_list<std::filesystem::path> inputs, std::uintmax_t limit) {
    // The explicit span picks the other overload; it views the list's own array, which outlives
    // this call.
    return refuse_inputs(std::span(inputs.begin(), inputs.size()), limit);
}

int refuse_overwrite(const std::filesystem::path& output, std::span<const std::filesystem::path> inputs) {
    for (const auto& input : inputs)
        if (core::disk::same_file(output, input)) {
            print_stderr("error: {} is the input {}; give another output path, the input is kept\n",
                         output.string(), input.string());
            return 1;
        }
    return 0;
}

int refuse_overwrite(const std::filesystem::path& output, std::initializer_list<std::filesystem::path> inputs) {
    return refuse_overwrite(output, std::span(inputs.begin(), inputs.size()));
}

core::CoreError naming(const std::filesystem::path& path, core::CoreError error) {
    const std::string* text = error.as_text();
    const bool pdf = error.is(core::ErrorKind::Pdf);
    // For a.pdf, "bad page" becomes "a.pdf: bad page"; other kinds and errors without text pass
    // unchanged.
    if ((!pdf && !error.is(core::ErrorKind::Convert)) || !text || text->find(path.string()) != std::string::npos)
        return error;
    auto named = fmt::format("{}: {}", path.string(), *text);
    return pdf ? core::CoreError::pdf(std::move(named)) : core::CoreError::convert(std::move(named));
}

std::optional<core::disk::FileLock> lock_output(const std::filesystem::path& output) {
    auto lock = core::disk::FileLock::take(output);
    if (!lock) {
        report(lock.error());
        return std::nullopt;
    }
    return std::move(*lock);
}

int refuse_existing(const std::filesystem::path& output, bool force) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing.
    if (force || !std::filesystem::exists(std::filesystem::symlink_status(output, ec)))
        return 0;
    print_stderr("error: {} exists; give --force to replace it\n", output.string());
    return 1;
}

} // namespace cli

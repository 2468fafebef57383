// device: the device identifier and description.
#include "cli/command.hpp"

#include <fmt/format.h>

#include "cli/data_dir.hpp"
#include "core/device/device.hpp"

namespace cli {
namespace {

int run_device(Args args) {
    auto options = Options::parse(args, {"--data"});
    // Stray words are refused, so a folder given without --data is not silently ignored.
    if (!options || !options->words.empty())
        return usage("device [--data DIR]");
    // Without --data, app_paths falls back to a second set of paths when this user's cannot be
    // discovered.
    auto paths = app_paths(*options);
    if (!paths)
        return report(paths.error());
    auto id = core::device::load_or_create(paths->device_id());
    if (!id)
        return report(id.error());
    // The description is built around the identifier just obtained, so that step must succeed
    // first.
    const auto info = core::device::DeviceInfo::current(*id);
    fmt::print("device_id: {}\ndevice_name: {}\nos: {}\nos_version: {}\n", info.device_id, info.device_name, info.os,
               core::device::os_version());
    return 0;
}

const CommandRegistrar registrar{{"device", "print the device identifier and description", &run_device}};

} // namespace
} // namespace cli

// The device's stable random identifier (kept in "device_id" of the data
// directory), its description, the OS version text and the device record
// that goes with the service heartbeat.
#pragma once

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/error/core_error.hpp"

namespace core::device {

// The identifier kept in `file` (32 hex digits; blanks and upper case are
// accepted and the file is left as it is), or a new one written there when
// the file is missing or damaged. Io when the new one cannot be stored.
Result<std::string> load_or_create(const std::filesystem::path& file);

// 16 random bytes as 32 lower-case hex digits.
std::string new_identifier();

struct DeviceInfo {
    std::string device_id;
    std::string device_name; // host name, invalid UTF-8 replaced by U+FFFD
    std::string os;          // the platform's constant name

    static DeviceInfo current(std::string device_id);
};

// "windows" on Windows, "linux" here.
std::string_view os_name();
// The operating system's version text; empty when it cannot be had.
std::string os_version();

struct DeviceReport {
    std::string device_id;
    std::string plan;
    std::string version;
    std::string os;
    std::string locale;
    std::string arch;
    nlohmann::json usage = nlohmann::json::object(); // the usage counters, nested
};

// A JSON object with sorted keys: "arch", "deviceId", "locale", "os", "plan", "usage", "version".
nlohmann::json to_json(const DeviceReport& report);

// Bytes as UTF-8 with each invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

} // namespace core::device

#include "core/device/device.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>


#include "core/disk/replace_file.hpp"
#include "core/platform/platform.hpp"
#include "core/text/utf8.hpp"

namespace core::device {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string> kept_identifier(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string_view id = trim(content);
    if (id.size() != 32 || !std::ranges::all_of(id, is_hex))
        return std::nullopt;
    std::string lower(id);
    for (char& c : lower)
        if (c >= 'A' && c <= 'F')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

std::string new_identifier() {
    std::array<std::byte, 16> bytes{};
    platform::os_random(bytes);
    constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (std::byte b : bytes) {
        id += digits[std::to_integer<unsigned>(b) >> 4];
        id += digits[std::to_integer<unsigned>(b) & 0xf];
    }
    return id;
}

Result<std::string> load_or_create(const std::filesystem::path& file) {
    if (auto kept = kept_identifier(file))
        return *kept;
    std::string id = new_identifier();
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return fail(CoreError::io(file.parent_path(), error));
    }
    TRY(disk::replace_file(file, std::as_bytes(std::span(id.data(), id.size()))));
    return id;
}

std::string lossy_utf8(std::string_view bytes) { return text::utf8::sanitize(bytes); }

std::string_view os_name() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

DeviceInfo DeviceInfo::current(std::string device_id) {
    return {std::move(device_id), lossy_utf8(platform::host_name()), std::string(os_name())};
}

std::string os_version() { return lossy_utf8(trim(platform::os_version())); }

nlohmann::json to_json(const DeviceReport& report) {
    nlohmann::json object = nlohmann::json::object();
    object["deviceId"] = report.device_id;
    object["plan"] = report.plan;
    object["version"] = report.version;
    object["os"] = report.os;
    object["locale"] = report.locale;
    object["arch"] = report.arch;
    object["usage"] = report.usage;
    return object;
}

} // namespace core::device

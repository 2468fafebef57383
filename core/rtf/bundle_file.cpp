#include "core/rtf/bundle_file.hpp"

#include "core/disk/files.hpp"
#include "core/document/image_probe.hpp"

namespace core::document::rtf {

bool is_plain_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0')
            return false;
    return true;
}

std::optional<Bytes> read_attachment(const std::filesystem::path& bundle, std::string_view name) {
    if (!is_plain_file_name(name))
        return std::nullopt;
    // A link is refused, and a FIFO neither blocks the open nor passes the type check.
    auto bytes = disk::read_input_file(bundle / std::string(name), max_attachment_bytes, disk::Links::NotFollowed);
    if (!bytes || !probe_image(*bytes))
        return std::nullopt;
    return std::move(*bytes);
}

} // namespace core::document::rtf

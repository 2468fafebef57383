// Making the program the default for office documents, and the document
// types that covers. On Linux through xdg-mime and the program's desktop
// entry; on Windows the system's own default-apps page.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app::i18n {
struct I18n;
}

namespace app::default_apps {

struct OfficeType {
    std::string_view extension;
    std::string_view content_type;
    std::string_view mime_type;
};

struct Applied {};
struct Partial {
    std::vector<std::string> extensions; // those that could not be assigned
};
struct SystemSettings {};
struct Unavailable {};
struct Failed {
    std::string error;
};
using Outcome = std::variant<Applied, Partial, SystemSettings, Unavailable, Failed>;

// The text the settings screen shows for an outcome.
std::string outcome_text(const i18n::I18n& i18n, const Outcome& outcome);

// Blocks until done: call it inside a job.
Outcome make_default();

// Distinct MIME and content types in table order (15 and 18).
std::vector<std::string> mime_types();
std::vector<std::string> content_types();
// "ravilo-desktop.rovidiz", the application id and ".rovidiz".
std::string rovidiz_file();
// The desktop entry's file name, rovidiz_file() and ".desktop".
std::string desktop_file();
// "default", the entry name, then every MIME type.
std::vector<std::string> xdg_mime_args(std::string_view entry);
// The folders desktop entries live in, each ending in "applications": the
// user data folder (else home/.local/share), then the data folder list (else
// /usr/local/share:/usr/share).
std::vector<std::filesystem::path> rovidiz_entry_dirs(std::optional<std::string_view> data_home,
                                                      std::optional<std::string_view> home,
                                                      std::optional<std::string_view> data_dirs);
// What a registration whose listed content types failed comes to.
Outcome summarize(std::span<const std::string> failed_content_types);

} // namespace app::default_apps

// Every direct contact with the desktop besides file dialogs and the window:
// opening files and web addresses with their default programs, revealing a
// file in its folder, the system language, notifications and the PDFium
// check. Nothing here waits for the program it starts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/error/core_error.hpp"

namespace app::system {

// Against the current folder; an empty path fails.
core::Result<std::filesystem::path> absolute_path(const std::filesystem::path& path);

// A local file or folder, made absolute so it can never read as an option.
core::Result<void> open(const std::filesystem::path& path);
// A web address from anywhere (a service, an ad, a settings file): only an
// absolute http or https URL with a host is handed on; anything else fails
// without starting a process.
core::Result<void> open_url(std::string_view url);
// The URL as it may be handed on, or none: core::notifications::safe_url
// decides, and its answer must be the URL itself (no white space to trim).
std::optional<std::string> web_address(std::string_view url);
// The file's folder with the file selected where the file manager can, else
// the folder.
core::Result<void> reveal(const std::filesystem::path& file);

// The system locale's language subtag in ASCII lower case: "uz" for
// uz-Cyrl-UZ, "ru" for ru_RU.UTF-8; none when no locale is set.
std::optional<std::string> os_language();
// The same, from a locale name.
std::optional<std::string> language_of(std::string_view locale);

// Service texts as notification text: markup characters escaped, control
// characters dropped (line breaks become spaces), so a body cannot add markup.
std::string plain_notification_text(std::string_view text);
// Shows a system notification of plain texts; every failure is ignored.
void notify(std::string_view app_name, std::string_view summary, std::string_view body);

// Whether the PDFium library lies in the folder as a regular file.
bool pdfium_installed(const std::filesystem::path& folder);

} // namespace app::system

/*
 * Prepares arguments and hands them to the platform functions in detail. Paths become absolute,
 * addresses must pass web_address unchanged and notification texts are escaped first. A refused
 * argument comes back as a core error holding a DesktopError code, before any process starts.
 * Locale names travel the other way: the platform supplies one and language_of cuts it down to the
 * language.
 */
#include "app/system/system.hpp"

#include "app/system/desktop_error.hpp"
#include "app/system/launch.hpp"
#include "core/notifications/notification.hpp"
#include "core/pdf/pdfium_library.hpp"

namespace app::system {
namespace {

namespace fs = std::filesystem;

class DesktopCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "desktop"; }
    std::string message(int code) const override {
        // An error_code can carry any int, so values outside the enum get the general text below.
        switch (static_cast<DesktopError>(code)) {
        case DesktopError::EmptyPath: return "cannot make an empty path absolute";
        case DesktopError::NotWebAddress: return "only absolute http and https addresses with a host are opened";
        }
        return "desktop error";
    }
};

} // namespace

std::error_code make_error_code(DesktopError error) {
    // Error categories compare by address, so a single static instance is needed for equal codes
    // to compare equal.
    static const DesktopCategory category;
    return {static_cast<int>(error), category};
}

core::Result<fs::path> absolute_path(const fs::path& path) {
    if (path.empty())
        return core::fail(core::CoreError::io(path, DesktopError::EmptyPath));
    std::error_code ec;
    auto absolute = fs::absolute(path, ec);
    if (ec)
        return core::fail(core::CoreError::io(path, ec));
    return absolute;
}

std::optional<std::string> web_address(std::string_view url) {
    // The links a screen offers passed the same check; only its own answer,
    // untrimmed, is handed on.
    auto safe = core::notifications::safe_url(url);
    // An address the check had to alter is refused, not opened in its altered form.
    if (!safe || *safe != url)
        return std::nullopt;
    return safe;
}

core::Result<void> open(const fs::path& path) {
    auto absolute = TRY(absolute_path(path));
    return detail::open_with_system(absolute.string());
}

core::Result<void> open_url(std::string_view url) {
    auto address = web_address(url);
    if (!address)
        return core::fail(core::CoreError::io(fs::path(std::string(url)), DesktopError::NotWebAddress));
    return detail::open_with_system(*address);
}

core::Result<void> reveal(const fs::path& file) { return detail::show_in_folder(TRY(absolute_path(file))); }

std::optional<std::string> language_of(std::string_view locale) {
    // For "ru_RU.UTF-8" the cut falls at the underscore and leaves "ru"; a bare "uz" has no
    // separator, and substr with npos keeps all of it.
    auto language = locale.substr(0, locale.find_first_of("-_.@"));
    if (language.empty())
        return std::nullopt;
    std::string out;
    // Folding A to Z by hand keeps the result independent of the C locale.
    for (char c : language)
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

std::optional<std::string> os_language() {
    auto name = detail::locale_name();
    return name ? language_of(*name) : std::nullopt;
}

std::string plain_notification_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n':
        case '\r':
        case '\t': out += ' '; break;
        default:
            // Without the cast, UTF-8 bytes could be negative chars and be dropped as control
            // characters.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
                out += c;
        }
    }
    return out;
}

void notify(std::string_view app_name, std::string_view summary, std::string_view body) {
    detail::show_notification(plain_notification_text(app_name), plain_notification_text(summary),
                              plain_notification_text(body));
}

bool pdfium_installed(const fs::path& folder) {
    std::error_code ec;
    // The error_code overload makes a missing or unreadable folder count as not installed instead
    // of throwing.
    return fs::is_regular_file(folder / core::pdf::pdfium_library_name(), ec);
}

} // namespace app::system

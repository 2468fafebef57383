/*
 * Makes the program the default for a fixed table of Office file types and reports how that went
 * as an Outcome. On Windows it merely opens the system's settings page. Elsewhere it registers
 * through xdg-mime, asks back type by type, and summarize turns the types that failed into
 * Applied, Partial or Failed. The types table drives all of this: the arguments, the checks and
 * the extensions named in the result. outcome_text puts an Outcome into the user's language.
 */
#include "app/system/default_apps.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "app/i18n/i18n.hpp"
#include "app/system/launch.hpp"

#ifndef _WIN32
#include "core/platform/desktop.hpp"
#endif

namespace app::default_apps {
namespace {

namespace fs = std::filesystem;

// One row per extension: the extension, the content type and the MIME type. The content types are
// all different, but xls and xlt share a MIME type, as do ppt, pps and pot, so 18 rows give 15
// MIME types. The row order is also the order in which extensions are listed to the user.
constexpr std::array<OfficeType, 18> types{{
    {"docx", "org.openxmlformats.wordprocessingml.document",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"docm", "org.openxmlformats.wordprocessingml.document.macroenabled", "application/vnd.ms-word.document.macroenabled.12"},
    {"dotx", "org.openxmlformats.wordprocessingml.template",
     "application/vnd.openxmlformats-officedocument.wordprocessingml.template"},
    {"dotm", "org.openxmlformats.wordprocessingml.template.macroenabled", "application/vnd.ms-word.template.macroenabled.12"},
    {"doc", "com.microsoft.word.doc", "application/msword"},
    {"dot", "com.microsoft.word.dot", "application/msword-template"},
    {"xlsx", "org.openxmlformats.spreadsheetml.sheet", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xlsm", "org.openxmlformats.spreadsheetml.sheet.macroenabled", "application/vnd.ms-excel.sheet.macroenabled.12"},
    {"xltx", "org.openxmlformats.spreadsheetml.template",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.template"},
    {"xls", "com.microsoft.excel.xls", "application/vnd.ms-excel"},
    {"xlt", "com.microsoft.excel.xlt", "application/vnd.ms-excel"},
    {"pptx", "org.openxmlformats.presentationml.presentation",
     "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"pptm", "org.openxmlformats.presentationml.presentation.macroenabled",
     "application/vnd.ms-powerpoint.presentation.macroenabled.12"},
    {"ppsx", "org.openxmlformats.presentationml.slideshow",
     "application/vnd.openxmlformats-officedocument.presentationml.slideshow"},
    {"potx", "org.openxmlformats.presentationml.template",
     "application/vnd.openxmlformats-officedocument.presentationml.template"},
    {"ppt", "com.microsoft.powerpoint.ppt", "application/vnd.ms-powerpoint"},
    {"pps", "com.microsoft.powerpoint.pps", "application/vnd.ms-powerpoint"},
    {"pot", "com.microsoft.powerpoint.pot", "application/vnd.ms-powerpoint"},
}};

// Collects one column of the table, chosen by a member pointer, keeping the first of equal values
// and the table's order. The linear search is cheap at 18 rows.
template <typename Field>
std::vector<std::string> distinct(Field field) {
    std::vector<std::string> out;
    for (const auto& type : types)
        if (std::find(out.begin(), out.end(), type.*field) == out.end())
            out.emplace_back(type.*field);
    return out;
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

#ifndef _WIN32
// Tells an unset variable, which gives nothing, from one set to an empty string. The view points
// into the environment and is good only until that variable is changed.
std::optional<std::string_view> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

// Strips the end only. Program output normally ends in a newline, which would spoil the comparison
// with the entry's name.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Registers through xdg-mime, then asks it back type by type: what it does
// not name our entry for failed, whatever its exit status said.
Outcome register_with_xdg_mime() {
    // Without our desktop entry in one of these folders there is nothing xdg-mime could point to,
    // so the outcome is Unavailable. The error code overload makes an unreadable folder count as
    // not holding it.
    bool installed = false;
    for (const auto& dir : rovidiz_entry_dirs(environment("XDG_DATA_HOME"), environment("HOME"), environment("XDG_DATA_DIRS"))) {
        std::error_code ec;
        installed = installed || fs::is_regular_file(dir / desktop_file(), ec);
    }
    auto xdg_mime = core::platform::find_program("xdg-mime");
    if (!installed || !xdg_mime)
        return Unavailable{};
    // Never cancelled, so just the time limit can cut a run short.
    core::CancelToken never;
    core::platform::WaitLimits limits{.limit = std::chrono::seconds(30), .poll = std::chrono::milliseconds(20)};
    auto timeout = core::CoreError::service("xdg-mime did not finish in time");
    // One call registers all the MIME types together. Its exit status is not looked at; only a
    // failure to run it to its end stops here.
    auto ran = core::platform::run_process({*xdg_mime, xdg_mime_args(desktop_file())}, never, limits, timeout);
    if (!ran)
        return Failed{ran.error().text()};
    std::vector<std::string> failed_mime;
    for (const auto& mime : mime_types()) {
        core::platform::ProcessSpec query{*xdg_mime, {"query", "default", mime}, core::platform::Output::Capture};
        auto answer = core::platform::run_process(query, never, limits, timeout);
        // A query that did not run, reported failure or named another program counts as failed,
        // and the loop goes on to the next type.
        if (!answer || !answer->status.success() || trimmed(answer->out) != desktop_file())
            failed_mime.push_back(mime);
    }
    // Goes from MIME types back to table rows, so one shared type can fail several: if
    // application/vnd.ms-powerpoint failed, the rows ppt, pps and pot are all added.
    std::vector<std::string> failed;
    for (const auto& type : types)
        if (std::find(failed_mime.begin(), failed_mime.end(), type.mime_type) != failed_mime.end())
            failed.emplace_back(type.content_type);
    return summarize(failed);
}
#endif

} // namespace

std::vector<std::string> mime_types() { return distinct(&OfficeType::mime_type); }
std::vector<std::string> content_types() { return distinct(&OfficeType::content_type); }

std::string rovidiz_file() { return "ravilo-desktop.rovidiz"; }
// The registration, the search for the installed entry and the check of the answers all use this
// name, so it must equal the file name of the installed entry.
std::string desktop_file() { return rovidiz_file() + ".desktop"; }

// Builds "default", the entry and then the distinct MIME types, the order xdg-mime expects.
std::vector<std::string> xdg_mime_args(std::string_view entry) {
    std::vector<std::string> args{"default", std::string(entry)};
    for (auto& mime : mime_types())
        args.push_back(std::move(mime));
    return args;
}

// Lists the folders that may hold desktop entries, the user's own first. With just a home of
// "/home/u" given, the result is "/home/u/.local/share/applications",
// "/usr/local/share/applications" and "/usr/share/applications". The values come in as arguments,
// so the function never reads the environment itself.
std::vector<fs::path> rovidiz_entry_dirs(std::optional<std::string_view> data_home, std::optional<std::string_view> home,
                                         std::optional<std::string_view> data_dirs) {
    std::vector<fs::path> out;
    // An empty value counts as unset, as the XDG base directory rules ask. With neither variable
    // there is no user folder and the system ones remain.
    if (data_home && !data_home->empty())
        out.emplace_back(*data_home);
    else if (home)
        out.push_back(fs::path(*home) / ".local/share");
    std::string_view list = data_dirs && !data_dirs->empty() ? *data_dirs : "/usr/local/share:/usr/share";
    // Cuts the list at its colons; the last piece has none, so the rest is emptied and the loop
    // ends.
    while (!list.empty()) {
        auto colon = list.find(':');
        out.emplace_back(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    for (auto& dir : out)
        dir /= "applications";
    return out;
}

// Walks the table and not the input, so a repeated content type counts once and an unknown one is
// ignored. An empty input gives Applied.
Outcome summarize(std::span<const std::string> failed_content_types) {
    std::vector<std::string> extensions;
    for (const auto& type : types)
        if (std::find(failed_content_types.begin(), failed_content_types.end(), type.content_type) !=
            failed_content_types.end())
            extensions.emplace_back(type.extension);
    if (extensions.empty())
        return Applied{};
    // Equal sizes mean that every row failed: 18 failed types give Failed, 17 give Partial. Failed
    // carries the extensions as one text, Partial as a list.
    if (extensions.size() == types.size())
        return Failed{joined(extensions)};
    return Partial{std::move(extensions)};
}

std::string outcome_text(const i18n::I18n& i18n, const Outcome& outcome) {
    // A visitor with one overload per outcome: std::visit does not compile if an alternative has
    // none, so a new outcome has to be given its text here.
    struct Text {
        const i18n::I18n& i18n;
        std::string operator()(const Applied&) const { return std::string(i18n.t("default_apps.applied")); }
        std::string operator()(const Partial& p) const {
            // A named string, so the text is still alive while tf reads it.
            auto list = joined(p.extensions);
            return i18n.tf("default_apps.partial", {{"types", list}});
        }
        std::string operator()(const SystemSettings&) const { return std::string(i18n.t("default_apps.system_settings")); }
        std::string operator()(const Unavailable&) const { return std::string(i18n.t("default_apps.unavailable")); }
        std::string operator()(const Failed& f) const { return i18n.tf("default_apps.failed", {{"error", f.error}}); }
    };
    return std::visit(Text{i18n}, outcome);
}

Outcome make_default() {
#ifdef _WIN32
    // Success means only that the page could be opened. The choice is left to the user, so the
    // outcome is SystemSettings and not Applied.
    if (auto opened = system::detail::open_with_system("ms-settings:defaultapps"); !opened)
        return Failed{opened.error().text()};
    return SystemSettings{};
#else
    return register_with_xdg_mime();
#endif
}

} // namespace app::default_apps

/*
 * Runs zenity for each file dialog and adapts the window's opener interface to the functions of
 * this module. The dialog methods differ in the mode they pass: zenity_args builds the command
 * line, run_dialog runs it and splits the output into paths, and first reduces the list where a
 * single path is wanted. A cancelled dialog, a missing program and a failed run all come out as an
 * empty answer. On Windows run_dialog picks nothing.
 */
#include "app/system/zenity_dialogs.hpp"

#include <chrono>

#include "app/system/system.hpp"

#ifndef _WIN32
#include "core/platform/desktop.hpp"
#endif

namespace app::system {
namespace {

namespace fs = std::filesystem;

// ASCII only; other bytes of an extension pass through unchanged.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

#ifndef _WIN32
// The chosen paths, one a line; none when cancelled or nothing could run.
std::vector<fs::path> run_dialog(const platform::DialogSpec& spec, DialogMode mode) {
    auto zenity = core::platform::find_program("zenity");
    if (!zenity)
        return {};
    core::platform::ProcessSpec process{*zenity, zenity_args(spec, mode), core::platform::Output::Capture};
    // The token below is never cancelled, so the wait ends when zenity does or after 24 hours.
    core::platform::WaitLimits limits{.limit = std::chrono::hours(24), .poll = std::chrono::milliseconds(50)};
    core::CancelToken never;
    auto finished = core::platform::run_process(process, never, limits, core::CoreError::service("the dialog stayed open"));
    // zenity exits with a nonzero status on Cancel, so that lands here together with real
    // failures.
    if (!finished || !finished->status.success())
        return {};
    std::vector<fs::path> out;
    std::string_view rest = finished->out;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        auto line = rest.substr(0, end);
        if (!line.empty())
            out.emplace_back(std::string(line));
        // When the last line has no newline, the rest becomes empty and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return out;
}
#else
std::vector<fs::path> run_dialog(const platform::DialogSpec&, DialogMode) { return {}; }
#endif

std::optional<fs::path> first(std::vector<fs::path> paths) {
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

} // namespace

std::vector<std::string> zenity_args(const platform::DialogSpec& spec, DialogMode mode) {
    std::vector<std::string> args{"--file-selection"};
    if (!spec.title.empty())
        args.push_back("--title=" + spec.title);
    switch (mode) {
    case DialogMode::One: break;
    // One path a line is what run_dialog splits on; zenity's default separator, a bar, would leave
    // them joined.
    case DialogMode::Several: args.insert(args.end(), {"--multiple", "--separator=\n"}); break;
    case DialogMode::Folder: args.push_back("--directory"); break;
    case DialogMode::Save: args.insert(args.end(), {"--save", "--confirm-overwrite"}); break;
    }
    // A folder is given with its trailing slash, so zenity opens it instead of selecting it.
    std::string start = spec.start_folder.empty() ? std::string() : (spec.start_folder / "").string();
    // The name follows the folder's trailing slash: "/tmp/" and "a.docx" give "/tmp/a.docx".
    // Without a folder the bare name is passed.
    if (mode == DialogMode::Save && !spec.proposed_name.empty())
        start += spec.proposed_name;
    if (!start.empty())
        args.push_back("--filename=" + start);
    for (const auto& filter : spec.filters) {
        std::string name = filter.name;
        // A bar separates the name from the patterns in zenity's filter syntax, so one inside the
        // name is replaced.
        for (char& c : name)
            if (c == '|')
                c = '/';
        std::string patterns;
        for (const auto& ext : filter.extensions) {
            patterns += " *." + ext;
            // Listing both cases lets "docx" also match A.DOCX. An extension that upper leaves
            // unchanged is listed once.
            if (upper(ext) != ext)
                patterns += " *." + upper(ext);
        }
        args.push_back("--file-filter=" + name + " |" + patterns);
    }
    return args;
}

std::optional<fs::path> ZenityDialogs::pick_file(const platform::DialogSpec& spec) {
    return first(run_dialog(spec, DialogMode::One));
}

std::vector<fs::path> ZenityDialogs::pick_files(const platform::DialogSpec& spec) {
    return run_dialog(spec, DialogMode::Several);
}

std::optional<fs::path> ZenityDialogs::pick_folder(const platform::DialogSpec& spec) {
    return first(run_dialog(spec, DialogMode::Folder));
}

std::optional<fs::path> ZenityDialogs::save_file(const platform::DialogSpec& spec) {
    return first(run_dialog(spec, DialogMode::Save));
}

// These three tell the window only whether the start succeeded; the error's reason is dropped.
bool SystemOpener::open_path(const fs::path& path) { return system::open(path).has_value(); }
bool SystemOpener::open_url(std::string_view url) { return system::open_url(url).has_value(); }
bool SystemOpener::reveal(const fs::path& file) { return system::reveal(file).has_value(); }

} // namespace app::system

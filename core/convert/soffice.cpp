/*
 * Runs LibreOffice headless as a child process to convert one file. run_soffice lays out a work
 * folder, writes a profile with macros off, starts the program, waits under a time limit and then
 * judges the run by the files it finds in the out folder. Only a single result is moved to the
 * output path; otherwise the log supplies the reason. find_soffice supplies the program path and
 * soffice_target the filter, while soffice_convert joins them for callers without a JobContext.
 */
#include "core/convert/soffice.hpp"

#include <vector>

#include <fmt/format.h>

#include "core/disk/replace_file.hpp"
#include "core/platform/desktop.hpp"
#include "core/platform/process.hpp"
#include "core/platform/temp_dir.hpp"

namespace core::convert {
namespace {

using namespace std::chrono_literals;

constexpr auto soffice_limit = std::chrono::milliseconds(300s);

// Serves both the configured path and the log text; input of nothing but white space gives an
// empty string.
std::string trim(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos)
        return {};
    auto last = text.find_last_not_of(" \t\r\n\f\v");
    return std::string(text.substr(first, last - first + 1));
}

// The error_code overload does not throw, so a path that cannot be examined simply counts as no
// file.
bool is_file(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// file:// URL of an absolute path, for -env:UserInstallation.
std::string file_url(const std::filesystem::path& path) {
    std::string url = "file://";
    for (unsigned char c : path.generic_string()) {
        // Works on bytes, not characters: a space becomes %20 and a UTF-8 é becomes %C3%A9. The
        // unsigned char keeps bytes above 0x7F to two hex digits.
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        url += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
    }
    return url;
}

// A log that does not exist reads as empty text, so the caller can still report the failed
// conversion itself.
Result<std::string> read_text(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return std::string();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return fail(CoreError::io_errno(path));
    std::string text;
    char buffer[8192];
    std::size_t n = 0;
    // The log is for people; a runaway one is cut.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < (1u << 20))
        text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Lists regular files directly in the folder and does not descend. An error in opening or stepping
// fails the call, so a partial listing is not mistaken for the result.
Result<std::vector<std::filesystem::path>> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    if (ec)
        return fail(CoreError::io(folder, ec));
    return files;
}

// A fresh profile would run a document's macros at the default level; a
// converted file is never trusted to run code.
constexpr std::string_view no_macros =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"MacroSecurityLevel\" "
    "oor:op=\"fuse\"><value>3</value></prop></item>\n"
    "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\"><prop oor:name=\"DisableMacrosExecution\" "
    "oor:op=\"fuse\"><value>true</value></prop></item>\n"
    "</oor:items>\n";

Result<void> write_profile(const std::filesystem::path& profile) {
    const auto user = profile / "user";
    std::error_code ec;
    // create_directory returns false without an error when the folder already exists. That also
    // counts as a failure, since the profile must be new.
    if (!std::filesystem::create_directory(user, ec))
        return fail(CoreError::io(user, ec ? ec : std::make_error_code(std::errc::file_exists)));
    const auto path = user / "registrymodifications.xcu";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(CoreError::io_errno(path));
    const bool written = std::fwrite(no_macros.data(), 1, no_macros.size(), file) == no_macros.size();
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also reports buffered data that could not be flushed.
    if (std::fclose(file) != 0 || !written)
        return fail(CoreError::io_errno(path));
    return {};
}

} // namespace

// A configured path that is blank, relative or not a regular file is passed over without an error
// and the search goes on, so the program found may be another one than configured.
std::optional<std::filesystem::path> find_soffice(const std::optional<std::string>& configured) {
    if (configured) {
        auto path = trim(*configured);
        // A relative path would let the current folder decide which program runs.
        if (!path.empty() && std::filesystem::path(path).is_absolute() && is_file(path))
            return std::filesystem::path(path);
    }
    constexpr std::string_view names[] = {"soffice", "soffice.exe", "libreoffice"};
    if (auto found = platform::find_on_path(names, platform::PathFile::Regular))
        return found;
    // The install folders on Windows; the registry's install paths are read there too.
    for (const char* candidate : {"C:\\Program Files\\LibreOffice\\program\\soffice.exe",
                                  "C:\\Program Files (x86)\\LibreOffice\\program\\soffice.exe"})
        if (is_file(candidate))
            return std::filesystem::path(candidate);
    return std::nullopt;
}

// The part before the first colon is the result's extension, and the rest names the export filter.
// Text asks for UTF8 explicitly so that the encoding does not hang on a default. Pictures have no
// target here.
std::optional<SofficeTarget> soffice_target(Format format) {
    switch (format) {
    case Format::Pdf: return SofficeTarget{"pdf", "pdf"};
    case Format::Txt: return SofficeTarget{"txt:Text (encoded):UTF8", "txt"};
    case Format::Docx: return SofficeTarget{"docx:MS Word 2007 XML", "docx"};
    case Format::Doc: return SofficeTarget{"doc:MS Word 97", "doc"};
    case Format::Odt: return SofficeTarget{"odt", "odt"};
    case Format::Rtf: return SofficeTarget{"rtf", "rtf"};
    default: return std::nullopt;
    }
}

Result<std::filesystem::path> run_soffice(const std::filesystem::path& program, const std::filesystem::path& input,
                                          const SofficeTarget& target, std::span<const std::string> extra_args,
                                          const std::filesystem::path& output, const JobContext& context) {
    auto work = TRY(platform::TempDir::create("ravilo-soffice"));
    auto profile = work.path() / "profile";
    // Results get a folder of their own, apart from the profile and the log, because the files in
    // it are counted afterwards.
    auto out = work.path() / "out";
    auto log = work.path() / "soffice.log";
    std::error_code ec;
    for (const auto& folder : {profile, out})
        if (!std::filesystem::create_directory(folder, ec))
            return fail(CoreError::io(folder, ec ? ec : std::make_error_code(std::errc::file_exists)));
    // Must be done before the program starts, which reads its settings at startup.
    TRY(write_profile(profile));
    // An absolute input path starts with "/", so no file name can pass for an option.
    auto source = std::filesystem::absolute(input, ec);
    if (ec)
        return fail(CoreError::io(input, ec));

    platform::ProcessSpec spec{program, {}, platform::Output::ToFile, log};
    // The own UserInstallation keeps the run apart from a LibreOffice the user has open, which
    // would otherwise take over the request. --convert-to and --outdir each take the argument that
    // follows them.
    spec.args = {"-env:UserInstallation=" + file_url(profile), "--headless", "--invisible", "--norestore",
                 "--nologo", "--nodefault", "--nolockcheck", "--convert-to", target.filter, "--outdir", out.string()};
    // Extra arguments go between the fixed options and the input, which stays last.
    spec.args.insert(spec.args.end(), extra_args.begin(), extra_args.end());
    spec.args.push_back(source.string());

    context.report(0, 1, "LibreOffice");
    auto child = platform::ChildProcess::spawn(spec);
    if (!child)
        return fail(platform::tool_missing_on_start("LibreOffice", program, child.error()));
    // Built before the wait, which takes it as the error for a run over the limit; 300000 ms /
    // 1000 gives the 300 s in its text.
    auto timeout = CoreError::convert(
        fmt::format("LibreOffice did not convert {} within {} s", input.string(), soffice_limit.count() / 1000));
    TRY(child->wait(context.cancel, platform::WaitLimits{soffice_limit}, timeout));

    auto results = TRY(files_in(out));
    // No file means the conversion failed, and the trimmed log becomes the reason. With two or
    // more there is no telling which is meant, so their number replaces the log text.
    if (results.size() != 1) {
        auto text = trim(TRY(read_text(log)));
        if (results.size() > 1)
            text = fmt::format("{} result files instead of one", results.size());
        return fail(CoreError::convert(
            fmt::format("LibreOffice could not convert {} to {}: {}", input.string(), target.extension, text)));
    }
    // Nothing before this step touches the output path, so a failed or cancelled run leaves an
    // existing file there as it was.
    TRY(disk::replace_file_from(output, results.front()));
    context.report(1, 1, "LibreOffice");
    return output;
}

Result<std::filesystem::path> soffice_convert(const std::filesystem::path& program, const std::filesystem::path& input,
                                              Format format, const std::filesystem::path& output,
                                              const CancelToken& cancel) {
    auto target = soffice_target(format);
    if (!target)
        return fail(CoreError::convert(fmt::format("LibreOffice does not convert to {}", extension(format))));
    // Progress goes nowhere, but the caller's cancel token is still put in so that the wait can be
    // stopped.
    auto context = JobContext::silent();
    context.cancel = cancel;
    return run_soffice(program, input, *target, {}, output, context);
}

} // namespace core::convert

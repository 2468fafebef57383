/*
 * Sorts paths into coarse kinds by extension, prepares names and sizes for display, and builds
 * free names for output files. The kind questions go through extension_of and the constant
 * extension tables. An output name passes from sibling_output to output_in, which makes it
 * portable before claim_path takes it on disk, so the claimed name is exactly the one the caller
 * gets. The remaining functions tell why a path cannot be read and map each problem to a text key
 * or a log word. No state is kept between calls.
 */
#include "app/files/files.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "app/i18n/i18n.hpp"
#include "core/text/ascii.hpp"

namespace app::files {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 1> pdf{"pdf"};
constexpr std::array<std::string_view, 7> image{"png", "jpg", "jpeg", "tif", "tiff", "bmp", "webp"};
constexpr std::array<std::string_view, 10> office{"docx", "doc", "odt", "rtf", "pptx", "ppt", "odp", "xlsx", "xls", "ods"};
constexpr std::array<std::string_view, 2> text{"txt", "md"};
constexpr std::array<std::string_view, 1> ocr_model{"traineddata"};
constexpr std::array<std::string_view, 2> dictionary{"aff", "dic"};
// kind_of searches only the kinds listed here, so a new FileKind needs an entry here as well as a
// case in extensions.
constexpr std::array all_kinds{FileKind::Pdf, FileKind::Image, FileKind::Office, FileKind::Text, FileKind::OcrModel,
                               FileKind::Dictionary};

using core::text::equals_ignoring_ascii_case;

// The extension without its dot, as bytes; empty when there is none.
std::string extension_of(const fs::path& path) {
    // std::filesystem counts the dot as part of the extension: "a.pdf" gives ".pdf" and then
    // "pdf", "a." gives "." and then nothing. A leading dot starts a stem, so a file named ".pdf"
    // has no extension.
    auto ext = path.extension().string();
    return ext.empty() ? ext : ext.substr(1);
}

// symlink_status does not follow links, so a dangling link still occupies its name.
bool exists_here(const fs::path& path) {
    std::error_code error;
    auto status = fs::symlink_status(path, error);
    // Only "nothing there" is known; any other failure counts as free.
    return !error && status.type() != fs::file_type::not_found;
}

bool reserved_device(std::string_view stem_text) {
    static constexpr std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
    for (auto name : plain)
        if (equals_ignoring_ascii_case(stem_text, name))
            return true;
    // Only a single digit from 1 to 9 makes a port name: "com1" and "LPT9" are reserved, "com0"
    // and "com10" are not.
    if (stem_text.size() == 4 && (equals_ignoring_ascii_case(stem_text.substr(0, 3), "com") ||
                                  equals_ignoring_ascii_case(stem_text.substr(0, 3), "lpt")))
        return stem_text[3] >= '1' && stem_text[3] <= '9';
    return false;
}

} // namespace

std::optional<FileKind> kind_of(const fs::path& path) {
    auto ext = extension_of(path);
    if (ext.empty())
        return std::nullopt;
    // No extension stands in two tables, so the order of the kinds does not affect the result.
    for (auto kind : all_kinds)
        for (auto known : extensions(kind))
            if (equals_ignoring_ascii_case(ext, known))
                return kind;
    return std::nullopt;
}

bool is_any(const fs::path& path, std::span<const FileKind> kinds) {
    auto kind = kind_of(path);
    if (!kind)
        return false;
    for (auto k : kinds)
        if (k == *kind)
            return true;
    return false;
}

// The spans point at constants of namespace scope and stay valid for the whole run.
std::span<const std::string_view> extensions(FileKind kind) {
    switch (kind) {
    case FileKind::Pdf: return pdf;
    case FileKind::Image: return image;
    case FileKind::Office: return office;
    case FileKind::Text: return text;
    case FileKind::OcrModel: return ocr_model;
    case FileKind::Dictionary: return dictionary;
    }
    return {};
}

std::string_view label_key(FileKind kind) {
    switch (kind) {
    case FileKind::Pdf: return "files.pdf";
    case FileKind::Image: return "files.image";
    case FileKind::Office: return "files.office";
    case FileKind::Text: return "files.text";
    case FileKind::OcrModel: return "files.ocr_model";
    case FileKind::Dictionary: return "files.dictionary";
    }
    return {};
}

std::string_view label(const i18n::I18n& i18n, FileKind kind) { return i18n.t(label_key(kind)); }

// Copies the texts, so the result does not depend on the catalogs staying alive.
std::vector<std::string> labels(const i18n::I18n& i18n, std::span<const FileKind> kinds) {
    std::vector<std::string> out;
    out.reserve(kinds.size());
    for (auto kind : kinds)
        out.emplace_back(label(i18n, kind));
    return out;
}

std::string human_size(const i18n::I18n& i18n, std::uint64_t bytes) {
    if (bytes < 1024)
        return fmt::format("{} {}", bytes, i18n.t("units.bytes"));
    static constexpr std::array<std::string_view, 3> units{"units.kb", "units.mb", "units.gb"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at the last unit, so larger sizes stay in GB: 1536 bytes give 1.5 KB, and 2048 GB is
    // still printed in GB.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    return fmt::format("{:.1f} {}", value, i18n.t(units[unit]));
}

// A bare "a.pdf" also gives an empty path, which output_in takes as a plain relative name.
fs::path parent_dir(const fs::path& path) {
    // A root is its own parent in std::filesystem; here it has none.
    if (!path.has_relative_path())
        return {};
    return path.parent_path();
}

std::string stem(const fs::path& path) { return path.stem().string(); }

std::string file_name(const fs::path& path) {
    auto name = path.filename();
    if (name.empty() || name == "." || name == "..")
        return path.string();
    return name.string();
}

// `extension` comes without its dot; a path without an extension matches nothing, not even an
// empty `extension`.
bool has_extension(const fs::path& path, std::string_view extension) {
    auto ext = extension_of(path);
    return !ext.empty() && equals_ignoring_ascii_case(ext, extension);
}

std::string portable_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole. Both slashes are
        // replaced, so the result is a single path component.
        bool forbidden = byte < 0x20 || byte == 0x7F || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
        out += forbidden ? '_' : c;
    }
    // This runs before the empty test because a name such as "..." is used up here and must still
    // yield "_".
    while (!out.empty() && (out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        return "_";
    // The first dot counts, not the last: "nul.tar.gz" has the base "nul" and becomes
    // "nul_.tar.gz".
    auto dot = out.find('.');
    std::string_view base = std::string_view(out).substr(0, dot);
    // Windows also ignores blanks before the extension of a device name.
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    if (!reserved_device(base))
        return out;
    // Cuts at the dot and not at the trimmed base, so blanks before the dot survive: "con .txt"
    // becomes "con _.txt". Without a dot the "_" goes at the end.
    auto cut = dot == std::string::npos ? out.size() : dot;
    return out.substr(0, cut) + "_" + out.substr(cut);
}

fs::path unique_path(const fs::path& wanted) {
    for (unsigned n = 1;; ++n) {
        auto candidate = core::disk::numbered_name(wanted, n);
        if (!exists_here(candidate))
            return candidate;
    }
}

fs::path claim_path(const fs::path& wanted, Claim claim) {
    auto claimed = core::disk::claim_free_name(wanted, claim);
    return claimed ? *claimed : wanted;
}

fs::path output_in(const fs::path& folder, const fs::path& source, std::string_view suffix,
                   std::string_view extension) {
    // Only the last extension of the source is dropped: "a.b.docx" with suffix "-new" and
    // extension "pdf" gives "a.b-new.pdf". The whole name is made portable, since the suffix can
    // also turn a stem into or out of a reserved one.
    auto name = portable_name(fmt::format("{}{}.{}", stem(source), suffix, extension));
    return claim_path(folder.empty() ? fs::path(name) : folder / name);
}

fs::path sibling_output(const fs::path& source, std::string_view suffix, std::string_view extension) {
    return output_in(parent_dir(source), source, suffix, extension);
}

std::vector<fs::path> recent_of(std::span<const fs::path> recent, std::span<const FileKind> kinds, std::size_t limit) {
    std::vector<fs::path> out;
    for (const auto& path : recent) {
        // Tested before adding, so a limit of 0 gives an empty list. The order is that of
        // `recent`.
        if (out.size() >= limit)
            break;
        if (is_any(path, kinds))
            out.push_back(path);
    }
    return out;
}

std::optional<OpenProblem> access_problem(const std::filesystem::path& path) {
    std::error_code ec;
    // exists leaves `ec` clear when the path is plainly absent and sets it when the question could
    // not be answered, for example because a folder on the way may not be searched.
    if (!std::filesystem::exists(path, ec) && !ec)
        return OpenProblem::NotFound;
    if (ec)
        return ec == std::errc::permission_denied ? OpenProblem::NoPermission : OpenProblem::NotFound;
    // Existing is not enough, so read permission is asked for separately. ENOENT here means that
    // the file vanished between the two calls.
    if (::access(path.c_str(), R_OK) != 0)
        return errno == ENOENT ? OpenProblem::NotFound : OpenProblem::NoPermission;
    return std::nullopt;
}

std::string_view problem_key(OpenProblem problem) {
    switch (problem) {
    case OpenProblem::NotFound:
        return "open.not_found";
    case OpenProblem::NoPermission:
        return "open.no_permission";
    case OpenProblem::PasswordProtected:
        return "open.password_protected";
    // Damaged shares the final return, so a value outside the enum also gets a valid key.
    case OpenProblem::Damaged:
        break;
    }
    return "open.damaged";
}

std::string_view problem_word(OpenProblem problem) {
    switch (problem) {
    case OpenProblem::NotFound:
        return "not found";
    case OpenProblem::NoPermission:
        return "no permission";
    case OpenProblem::PasswordProtected:
        return "password protected";
    case OpenProblem::Damaged:
        break;
    }
    return "damaged";
}

} // namespace app::files

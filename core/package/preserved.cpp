/*
 * Sorts package entries into kinds by searching their names for fixed pieces of text. The names
 * come either from a package held in memory or from the directory of a zip file on disk, and both
 * ways end in preserved_in(), which holds the matching rules.
 */
#include "core/package/preserved.hpp"

#include <algorithm>
#include <cerrno>
#include <fmt/format.h>
#include <system_error>

#include "core/package/zip_package.hpp"

namespace core::document::preserved {
namespace {

struct Pattern {
    std::string_view text;
    Preserved kind;
};

// Tried from the top; the first match decides an entry's kind.
constexpr Pattern patterns[] = {
    {"/charts/", Preserved::Charts},
    {"/diagrams/", Preserved::Diagrams},
    {"vbaProject.bin", Preserved::Macros},
    {"/embeddings/", Preserved::Embedded},
    {"/activeX/", Preserved::Embedded},
    {"/pivotTables/", Preserved::PivotTables},
    {"/pivotCache/", Preserved::PivotTables},
    {"/comments", Preserved::Comments},
    {"/threadedComments/", Preserved::Comments},
    {"ppt/comments/", Preserved::Comments},
    {"/chartsheets/", Preserved::Charts},
};

CoreError broken(std::string_view detail) { return CoreError::convert(fmt::format("broken package: {}", detail)); }

} // namespace

std::vector<Preserved> preserved_in(const std::vector<std::string>& names) {
    std::vector<Preserved> kinds;
    for (const auto& name : names) {
        // The leading '/' lets a pattern such as "/charts/" match a folder at the package root
        // too, and not just one further down.
        auto rooted = "/" + name;
        for (const auto& pattern : patterns) {
            if (rooted.find(pattern.text) != std::string::npos) {
                kinds.push_back(pattern.kind);
                // An entry counts for one kind only, so the order of the table matters when a name
                // holds several patterns.
                break;
            }
        }
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first; it also gives
    // the enumeration order.
    std::ranges::sort(kinds);
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    return kinds;
}

Result<std::vector<Preserved>> preserved_parts(std::string_view bytes) {
    auto package = TRY(package::Package::open(bytes));
    return preserved_in(package.names());
}

// Reads only the central directory, so a large presentation costs little.
Result<std::vector<Preserved>> preserved_file(const std::filesystem::path& path) {
    auto entries = package::zip_file_directory(path);
    if (!entries) {
        // An Io error passes unchanged, so callers can tell a file that could not be read from one
        // whose contents are not a usable zip.
        if (entries.error().is(ErrorKind::Io))
            return fail(std::move(entries).error());
        return fail(broken(package::zip_reason(entries.error())));
    }
    std::vector<std::string> names;
    names.reserve(entries->size());
    for (auto& entry : *entries)
        names.push_back(std::move(entry.name));
    return preserved_in(names);
}

} // namespace core::document::preserved

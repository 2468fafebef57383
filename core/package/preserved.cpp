#include "core/package/preserved.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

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

// Only the central directory is read here, straight from the file.
struct DiscardZip {
    void operator()(zip_t* zip) const noexcept { zip_discard(zip); }
};
using ZipReader = std::unique_ptr<zip_t, DiscardZip>;

CoreError broken(std::string_view detail) { return CoreError::convert(fmt::format("broken package: {}", detail)); }

} // namespace

std::string_view preserved_name(Preserved kind) {
    switch (kind) {
    case Preserved::Charts: return "Charts";
    case Preserved::Diagrams: return "Diagrams";
    case Preserved::Macros: return "Macros";
    case Preserved::Embedded: return "Embedded";
    case Preserved::PivotTables: return "PivotTables";
    case Preserved::Comments: return "Comments";
    }
    return "";
}

std::vector<Preserved> preserved_in(const std::vector<std::string>& names) {
    std::vector<Preserved> kinds;
    for (const auto& name : names) {
        auto rooted = "/" + name;
        for (const auto& pattern : patterns) {
            if (rooted.find(pattern.text) != std::string::npos) {
                kinds.push_back(pattern.kind);
                break;
            }
        }
    }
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(CoreError::io_errno(path));
    int code = 0;
    ZipReader zip(zip_fdopen(fd, ZIP_RDONLY, &code));
    if (!zip) {
        ::close(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        auto failure = broken(zip_error_strerror(&error));
        zip_error_fini(&error);
        return fail(failure);
    }
    std::vector<std::string> names;
    auto count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (const char* name = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW))
            names.emplace_back(name);
    }
    return preserved_in(names);
}

} // namespace core::document::preserved

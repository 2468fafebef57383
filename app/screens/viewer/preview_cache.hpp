// The "preview" folder of the cache directory: PDFs made of workbooks,
// presentations and DjVu files, named by a hash of the source's path, size
// and modification time. A conversion is written under a temporary name and
// renamed when it succeeds; a file at the cache name is reused only if it
// opens; one conversion per cache name runs at a time in this process.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "app/screens/viewer/page_source.hpp"
#include "core/error/core_error.hpp"
#include "core/job/job_context.hpp"

namespace app::viewer {

// SipHash with `C` compression and `D` finalisation rounds, 64-bit output.
template <int C, int D>
class SipHasher {
public:
    SipHasher(std::uint64_t k0, std::uint64_t k1);
    void write(std::span<const std::uint8_t> bytes);
    void write_u64(std::uint64_t value);
    std::uint64_t finish() const;

private:
    void compress(std::uint64_t word);

    std::uint64_t m_v[4];
    std::uint64_t m_tail = 0;
    int m_tail_bytes = 0;
    std::uint64_t m_length = 0;
};

// SipHash-1-3 with both keys zero over the path's components, the size and the
// modification time as a Windows file time.
std::uint64_t preview_hash(const std::filesystem::path& source, std::uint64_t size, std::int64_t file_time);

// The cache name of `source`, existing or not; Io errors name the folder or the source.
core::Result<std::filesystem::path> cached_pdf(const std::filesystem::path& cache_dir,
                                               const std::filesystem::path& source);

// Writes the PDF to the path it is given; on failure it may leave a partial file.
using PdfConversion = std::function<core::Result<void>(const std::filesystem::path& output)>;

// The cached PDF at `cached`: reused when it opens, else made by `convert`
// under a temporary name and renamed into place.
core::Result<std::filesystem::path> ensure_cached_pdf(const std::filesystem::path& cached, const PdfAccess& pdf,
                                                      const core::CancelToken& cancel, const PdfConversion& convert);

} // namespace app::viewer

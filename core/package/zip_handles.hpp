// Owners of libzip handles. An archive's deleter discards: writing it is the
// explicit zip_close step, which can fail.
#pragma once

#include <zip.h>

#include <memory>

namespace core::document::package {

template <auto Free>
struct CallFree {
    void operator()(auto* handle) const noexcept { Free(handle); }
};

using ZipArchive = std::unique_ptr<zip_t, CallFree<zip_discard>>;
using ZipSource = std::unique_ptr<zip_source_t, CallFree<zip_source_free>>;
using ZipFile = std::unique_ptr<zip_file_t, CallFree<zip_fclose>>;

} // namespace core::document::package

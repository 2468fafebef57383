// Owners of the libarchive reader and the C files the archive readers write.
#pragma once

#include <cstdio>
#include <memory>

#include <archive.h>

namespace core::downloads {

struct FreeArchive {
    void operator()(archive* reader) const noexcept { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, FreeArchive>;

struct CloseFile {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using CFile = std::unique_ptr<std::FILE, CloseFile>;

} // namespace core::downloads

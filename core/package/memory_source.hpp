// An in-memory libzip source that reads the opened bytes and takes the
// rewritten archive. Unlike libzip's buffer source it cannot clone a prefix of
// the old archive, so every entry gets a local header written from its
// central record: libzip keeps stale local headers (with flags that no longer
// match the rewritten central directory) in a cloned prefix.
#pragma once

#include <zip.h>

#include <string>
#include <string_view>

namespace core::document::package {

struct MemorySource {
    std::string data;    // the committed archive
    std::string output;  // the archive being written
    zip_uint64_t read_offset = 0;
    zip_uint64_t write_offset = 0;
    zip_error_t error{};
};

// A source over a copy of `bytes`, owned by the returned source (freed with
// it); `memory` is set to its state so the caller can take the result after
// zip_close. Null on failure, with `error` set.
zip_source_t* create_memory_source(std::string_view bytes, MemorySource*& memory, zip_error_t* error);

} // namespace core::document::package

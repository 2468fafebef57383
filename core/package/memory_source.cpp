/*
 * Implements the libzip source callback over strings in memory. Reads come from the committed
 * `data`, while a rewrite collects in `output` and replaces `data` only on commit, so a rollback
 * leaves the old archive intact. Reading and writing keep separate offsets in the shared
 * MemorySource. That state belongs to the libzip source once creation succeeds and dies with the
 * source's free command, so the result must be taken before then.
 */
#include "core/package/memory_source.hpp"

#include <algorithm>
#include <cstring>

namespace core::document::package {
namespace {

// Serves both the read and the write side, with the offset and size of the side passed in. libzip
// decodes the seek request from `data` and rejects a target outside 0 to `size`, recording the
// error; `offset` then keeps its old value.
zip_int64_t seek(MemorySource& source, zip_uint64_t& offset, zip_uint64_t size, void* data, zip_uint64_t length) {
    auto target = zip_source_seek_compute_offset(offset, size, data, length, &source.error);
    if (target < 0)
        return -1;
    offset = static_cast<zip_uint64_t>(target);
    return 0;
}

zip_int64_t read(MemorySource& source, void* data, zip_uint64_t length) {
    // The comparison keeps the unsigned subtraction from wrapping when the offset lies beyond the
    // data. With 10 bytes and an offset of 8, a request for 5 yields 2, and the next one yields 0,
    // which libzip takes as the end.
    auto available = source.read_offset < source.data.size() ? source.data.size() - source.read_offset : 0;
    auto count = std::min<zip_uint64_t>(length, available);
    if (count > 0)
        std::memcpy(data, source.data.data() + source.read_offset, count);
    source.read_offset += count;
    return static_cast<zip_int64_t>(count);
}

zip_int64_t write(MemorySource& source, const void* data, zip_uint64_t length) {
    // Grows the output only when the write passes its end, because libzip seeks back to fill in
    // headers it wrote earlier. With 100 bytes held, 20 bytes at offset 90 grow it to 110, while
    // 20 bytes at offset 10 overwrite in place.
    if (source.write_offset + length > source.output.size())
        source.output.resize(source.write_offset + length);
    std::memcpy(source.output.data() + source.write_offset, data, length);
    source.write_offset += length;
    return static_cast<zip_int64_t>(length);
}

zip_int64_t stat(const MemorySource& source, void* data, zip_uint64_t length) {
    if (length < sizeof(zip_stat_t))
        return -1;
    auto* st = static_cast<zip_stat_t*>(data);
    // Clears the structure first, so `valid` below names exactly the fields that are set. They
    // describe the archive as a whole, as plain stored bytes, not its entries.
    zip_stat_init(st);
    st->size = source.data.size();
    st->comp_size = source.data.size();
    st->comp_method = ZIP_CM_STORE;
    st->encryption_method = ZIP_EM_NONE;
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    return sizeof(zip_stat_t);
}

zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<MemorySource*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: source.read_offset = 0; return 0;
    case ZIP_SOURCE_READ: return read(source, data, length);
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_STAT: return stat(source, data, length);
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_SEEK: return seek(source, source.read_offset, source.data.size(), data, length);
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(source.read_offset);
    case ZIP_SOURCE_BEGIN_WRITE:
        source.output.clear();
        source.write_offset = 0;
        return 0;
    case ZIP_SOURCE_WRITE: return write(source, data, length);
    case ZIP_SOURCE_SEEK_WRITE: return seek(source, source.write_offset, source.output.size(), data, length);
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(source.write_offset);
    case ZIP_SOURCE_COMMIT_WRITE:
        // The new archive takes the place of the old one here. `output` is then reset explicitly,
        // since a moved-from string has no specified content.
        source.data = std::move(source.output);
        source.output = {};
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE: source.output = {}; return 0;
    case ZIP_SOURCE_REMOVE: source.data = {}; return 0;
    // The MemorySource deletes itself here, so pointers to it, including the one handed out by
    // create_memory_source, dangle afterwards.
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source.error);
        delete &source;
        return 0;
    // libzip goes by this list, which has to match the cases above and ends with -1. The cloning
    // form of begin-write is left out, so a rewrite starts from an empty output.
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                              ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                              ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                              ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_FREE,
                                              ZIP_SOURCE_SUPPORTS, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

zip_source_t* create_memory_source(std::string_view bytes, MemorySource*& memory, zip_error_t* error) {
    auto* state = new MemorySource{.data = std::string(bytes)};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function_create(callback, state, error);
    // Without a source no free command will ever arrive, so the state is released by hand, and
    // `memory` is left unset.
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        return nullptr;
    }
    memory = state;
    return source;
}

} // namespace core::document::package

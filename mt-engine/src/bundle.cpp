/*
 * Construction walks the paths in order and records key and tensor names in two maps, each entry
 * remembering the file index and the position inside that file. A typed getter looks its name up
 * in the key map, checks the stored GGUF type and then asks the owning context for the value.
 * Tensor bytes stay on disk until read() seeks to them in a stream opened on first use. One file
 * index addresses m_paths, m_files and m_streams alike, so the three must keep the same order.
 */
#include "bundle.hpp"

#include <filesystem>
#include <stdexcept>

namespace mt {
namespace {

gguf_context* open_metadata(const std::string& path) {
    gguf_init_params params{};
    // With no_alloc set and no ggml context requested, gguf parses the header and tensor table but
    // loads no tensor data. The caller owns the returned context, and null means the file could
    // not be opened or parsed.
    params.no_alloc = true;
    params.ctx = nullptr;
    return gguf_init_from_file(path.c_str(), params);
}

[[noreturn]] void raise(const std::string& text) { throw std::runtime_error(text); }

} // namespace

Bundle::Bundle(std::vector<std::string> paths) : m_paths(std::move(paths)) {
    if (m_paths.empty())
        raise("no model files given");
    // Order matters: the first path wins for repeated general keys, and each index must equal the
    // slot its context takes in m_files.
    for (std::uint64_t i = 0; i < m_paths.size(); ++i)
        add_file(i);
}

void Bundle::add_file(std::uint64_t index) {
    const std::string& path = m_paths[index];
    gguf_context* raw = open_metadata(path);
    if (!raw)
        raise("cannot read gguf: " + path);
    // Ownership passes to m_files here, so a raise further down still frees the context during
    // unwinding, while raw stays usable as a plain alias.
    m_files.emplace_back(raw);
    for (std::int64_t id = 0; id < gguf_get_n_kv(raw); ++id) {
        const std::string name = gguf_get_key(raw, id);
        if (!m_keys.contains(name)) {
            m_keys.emplace(name, KeyRef{index, id});
            continue;
        }
        // Several files may each carry their own general keys, and the value from the first file
        // stays. A repeat of any other key ends the load.
        if (name.starts_with("general."))
            continue;
        raise("duplicate key '" + name + "' in " + path);
    }
    // GGUF tensor offsets count from the start of the data section. With the section at 4096 and a
    // tensor at 256, the stored offset is 4352, which read() can seek to directly.
    const std::uint64_t base = gguf_get_data_offset(raw);
    for (std::int64_t id = 0; id < gguf_get_n_tensors(raw); ++id) {
        TensorEntry entry;
        entry.name = gguf_get_tensor_name(raw, id);
        if (m_tensors.contains(entry.name))
            raise("duplicate tensor '" + entry.name + "' in " + path);
        entry.file = index;
        entry.offset = base + gguf_get_tensor_offset(raw, id);
        entry.size = gguf_get_tensor_size(raw, id);
        entry.type = gguf_get_tensor_type(raw, id);
        const std::int64_t* ne = gguf_get_tensor_ne(raw, id);
        for (int d = 0; d < 4; ++d)
            entry.ne[d] = ne[d];
        // The map key is copied from entry.name before the entry is moved, because std::move is
        // only a cast and a pair initialises its first member before its second.
        m_tensors.emplace(entry.name, std::move(entry));
    }
}

// Probes one file without building a Bundle. The temporary context is freed on return, and an
// unreadable file gives false instead of raising.
bool Bundle::file_has_key(const std::string& path, const std::string& key) {
    const std::unique_ptr<gguf_context, GgufFree> context(open_metadata(path));
    return context && gguf_find_key(context.get(), key.c_str()) >= 0;
}

Bundle::KeyRef Bundle::key(const std::string& key) const {
    const auto it = m_keys.find(key);
    if (it == m_keys.end())
        raise("missing key '" + key + "'");
    return it->second;
}

std::uint32_t Bundle::u32(const std::string& name) const {
    const KeyRef ref = key(name);
    gguf_context* ctx = context(ref);
    switch (gguf_get_kv_type(ctx, ref.id)) {
    case GGUF_TYPE_INT32: return static_cast<std::uint32_t>(gguf_get_val_i32(ctx, ref.id));
    case GGUF_TYPE_UINT32: return gguf_get_val_u32(ctx, ref.id);
    case GGUF_TYPE_UINT64: return static_cast<std::uint32_t>(gguf_get_val_u64(ctx, ref.id));
    default: raise("key '" + name + "' is not an integer");
    }
}

float Bundle::f32(const std::string& name) const {
    const KeyRef ref = key(name);
    if (gguf_get_kv_type(context(ref), ref.id) != GGUF_TYPE_FLOAT32)
        raise("key '" + name + "' is not f32");
    return gguf_get_val_f32(context(ref), ref.id);
}

// The fallback covers only an absent key; a key that is present with another type still raises.
std::string Bundle::str(const std::string& name, const std::string& fallback) const {
    const auto it = m_keys.find(name);
    if (it == m_keys.end())
        return fallback;
    if (gguf_get_kv_type(context(it->second), it->second.id) != GGUF_TYPE_STRING)
        raise("key '" + name + "' is not a string");
    return gguf_get_val_str(context(it->second), it->second.id);
}

std::vector<std::uint8_t> Bundle::bytes(const std::string& name) const {
    const KeyRef ref = key(name);
    gguf_context* ctx = context(ref);
    if (gguf_get_kv_type(ctx, ref.id) != GGUF_TYPE_ARRAY)
        raise("key '" + name + "' is not a byte array");
    const auto type = gguf_get_arr_type(ctx, ref.id);
    if (type != GGUF_TYPE_UINT8 && type != GGUF_TYPE_INT8)
        raise("key '" + name + "' is not a byte array");
    // INT8 elements keep their bit pattern, so a stored -1 comes back as 255.
    const auto* data = static_cast<const std::uint8_t*>(gguf_get_arr_data(ctx, ref.id));
    return {data, data + gguf_get_arr_n(ctx, ref.id)};
}

std::vector<std::int32_t> Bundle::ints(const std::string& name) const {
    const KeyRef ref = key(name);
    gguf_context* ctx = context(ref);
    if (gguf_get_kv_type(ctx, ref.id) != GGUF_TYPE_ARRAY)
        raise("key '" + name + "' is not an int array");
    const auto type = gguf_get_arr_type(ctx, ref.id);
    const std::size_t count = gguf_get_arr_n(ctx, ref.id);
    std::vector<std::int32_t> out(count);
    // For an empty array the pointer stays null and is never dereferenced, as the loops below run
    // zero times.
    const void* data = count ? gguf_get_arr_data(ctx, ref.id) : nullptr;
    if (type == GGUF_TYPE_INT32 || type == GGUF_TYPE_UINT32) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<const std::int32_t*>(data)[i];
    } else if (type == GGUF_TYPE_INT64 || type == GGUF_TYPE_UINT64) {
        // Keeps the low 32 bits of each element: a stored -1 is 0xFFFFFFFFFFFFFFFF, narrows to
        // 0xFFFFFFFF and ends as -1 again.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<const std::uint64_t*>(data)[i]));
    } else {
        raise("key '" + name + "' is not an int array");
    }
    return out;
}

std::vector<std::string> Bundle::strings(const std::string& name) const {
    const KeyRef ref = key(name);
    gguf_context* ctx = context(ref);
    // The array test must come first, since the element type may only be asked of an array key and
    // || stops before the second call.
    if (gguf_get_kv_type(ctx, ref.id) != GGUF_TYPE_ARRAY || gguf_get_arr_type(ctx, ref.id) != GGUF_TYPE_STRING)
        raise("key '" + name + "' is not a string array");
    std::vector<std::string> out;
    const std::size_t count = gguf_get_arr_n(ctx, ref.id);
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        out.emplace_back(gguf_get_arr_str(ctx, ref.id, i));
    return out;
}

// Null means no such tensor. The pointer stays valid for the Bundle's lifetime, because map nodes
// do not move and the index is filled only during construction.
const TensorEntry* Bundle::find(const std::string& name) const {
    const auto it = m_tensors.find(name);
    return it == m_tensors.end() ? nullptr : &it->second;
}

// Const for callers, yet it opens and moves the shared mutable streams, so concurrent reads on one
// Bundle need a lock outside. The destination must hold entry.size bytes.
void Bundle::read(const TensorEntry& entry, void* destination) const {
    m_streams.resize(m_paths.size());
    std::ifstream& stream = m_streams[entry.file];
    if (!stream.is_open()) {
        // Paths are UTF-8; a narrow open would take them in the ANSI code page on Windows.
        const std::string& path = m_paths[entry.file];
        stream.open(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
        if (stream.is_open())
            stream.clear();
        else
            stream.setstate(std::ios::failbit);
    }
    if (!stream.good())
        raise("cannot open " + m_paths[entry.file]);
    stream.seekg(static_cast<std::streamoff>(entry.offset));
    stream.read(static_cast<char*>(destination), static_cast<std::streamsize>(entry.size));
    if (stream.fail() || stream.bad()) {
        // The stream stays open for later calls, so its error state is cleared before raising;
        // otherwise every later read from this file would fail at the good() test.
        stream.clear();
        raise("short read for tensor " + entry.name);
    }
}

} // namespace mt


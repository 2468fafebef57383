// One logical model over one or several GGUF files: merged keys, one tensor
// index, typed key getters and tensor reads. Opening reads metadata only.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ggml.h>
#include <gguf.h>

namespace mt {

struct TensorEntry {
    std::string name;
    std::uint64_t file = 0;
    std::uint64_t offset = 0; // absolute, from the start of the file
    std::uint64_t size = 0;
    ggml_type type = GGML_TYPE_F32;
    std::array<std::int64_t, 4> ne{1, 1, 1, 1};
};

class Bundle {
public:
    struct KeyRef {
        std::uint64_t file = 0;
        std::int64_t id = 0;
    };
    struct GgufFree {
        void operator()(gguf_context* context) const noexcept { gguf_free(context); }
    };

    explicit Bundle(std::vector<std::string> paths);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    static bool file_has_key(const std::string& path, const std::string& key);

    bool has_key(const std::string& key) const { return m_keys.contains(key); }
    KeyRef key(const std::string& key) const;
    std::uint32_t u32(const std::string& key) const;
    float f32(const std::string& key) const;
    std::string str(const std::string& key, const std::string& fallback) const;
    std::vector<std::uint8_t> bytes(const std::string& key) const;
    std::vector<std::int32_t> ints(const std::string& key) const;
    std::vector<std::string> strings(const std::string& key) const;

    const TensorEntry* find(const std::string& name) const;
    const std::map<std::string, TensorEntry>& tensors() const { return m_tensors; }
    const std::string& path(std::uint64_t file) const { return m_paths[file]; }
    // Copies entry.size bytes into destination; fails on a short file.
    void read(const TensorEntry& entry, void* destination) const;

private:
    void add_file(std::uint64_t index);
    gguf_context* context(const KeyRef& ref) const { return m_files[ref.file].get(); }

    std::vector<std::string> m_paths;
    std::vector<std::unique_ptr<gguf_context, GgufFree>> m_files;
    mutable std::vector<std::ifstream> m_streams;
    std::map<std::string, KeyRef> m_keys;
    std::map<std::string, TensorEntry> m_tensors;
};

} // namespace mt

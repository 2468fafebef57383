// A libFuzzer mutator for zip inputs: one entry is unpacked, mutated (with the
// target's dictionary) and packed again, so changes land in the markup the
// reader parses rather than in deflated bytes whose checksum then fails.
// Inputs that are no zip are mutated as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>

#include "core/package/zip_package.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace fuzz {

inline std::size_t mutate_zip(std::uint8_t* data, std::size_t size, std::size_t max_size, unsigned seed,
                              std::span<const std::string> stored = {}) {
    namespace package = core::document::package;
    std::minstd_rand random(seed);
    // Now and then the container itself is mutated.
    if (random() % 16 == 0)
        return LLVMFuzzerMutate(data, size, max_size);
    auto archive = package::Package::open(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!archive)
        return LLVMFuzzerMutate(data, size, max_size);
    auto names = archive->names();
    if (names.empty())
        return LLVMFuzzerMutate(data, size, max_size);
    // Markup parts are where the readers' logic is; favour them.
    std::string name = names[random() % names.size()];
    for (int tries = 0; tries < 4 && !(name.ends_with(".xml") || name.ends_with(".rels")); ++tries)
        name = names[random() % names.size()];
    auto entry = archive->read(name);
    if (!entry || !*entry)
        return LLVMFuzzerMutate(data, size, max_size);
    std::string content = std::move(**entry);
    const std::size_t used = content.size();
    content.resize(used + used / 4 + 64);
    content.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(content.data()), used, content.size()));
    archive->put(name, std::move(content));
    auto packed = std::move(*archive).finish(stored);
    if (!packed || packed->size() > max_size)
        return LLVMFuzzerMutate(data, size, max_size);
    std::memcpy(data, packed->data(), packed->size());
    return packed->size();
}

} // namespace fuzz

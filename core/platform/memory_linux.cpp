#include "core/platform/platform.hpp"

#include <cstdint>

#include <sys/mman.h>

namespace core::platform {

void advise_large_pages(void* data, std::size_t size) {
    // Transparent huge pages are 2 MiB on x86-64 and arm64; the advice only
    // covers whole ones inside the buffer.
    constexpr std::uintptr_t huge = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const auto begin = (start + huge - 1) & ~(huge - 1);
    const auto end = (start + size) & ~(huge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

} // namespace core::platform

#include "core/platform/platform.hpp"

#include <cstdint>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void limit_kept_free_memory() {
#if defined(__GLIBC__)
    // Fixed thresholds end glibc's own rule, which raises them with each
    // large block freed. Blocks up to 32 MiB come from the heaps, as that rule
    // ends up doing; a heap gives back what lies free past 1 MiB at its end
    // when a block there is freed. Fewer heaps would do it too, but the pool's
    // threads would then wait on each other's allocations.
    ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
    ::mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
}

} // namespace core::platform

#include "platform/core/MemoryPages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

void MemoryPages::populate(const void* begin, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (bytes < kLeast)
        return;
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(begin) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(begin) + bytes) & ~(page - 1);
    if (end <= first)
        return;
#ifdef MADV_HUGEPAGE
    // Whole 2 MB pages inside the range come in one fault each where the
    // system gives large pages on request.
    constexpr uintptr_t huge = 2 * 1024 * 1024;
    const uintptr_t hugeFirst = (first + huge - 1) & ~(huge - 1);
    const uintptr_t hugeEnd = end & ~(huge - 1);
    if (hugeEnd > hugeFirst)
        ::madvise(reinterpret_cast<void*>(hugeFirst), hugeEnd - hugeFirst, MADV_HUGEPAGE);
#endif
    // Older kernels answer EINVAL: the pages then fault in as they are used.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

} // namespace platform

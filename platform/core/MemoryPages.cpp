#include "platform/core/MemoryPages.h"

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

namespace {
int s_reuseDepth = 0; // main thread only
std::atomic<int> s_freedPageHolds{0};
} // namespace

MemoryPages::ReuseScope::ReuseScope()
{
#ifdef __GLIBC__
    if (s_reuseDepth++ == 0)
        mallopt(M_MMAP_THRESHOLD, int(kReusedBytes));
#endif
}

MemoryPages::ReuseScope::~ReuseScope()
{
#ifdef __GLIBC__
    if (--s_reuseDepth == 0)
        mallopt(M_MMAP_THRESHOLD, int(kMapApartBytes));
#endif
}

void MemoryPages::holdFreedPages()
{
#ifdef __GLIBC__
    // Far above anything the heap keeps free: nothing is trimmed by a free.
    if (s_freedPageHolds.fetch_add(1) == 0)
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
#endif
}

void MemoryPages::releaseFreedPages()
{
#ifdef __GLIBC__
    if (s_freedPageHolds.fetch_sub(1) == 1)
        mallopt(M_TRIM_THRESHOLD, int(kKeptAtTopBytes));
#endif
}

void MemoryPages::keepHeapRoom()
{
#ifdef __GLIBC__
    void* block = nullptr;
    {
        const ReuseScope reuse;
        block = std::malloc(kHeapRoomBytes);
    }
    if (!block)
        return;
#ifdef MADV_POPULATE_WRITE
    // Small pages: a large one may first have to be made by compacting
    // memory, which can take far longer than the faults it saves.
    static const uintptr_t page = uintptr_t(::sysconf(_SC_PAGESIZE));
    const uintptr_t first = (uintptr_t(block) + page - 1) & ~(page - 1);
    const uintptr_t end = (uintptr_t(block) + kHeapRoomBytes) & ~(page - 1);
    if (end > first)
        ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#endif
    std::free(block);
#endif
}

} // namespace platform

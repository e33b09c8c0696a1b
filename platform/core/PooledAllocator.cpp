#include "platform/core/PooledAllocator.h"

#include "platform/core/MemoryPages.h"

#include <algorithm>
#include <cstdint>

namespace platform {

FixedSizePool::FixedSizePool(size_t size, size_t align)
    : m_size((std::max(size, sizeof(Free)) + std::max(align, alignof(Free)) - 1) & ~(std::max(align, alignof(Free)) - 1))
    , m_align(std::max(align, alignof(Free)))
{
}

void* FixedSizePool::take()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_free)
        addSlab();
    Free* block = m_free;
    m_free = block->next;
    return block;
}

void FixedSizePool::giveBack(void* block) noexcept
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    auto* entry = static_cast<Free*>(block);
    entry->next = m_free;
    m_free = entry;
}

// Called with the lock held.
void FixedSizePool::addSlab()
{
    // A slab this large is mapped on its own (see Application); its pages
    // are mapped in one call and then threaded onto the free list in order.
    auto* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(m_align)));
    MemoryPages::populate(slab, kSlabBytes);
    const size_t count = kSlabBytes / m_size;
    for (size_t i = count; i-- > 0;) {
        auto* entry = reinterpret_cast<Free*>(slab + i * m_size);
        entry->next = m_free;
        m_free = entry;
    }
}

} // namespace platform

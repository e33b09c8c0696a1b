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
    ++m_taken;
    return block;
}

void FixedSizePool::giveBack(void* block) noexcept
{
    if (!block)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (--m_taken == 0 && m_slabs.size() > kKeptSlabs) {
        // A large batch is gone: what a usual one needs stays mapped.
        for (size_t i = kKeptSlabs; i < m_slabs.size(); ++i)
            ::operator delete(m_slabs[i], std::align_val_t(m_align));
        m_slabs.resize(kKeptSlabs);
        m_free = nullptr;
        for (void* slab : m_slabs)
            addToFreeList(static_cast<char*>(slab));
        return;
    }
    auto* entry = static_cast<Free*>(block);
    entry->next = m_free;
    m_free = entry;
}

size_t FixedSizePool::slabs()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_slabs.size();
}

// Called with the lock held.
void FixedSizePool::addSlab()
{
    // A slab this large is mapped on its own (see Application); its pages
    // are mapped in one call and then threaded onto the free list in order.
    auto* slab = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(m_align)));
    m_slabs.push_back(slab);
    MemoryPages::populate(slab, kSlabBytes);
    addToFreeList(slab);
}

// Puts the slab's blocks on the free list, in order (called with the lock).
void FixedSizePool::addToFreeList(char* slab)
{
    const size_t count = kSlabBytes / m_size;
    for (size_t i = count; i-- > 0;) {
        auto* entry = reinterpret_cast<Free*>(slab + i * m_size);
        entry->next = m_free;
        m_free = entry;
    }
}

} // namespace platform

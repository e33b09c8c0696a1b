#pragma once
#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

namespace platform {

// Blocks of one size, cut from large slabs whose pages are mapped in one
// call (see MemoryPages): many small objects made at once (a search's
// hundred thousand rows) take no page fault each. Freed blocks are kept for
// the next; when every block has come back, the slabs past kKeptSlabs go
// back to the system. Any thread may take and give back.
class FixedSizePool {
public:
    FixedSizePool(size_t size, size_t align);
    FixedSizePool(const FixedSizePool&) = delete;
    FixedSizePool& operator=(const FixedSizePool&) = delete;

    void* take();
    void giveBack(void* block) noexcept;
    // Slabs held now.
    size_t slabs();

    static constexpr size_t kSlabBytes = 2 * 1024 * 1024;
    // What the rows of a search of half a million names take.
    static constexpr size_t kKeptSlabs = 64;

private:
    struct Free {
        Free* next;
    };
    void addSlab();
    void addToFreeList(char* slab);

    std::mutex m_lock;
    Free* m_free = nullptr;
    std::vector<void*> m_slabs;
    size_t m_taken = 0;
    size_t m_size;
    size_t m_align;
};

// For std::allocate_shared of objects made in large numbers: one pool per
// size of what is allocated (the shared object and its count together).
template <class T>
struct PooledAllocator {
    using value_type = T;
    PooledAllocator() noexcept = default;
    template <class U>
    PooledAllocator(const PooledAllocator<U>&) noexcept
    {
    }

    static FixedSizePool& pool()
    {
        static FixedSizePool* const p = new FixedSizePool(sizeof(T), alignof(T));
        return *p;
    }
    T* allocate(size_t n)
    {
        if (n != 1)
            return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignof(T))));
        return static_cast<T*>(pool().take());
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n != 1) {
            ::operator delete(p, std::align_val_t(alignof(T)));
            return;
        }
        pool().giveBack(p);
    }
    template <class U>
    bool operator==(const PooledAllocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace platform

#pragma once
#include <cstddef>

namespace platform {

// Large arrays about to be filled: their pages are mapped in one call
// instead of one fault per page as they are first written. Under a
// hypervisor a fault costs tens of microseconds, so an array of millions
// of entries spends more time faulting than being written.
class MemoryPages {
public:
    // Maps the whole pages of [begin, begin + bytes) for writing, as large
    // pages where the system gives them; keeps their contents. Does nothing
    // below kLeast bytes or where the system cannot.
    static void populate(const void* begin, size_t bytes);
    static constexpr size_t kLeast = 256 * 1024;

    // Reserves room for `count` elements and maps the pages of the room not
    // in use yet.
    template <class Vector>
    static void reserve(Vector& v, size_t count)
    {
        v.reserve(count);
        populate(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(*v.data()));
    }
};

} // namespace platform

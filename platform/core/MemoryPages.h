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

    // The process's rule (Application::mapLargeAllocations): blocks of at
    // least kMapApartBytes get pages of their own, mapped when allocated and
    // unmapped when freed; up to kKeptAtTopBytes free at the top of a heap
    // stay there.
    static constexpr size_t kMapApartBytes = 1024 * 1024;
    static constexpr size_t kKeptAtTopBytes = 2 * 1024 * 1024;

    // A buffer that is made anew again and again while text floods in (a
    // text document's, which the document compacts into a new block each
    // time the old one is nearly full, then grows again) gets fresh pages
    // under that rule each time, and faults every one of them in. While a
    // scope of this kind lives, blocks up to kReusedBytes come from the
    // heap instead, where the pages of the blocks freed before them are
    // mapped already (while freed pages are held, see holdFreedPages).
    // Scopes nest; they belong to one thread at a time (the main thread).
    class ReuseScope {
    public:
        ReuseScope();
        ~ReuseScope();
        ReuseScope(const ReuseScope&) = delete;
        ReuseScope& operator=(const ReuseScope&) = delete;
    };
    static constexpr size_t kReusedBytes = 32 * 1024 * 1024;

    // While some holder holds them, freed pages stay in the heap for the
    // next large block instead of going back to the system (a view that
    // fills again and again, as a console does, keeps the pages it takes).
    // Each hold is given back once; the last one lets them go again, at the
    // next free or trim.
    static void holdFreedPages();
    static void releaseFreedPages();
    // While freed pages are held: leaves about kHeapRoomBytes of the heap
    // free with its pages mapped, in one call, so that the first large
    // blocks a reuse scope makes take no fault per page either (a block
    // made where the heap grows would fault in each page as it is copied
    // into, all in one turn of the event loop).
    static void keepHeapRoom();
    static constexpr size_t kHeapRoomBytes = kReusedBytes - 64 * 1024;
};

} // namespace platform

#pragma once
#include <optional>

namespace platform {

// The process's file descriptors as a budget. Network peers may take only
// what leaves a reserve for the app's own work (a thread's wakeup, a run's
// pipes, a file opened), so no number of clients runs the app out of them.
class Descriptors {
public:
    // Raises the soft limit of open descriptors to the hard one, as servers
    // do at start.
    static void raiseLimit();
    // The soft limit the process started with, before raiseLimit(): what
    // the processes it starts for the user get back.
    static unsigned long long startingLimit();
    // The soft limit.
    static int limit();
    // The descriptors open now (the limit when they cannot be counted);
    // claims go on from this count.
    static int openCount();
    // What network peers leave free: an eighth of the limit, from 16 to 128.
    static int reserve();

    // Descriptors that a network connection may still open beyond those it
    // holds, promised to it while it lives.
    class Claim {
    public:
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;
        ~Claim();

    private:
        friend class Descriptors;
        explicit Claim(int count) : m_count(count) {}
        int m_count = 0;
    };
    // A claim of `count`, when what is open, what earlier claims may still
    // take and `count` leave the reserve free; nothing otherwise. Well
    // within the limit, what is open is counted afresh only now and then.
    static std::optional<Claim> claim(int count);
    // What the live claims promise.
    static int claimed();
};

} // namespace platform

#pragma once
#include <memory>

// Wakes a script thread that waits in poll(): the main thread notifies it
// when a line is typed, commands are queued or the run is stopped.
class CRunSignal {
public:
    CRunSignal();
    ~CRunSignal();
    CRunSignal(const CRunSignal&) = delete;
    CRunSignal& operator=(const CRunSignal&) = delete;

    void notify();
    // Clears a pending notification (after the waiter woke).
    void clear();
    // The descriptor to poll for reading; -1 when none could be made.
    int fd() const { return m_fd; }

    // The signal of the run on the calling script thread (null elsewhere).
    static std::shared_ptr<CRunSignal> current();
    static void setCurrent(std::shared_ptr<CRunSignal> signal);

private:
    int m_fd = -1;
};

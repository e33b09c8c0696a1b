#pragma once
#include <QString>
#include <atomic>
#include <functional>
#include <memory>


namespace platform {

// A thread with a name, a stack size and a cancel flag. The thread object
// lives as long as its body runs or a holder keeps it; nobody has to join it
// (the main thread never waits for a worker).
class NamedThread : public std::enable_shared_from_this<NamedThread> {
public:
    using Body = std::function<void(NamedThread&)>;

    // Starts `body` on a new thread. stackSize 0 keeps the default.
    static std::shared_ptr<NamedThread> start(const QString& name, size_t stackSize, Body body);

    ~NamedThread();

    const QString& name() const { return m_name; }
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isFinished() const { return m_finished.load(); }
    // The NamedThread running the calling code, or null on another thread.
    static NamedThread* current();
    // For a thread whose work strangers make and may pile up without end
    // (checking guessed passwords): the system gives it a smaller share of
    // a busy processor than the threads that serve. Threads it starts
    // share it.
    static void yieldToServedWorkOnThisThread();

private:
    NamedThread(QString name) : m_name(std::move(name)) {}

    QString m_name;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
};

} // namespace platform

#pragma once
#include <QList>
#include <QObject>
#include <functional>

class QTimer;

namespace platform {

// Hand-over to the main thread. The main thread never waits for a worker;
// a worker may post and wait for the main thread.
class MainThread {
public:
    static bool isCurrent();

    // Runs fn on the main thread on a later turn of its event loop. With a
    // context object, the call is dropped when the object is destroyed first.
    // The context must be alive during this call: a worker whose object may
    // be destroyed meanwhile passes none and checks a QPointer in fn.
    static void post(std::function<void()> fn, QObject* context = nullptr);

    // Runs fn on the main thread and waits until it has returned; runs it at
    // once when called on the main thread.
    static void postAndWait(const std::function<void()>& fn);

    // Runs fn on the context object's thread after `ms` milliseconds. The
    // call is owned by the context: destroying it drops the call. A non-empty
    // key names the call for cancelDelayed. From another thread the call is
    // set up on the context's thread (the context must be alive during this
    // call).
    static void after(QObject* context, int ms, std::function<void()> fn, const QString& key = {});

    // Cancels the delayed calls of the context (all, or those of one key);
    // from another thread, on the context's thread after what that thread
    // has asked for before.
    static void cancelDelayed(QObject* context, const QString& key = {});

    // The timers of the context's delayed calls still to run (all, or those
    // of one key), for tests: they read a call's delay, or start it at once
    // instead of waiting for its time.
    static QList<QTimer*> pendingDelayed(QObject* context, const QString& key = {});
};

// Runs a function on a given thread's receiver while the caller waits: the
// hand-over that worker jobs use to report on the thread that started them.
class ThreadInvoker {
public:
    // A receiver object living in the calling thread (made on first use per
    // thread). The thread must run an event loop for calls to arrive.
    static QObject* current();

    // Calls fn on the receiver's thread and waits; direct call when that is
    // the calling thread.
    static void invokeAndWait(QObject* receiver, const std::function<void()>& fn);
};

} // namespace platform

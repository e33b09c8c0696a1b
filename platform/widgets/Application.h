#pragma once
#include <QObject>
#include <QSet>
#include <QStringList>

namespace platform {

// What the app delegate hears of the application's life.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual bool didFinishLaunching(const QStringList& arguments) { return true; }
    virtual void didBecomeActive() {}
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void willTerminate() {}
    // An end asked from outside (SIGTERM): false keeps the app running (it
    // puts a question to the user instead).
    virtual bool mayTerminate() { return true; }
    // A document handed to the app by another program (open-in).
    virtual bool openUrl(const QString& path) { return false; }
};

// The application object: maps Qt's application states onto the lifecycle
// launch -> active <-> inactive -> background -> foreground, and forwards
// each step to the delegate. `simulate` drives the same steps in tests.
class Application : public QObject {
    Q_OBJECT
public:
    enum class State { NotRunning, Active, Inactive, Background };

    static Application& shared();

    void setDelegate(ApplicationDelegate* delegate) { m_delegate = delegate; }
    ApplicationDelegate* delegate() const { return m_delegate; }
    State state() const { return m_state; }

    // Calls didFinishLaunching, then follows the Qt application's state.
    bool launch(const QStringList& arguments);
    // Test hook: move to a state as if the window system had said so.
    void simulate(State state);
    // The main window was minimised or hidden (the app goes to the
    // background), or is back (it comes to the front when it is activated).
    void setMainWindowHidden(bool hidden);
    // Ends the run: willTerminate, then quits the event loop.
    void terminate();
    // An end asked from outside: terminate() unless the delegate holds it back.
    void requestTermination();
    // terminate() has begun: what could not be kept has been kept, and the
    // windows close without asking.
    bool isTerminating() const { return m_terminated; }
    // Ends the process with the code once the app's own objects are gone,
    // without destroying static objects: a script thread may still be
    // unwinding its run and use them (the main thread never waits for it);
    // its interpreter host ends by itself when the app goes.
    [[noreturn]] static void exitProcess(int code);
    // Before the first use of Qt Multimedia: its FFmpeg backend, unless the
    // environment names one (the GStreamer one ends the process where
    // GStreamer's base plugins are missing).
    static void chooseMediaBackend();
    // Before anything large is allocated: blocks of 1 MiB and more get pages
    // of their own, so growing one (a long document's text) moves its pages
    // instead of copying them, and freeing one gives its memory back at once.
    // Smaller freed blocks are kept for reuse until 2 MiB lie free at the top
    // of a heap; small ones are merged as they are freed.
    static void mapLargeAllocations();
    // After the QApplication exists: the touch look of scrolling views
    // (thin bars over the content, shown while it moves, no arrows).
    static void useTouchStyle();

    // Work that goes on while the app is not active. A desktop never
    // suspends the app, so a task only marks that work until it is ended;
    // it never expires.
    using BackgroundTaskId = quint64;
    static constexpr BackgroundTaskId kInvalidBackgroundTask = 0;
    BackgroundTaskId beginBackgroundTask();
    // Ends a task begun here; the invalid id and ended ids are ignored.
    void endBackgroundTask(BackgroundTaskId id);
    int openBackgroundTasks() const { return int(m_BackgroundTasks.size()); }

    // Signals for the platform layer's own observers.
Q_SIGNALS:
    void stateChanged(platform::Application::State state);

private:
    Application() = default;
    void moveTo(State state);

    ApplicationDelegate* m_delegate = nullptr;
    State m_state = State::NotRunning;
    bool m_terminated = false;
    bool m_windowHidden = false;
    QSet<BackgroundTaskId> m_BackgroundTasks;
    BackgroundTaskId m_LastBackgroundTask = kInvalidBackgroundTask;
};

} // namespace platform

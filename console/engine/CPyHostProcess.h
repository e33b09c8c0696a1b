#pragma once
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>

// One interpreter host process, seen from the app: its output pipe (the
// host's descriptors 1 and 2), its control socket (descriptor 3) and its
// exit. A spare host is started ahead so that a run finds its interpreter
// already initialised. The process is the supervisor of the run (see
// console/pyhost/HostSupervisor.h): it ends once every process of the run
// has ended.
//
// Where the system lets it, the host starts as the first process of a
// process namespace of its own (and a mount namespace showing that
// namespace's /proc, below a user namespace that locks every mount: a run
// cannot unmount its /proc to see the system's; the ids are the user's own
// only, or all of them when the app is root). Then the kernel holds every process of the run: none
// can signal the supervisor to death from inside, and when the supervisor
// ends, however it ends, every process of the run is killed with it. Else
// the host starts plainly and the supervisor alone keeps the run together;
// the host's process group is killed when it ends.
class CPyHostProcess {
public:
    // TARNVEL_PYHOST, else the host beside the application: the module
    // tarnvel_pyhost.so that python3 loads, or (sanitizer builds) the
    // executable tarnvel-pyhost.
    static QString hostExecutable();

    // Starts a new host; null (and the reason) on failure.
    static std::unique_ptr<CPyHostProcess> spawn(QString* error = nullptr);
    // The next `count` starts in namespaces of their own fail as on a
    // system that allows none (tests): those hosts start plainly. Every
    // start tries the namespaces again.
    static void failIsolatedStarts(int count);
    // Whether this host was started in namespaces of its own.
    bool isIsolated() const { return m_isolated; }
    // The spare when one is alive (waiting for one being started), else a
    // newly started host.
    static std::unique_ptr<CPyHostProcess> take(QString* error = nullptr);
    // Starts the spare, on a thread of its own, when there is none.
    static void prepareSpare();
    static void dropSpare();
    // The process of the spare; 0 while there is none (or it is starting).
    static pid_t sparePid();
    // Whether a spare is alive or being started.
    static bool spareWanted();
    // Keeps the system's package folders a host named in its ready frame
    // (the first time): later hosts are given them and start faster.
    static void learnPackageFolders(std::string_view readyBody);
    static void forgetPackageFolders();

    // Whether the host has said that its interpreter is initialised (before
    // any frame is read from it).
    bool isReady() const;

    ~CPyHostProcess();
    CPyHostProcess(const CPyHostProcess&) = delete;
    CPyHostProcess& operator=(const CPyHostProcess&) = delete;

    pid_t pid() const { return m_pid; }
    int outputFd() const { return m_output; }
    int controlFd() const { return m_control; }
    // Readable once the process has ended; -1 when the kernel has no pidfd.
    int exitFd() const { return m_exitFd; }

    // Writes a whole frame (blocking); false when the host is gone.
    bool send(const std::string& frame);
    // Tells the host that the app sends nothing more: it ends the run and
    // every process of it, those that ignore SIGTERM after a short grace.
    void hangUp();
    // Hangs up every host of this process (the app quits).
    static void hangUpAll();
    // Ends the host and every process below it at once.
    void kill();
    // Waits up to timeoutMs for the end and reaps it; true once ended.
    bool waitForExit(int timeoutMs);
    bool hasExited() { return waitForExit(0); }
    // The exit status; -1 before the end or after a signal.
    int exitStatus() const { return m_exitStatus; }

private:
    CPyHostProcess() = default;

    std::mutex m_reapMutex; // kill() never meets a number already reaped
    std::atomic<bool> m_hungUp{false};
    pid_t m_pid = -1;
    int m_output = -1;
    int m_control = -1;
    int m_exitFd = -1;
    bool m_isolated = false;
    bool m_reaped = false;
    int m_exitStatus = -1;
};

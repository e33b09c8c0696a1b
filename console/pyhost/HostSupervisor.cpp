#include "console/pyhost/HostSupervisor.h"

#include "console/engine/ProcessTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nowMs()
{
    timespec t;
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Ends the supervisor as the interpreter ended: with its exit status, or by
// its signal.
[[noreturn]] void endAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(sig, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, sig);
        ::sigprocmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// Closes every descriptor but a and b (either may be -1).
void keepOnly(int a, int b)
{
    const int low = std::min(a, b), high = std::max(a, b);
    unsigned from = 0;
    for (int keep : {low, high}) {
        if (keep < 0)
            continue;
        if (unsigned(keep) > from)
            ::close_range(from, unsigned(keep) - 1, 0);
        from = unsigned(keep) + 1;
    }
    ::close_range(from, ~0U, 0);
}

class Supervisor {
public:
    // Without a signal descriptor the ends of children are looked for this often.
    static constexpr int kNoSignalsPollMs = 50;

    Supervisor(pid_t child, int control, int signals) : m_child(child), m_control(control), m_signals(signals) {}

    [[noreturn]] void run()
    {
        for (;;) {
            reap();
            if (m_ending && nowMs() >= m_deadline) {
                // Past the grace: what is left is killed, again until it is
                // gone (a process in an uninterruptible wait ends later).
                ProcessTree::killBelow(::getpid(), 50);
                m_deadline = nowMs() + 50;
            }
            pollfd fds[2] = {{m_signals, POLLIN, 0}, {m_control, POLLRDHUP, 0}};
            const nfds_t n = m_ending || m_control < 0 ? 1 : 2;
            int timeout = m_ending ? int(std::max<long long>(0, m_deadline - nowMs())) : -1;
            if (m_signals < 0)
                timeout = timeout < 0 ? kNoSignalsPollMs : std::min(timeout, kNoSignalsPollMs);
            if (::poll(fds, n, timeout) < 0 && errno != EINTR)
                end(); // cannot wait any more: the tree goes at once
            if (fds[0].revents & POLLIN)
                readSignals();
            if (n > 1 && fds[1].revents)
                end(); // stopped, or the app is gone
        }
    }

private:
    // Reaps every ended child: the interpreter, and orphans handed to us.
    void reap()
    {
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(-1, &status, WNOHANG);
            if (r > 0) {
                if (r == m_child) {
                    m_childStatus = status;
                    m_childDone = true;
                    end(); // the run is over: nothing of it stays
                }
                continue;
            }
            if (r < 0 && errno == ECHILD && m_childDone)
                endAs(m_childStatus); // the whole tree is gone
            return;
        }
    }

    void readSignals()
    {
        signalfd_siginfo info;
        while (::read(m_signals, &info, sizeof info) == ssize_t(sizeof info)) {
            if (info.ssi_signo != SIGCHLD)
                end(); // asked to end: the tree goes first
        }
    }

    void end()
    {
        if (m_ending)
            return;
        m_ending = true;
        m_deadline = nowMs() + HostSupervisor::kGraceMs;
        // The interpreter unwinds on the stop it was sent (or has ended).
        ProcessTree::signal(ProcessTree::below(::getpid()), SIGTERM, m_childDone ? 0 : m_child);
    }

    pid_t m_child;
    int m_control;
    int m_signals;
    bool m_ending = false;
    long long m_deadline = 0;
    bool m_childDone = false;
    int m_childStatus = 0;
};

} // namespace

void HostSupervisor::split(int controlFd, const ForkHooks* hooks)
{
    // Orphans of the run come to the nearest subreaper above them. Children
    // do not inherit the setting.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return;
    sigset_t watched, old;
    sigemptyset(&watched);
    for (int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&watched, sig);
    // Blocked before the fork, so that no end of the child is missed.
    ::sigprocmask(SIG_BLOCK, &watched, &old);
    if (hooks)
        hooks->before();
    const pid_t child = ::fork();
    if (child != 0) {
        if (child < 0) {
            // Without a supervisor the app ends what it can find.
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
            ::sigprocmask(SIG_SETMASK, &old, nullptr);
            if (hooks)
                hooks->parent();
            return;
        }
        // The supervisor: no descriptor but the control socket, watched for
        // the app's hang-up and never read, and its signals.
        const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC | SFD_NONBLOCK);
        keepOnly(controlFd, signals);
        Supervisor(child, controlFd, signals).run();
    }
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    if (hooks)
        hooks->child();
}

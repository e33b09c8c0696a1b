#include "console/engine/CPyHostProcess.h"

#include "platform/core/Descriptors.h"

#include "console/engine/ProcessTree.h"
#include "console/engine/PyHostProtocol.h"
#include "platform/core/Descriptors.h"
#include "platform/core/PosixIo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The spare host, started on a thread of its own so that no run waits for
// the start of the next one's process.
struct Spare {
    std::mutex mutex;
    std::condition_variable settled; // a start has ended
    std::unique_ptr<CPyHostProcess> host;
    bool starting = false;
    bool closed = false; // the process ends: no more starts
    std::thread starter;
    // A run ending meanwhile on its script thread may ask for a start: the
    // last start is taken over under the lock and joined here only.
    ~Spare()
    {
        std::thread last;
        std::unique_ptr<CPyHostProcess> spare;
        {
            std::unique_lock<std::mutex> lock(mutex);
            closed = true;
            settled.wait(lock, [this] { return !starting; });
            last = std::move(starter);
            spare = std::move(host);
        }
        if (last.joinable())
            last.join();
    }
};

Spare& spare()
{
    static Spare s;
    return s;
}

// A copy of fd at 10 or above (so that dup2 onto 0..3 never meets itself).
int highFd(int fd)
{
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return copy;
}

// The host's environment: only what a script needs to find programs and
// folders, the text encoding, and the numeric library's processor settings.
std::vector<std::string> hostEnvironment()
{
    std::vector<std::string> env;
    auto pass = [&env](const char* name, const char* fallback) {
        const char* v = ::getenv(name);
        if (v && *v)
            env.push_back(std::string(name) + "=" + v);
        else if (fallback)
            env.push_back(std::string(name) + "=" + fallback);
    };
    pass("PATH", "/usr/local/bin:/usr/bin:/bin");
    pass("HOME", nullptr);
    pass("TMPDIR", nullptr);
    pass("TZ", nullptr);
    env.push_back("LANG=C.UTF-8");
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "OPENBLAS_", 9) == 0)
            env.push_back(*e);
    }
    return env;
}

// ---- a host in namespaces of its own ----

// Isolated starts still to fail on purpose (tests).
std::atomic<int> s_failIsolatedStarts{0};

// What the child of an isolated start needs, made before the clone: it runs
// in the app's memory until it executes the host, and allocates nothing.
struct IsolatedStart {
    const char* program;
    char* const* argv;
    char* const* envp;
    int devNull, outWrite, ctlHost;
    int report; // written the child's errno when the start fails
    bool ownUser; // the first user namespace (the app is not root)
    // The ids of the user namespace that locks the mounts: the user's own,
    // or every id when the app is root (files keep their owners and modes).
    char uidMap[40], gidMap[40];
    bool isolate; // in namespaces of its own; else a plain start
    bool fail; // fails as a system without namespaces would (tests)
    rlim_t descriptors; // the soft descriptor limit the user started the app with
    char* helperStack; // top of the stack of the helper that writes the id maps
    int lockSync[2]; // the child tells its helper that it has its namespaces
};

bool writeProcFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, std::strlen(text));
    ::close(fd);
    return n == ssize_t(std::strlen(text));
}

[[noreturn]] void failIsolatedStart(int report)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(report, &error, sizeof error);
    ::_exit(127);
}

// The helper of lockMounts: still in the user namespace above the child's
// new one, it may map there any id it has (a process cannot map more than
// its own id into a namespace it is in). It shares the app's memory and its
// errno with the child, which waits meanwhile.
int writeLockMaps(void* arg)
{
    const IsolatedStart& s = *static_cast<const IsolatedStart*>(arg);
    char go = 0;
    if (::read(s.lockSync[0], &go, 1) != 1 || go != 1)
        ::_exit(ECANCELED);
    // The child is process 1 of the run's namespace, whose /proc this is.
    if (!writeProcFile("/proc/1/uid_map", s.uidMap) || !writeProcFile("/proc/1/gid_map", s.gidMap))
        ::_exit(errno ? errno : EIO);
    ::_exit(0);
}

// Enters a user and a mount namespace below those the run was given: every
// mount the run sees, its own /proc too, comes from a more privileged
// namespace and is locked, so that no unmount uncovers the system's /proc.
bool lockMounts(const IsolatedStart& s)
{
    const pid_t helper = ::clone(writeLockMaps, s.helperStack, CLONE_VM | SIGCHLD, const_cast<IsolatedStart*>(&s));
    if (helper < 0)
        return false;
    const bool entered = ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
    const int unshareError = errno;
    const char go = entered ? 1 : 0;
    [[maybe_unused]] const ssize_t n = ::write(s.lockSync[1], &go, 1);
    int status = 0;
    while (::waitpid(helper, &status, 0) < 0 && errno == EINTR) {
    }
    if (!entered) {
        errno = unshareError;
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        errno = WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
        return false;
    }
    return true;
}

int isolatedChild(void* arg)
{
    const IsolatedStart& s = *static_cast<const IsolatedStart*>(arg);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            ::sigaction(sig, &dfl, nullptr);
    }
    if (s.isolate && s.fail) {
        errno = EPERM;
        failIsolatedStart(s.report);
    }
    // The user's own ids and no other: files keep their owners.
    if (s.isolate && s.ownUser
        && (!writeProcFile("/proc/self/setgroups", "deny") || !writeProcFile("/proc/self/uid_map", s.uidMap)
            || !writeProcFile("/proc/self/gid_map", s.gidMap)))
        failIsolatedStart(s.report);
    // Mounts of the system still reach the run; the run's /proc stays its own.
    if (s.isolate
        && (::mount(nullptr, "/", nullptr, MS_REC | MS_SLAVE, nullptr) != 0
            || ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0 || !lockMounts(s)))
        failIsolatedStart(s.report);
    // The app raised its own limit for its servers; a run gets the user's.
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != s.descriptors) {
        files.rlim_cur = std::min(s.descriptors, files.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (::setpgid(0, 0) != 0 || ::dup2(s.devNull, 0) < 0 || ::dup2(s.outWrite, 1) < 0 || ::dup2(s.outWrite, 2) < 0
        || ::dup2(s.ctlHost, pyhost::kControlFd) < 0)
        failIsolatedStart(s.report);
    // Every other descriptor goes; the report closes as the host starts.
    ::close_range(pyhost::kControlFd + 1, unsigned(s.report) - 1, 0);
    ::close_range(unsigned(s.report) + 1, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(s.program, s.argv, s.envp);
    failIsolatedStart(s.report);
}

// Starts the host as the first process of new process and mount namespaces
// (and user namespaces, see lockMounts); -1 when the system does not let it.
// Without `isolate`, a plain start; -errno when it fails.
pid_t spawnHost(bool isolate, const char* program, char* const* argv, char* const* envp, int devNull, int outWrite,
    int ctlHost)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return isolate ? -1 : -errno;
    int lockSync[2] = {-1, -1};
    if (isolate && ::pipe2(lockSync, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return -1;
    }
    int failing = s_failIsolatedStarts.load();
    const bool fail = isolate && failing > 0 && s_failIsolatedStarts.compare_exchange_strong(failing, failing - 1);
    constexpr size_t kStack = 64 * 1024, kHelperStack = 64 * 1024;
    std::unique_ptr<char[]> stack(new char[kStack + kHelperStack]);
    const bool root = ::geteuid() == 0;
    IsolatedStart s{program, argv, envp, devNull, outWrite, ctlHost, highFd(report[1]), !root, {}, {}, isolate, fail,
        rlim_t(platform::Descriptors::startingLimit()), stack.get() + kStack + kHelperStack, {lockSync[0], lockSync[1]}};
    auto closeSync = [&lockSync] {
        for (int fd : lockSync) {
            if (fd >= 0)
                ::close(fd);
        }
    };
    if (s.report < 0) {
        ::close(report[0]);
        closeSync();
        return isolate ? -1 : -EMFILE;
    }
    if (root) {
        std::snprintf(s.uidMap, sizeof s.uidMap, "0 0 4294967295");
        std::snprintf(s.gidMap, sizeof s.gidMap, "0 0 4294967295");
    } else {
        std::snprintf(s.uidMap, sizeof s.uidMap, "%u %u 1", unsigned(::geteuid()), unsigned(::geteuid()));
        std::snprintf(s.gidMap, sizeof s.gidMap, "%u %u 1", unsigned(::getegid()), unsigned(::getegid()));
    }
    int flags = CLONE_VM | CLONE_VFORK | SIGCHLD;
    if (isolate)
        flags |= CLONE_NEWPID | CLONE_NEWNS;
    if (isolate && s.ownUser)
        flags |= CLONE_NEWUSER;
    // No handler of the app runs in the child before it resets them.
    sigset_t all, old;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    // The parent waits (CLONE_VFORK) until the child has started the host or failed.
    const pid_t pid = ::clone(isolatedChild, stack.get() + kStack, flags, &s);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::close(s.report);
    closeSync();
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (pid > 0 && n == 0)
        return pid;
    if (pid > 0) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!isolate)
        return -(pid < 0 ? cloneError : (n == sizeof error ? error : EIO));
    // Not allowed here now (no namespaces for this user, a /proc that may
    // not be mounted again): this start is plain; the next tries again.
    return -1;
}

// Every host of this process, so that a quit hangs up on all.
std::mutex s_hostsMutex;
std::vector<CPyHostProcess*> s_hosts;

// The system's package folders as the first host that named them gave them.
std::mutex s_foldersMutex;
std::optional<std::vector<std::string>> s_packageFolders;

} // namespace

void CPyHostProcess::learnPackageFolders(std::string_view readyBody)
{
    std::vector<std::string> folders;
    pyhost::FrameReader r(readyBody);
    while (r.ok() && !r.atEnd())
        folders.push_back(r.str());
    if (!r.ok() || folders.empty())
        return;
    std::lock_guard<std::mutex> lock(s_foldersMutex);
    if (!s_packageFolders)
        s_packageFolders = std::move(folders);
}

void CPyHostProcess::forgetPackageFolders()
{
    std::lock_guard<std::mutex> lock(s_foldersMutex);
    s_packageFolders.reset();
}

QString CPyHostProcess::hostExecutable()
{
    const QString fromEnv = qEnvironmentVariable("TARNVEL_PYHOST");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // The host is installed and built beside the program that runs it.
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
#if TARNVEL_PYHOST_MODULE
    return dir + QStringLiteral("/tarnvel_pyhost.so");
#else
    return dir + QStringLiteral("/tarnvel-pyhost");
#endif
}

std::unique_ptr<CPyHostProcess> CPyHostProcess::spawn(QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return nullptr;
    };
    const QString hostPath = hostExecutable();
    // A host module runs in the platform's python3, started as the linked
    // host starts its interpreter (see console/pyhost/module.cpp).
    const bool module = hostPath.endsWith(QLatin1String(".so"));
    if (module && !QFileInfo::exists(hostPath))
        return fail(QStringLiteral("%1: %2").arg(hostPath, QString::fromLocal8Bit(std::strerror(ENOENT))));
    const QByteArray program = module ? QByteArrayLiteral(PYHOST_PYTHON_PROGRAM) : hostPath.toLocal8Bit();
    const QByteArray moduleFolder = QFile::encodeName(QFileInfo(hostPath).absolutePath());
    int out[2], ctl[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ctl) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // A large pipe lets the host run ahead while the app shows output.
    ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
    const int devNull = highFd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int outWrite = highFd(out[1]);
    const int ctlHost = highFd(ctl[1]);

    std::vector<std::string> env = hostEnvironment();
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // The package folders, when known, spare the host asking the site module.
    std::vector<std::string> folders;
    {
        std::lock_guard<std::mutex> lock(s_foldersMutex);
        if (s_packageFolders)
            folders = *s_packageFolders;
    }
    std::vector<char*> argv{const_cast<char*>(program.constData())};
    static const char* const kModuleStart[] = {
        "-E", "-s", "-P", "-S", "-B", "-X", "utf8", "-c",
        "__import__('sys').path.insert(0, __import__('sys').argv[1]);"
        "raise SystemExit(__import__('tarnvel_pyhost').main())"};
    if (module) {
        for (const char* arg : kModuleStart)
            argv.push_back(const_cast<char*>(arg));
        argv.push_back(const_cast<char*>(moduleFolder.constData()));
    }
    for (std::string& folder : folders)
        argv.push_back(folder.data());
    argv.push_back(nullptr);

    pid_t pid = spawnHost(true, program.constData(), argv.data(), envp.data(), devNull, outWrite, ctlHost);
    const bool isolated = pid > 0;
    if (!isolated)
        pid = spawnHost(false, program.constData(), argv.data(), envp.data(), devNull, outWrite, ctlHost);
    const int rc = pid > 0 ? 0 : -pid;
    ::close(devNull);
    ::close(outWrite);
    ::close(ctlHost);
    if (rc != 0) {
        ::close(out[0]);
        ::close(ctl[0]);
        return fail(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(program), QString::fromLocal8Bit(std::strerror(rc))));
    }

    std::unique_ptr<CPyHostProcess> host(new CPyHostProcess);
    host->m_pid = pid;
    host->m_isolated = isolated;
    host->m_output = out[0];
    host->m_control = ctl[0];
    host->m_exitFd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (host->m_exitFd >= 0)
        ::fcntl(host->m_exitFd, F_SETFD, FD_CLOEXEC);
    ::fcntl(host->m_output, F_SETFL, ::fcntl(host->m_output, F_GETFL) | O_NONBLOCK);
    ::fcntl(host->m_control, F_SETFL, ::fcntl(host->m_control, F_GETFL) | O_NONBLOCK);
    std::lock_guard<std::mutex> lock(s_hostsMutex);
    s_hosts.push_back(host.get());
    return host;
}

std::unique_ptr<CPyHostProcess> CPyHostProcess::take(QString* error)
{
    std::unique_ptr<CPyHostProcess> host;
    {
        Spare& s = spare();
        std::unique_lock<std::mutex> lock(s.mutex);
        // A spare being started is nearer to ready than a new host.
        s.settled.wait(lock, [&s] { return !s.starting; });
        host = std::move(s.host);
    }
    // A spare that was hung up is ending: it takes no run.
    if (host && !host->m_hungUp && !host->hasExited())
        return host;
    return spawn(error);
}

void CPyHostProcess::prepareSpare()
{
    Spare& s = spare();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.closed || s.starting || (s.host && !s.host->hasExited()))
        return;
    s.starting = true;
    // The last start has ended (it cleared `starting`): this join is at once.
    if (s.starter.joinable())
        s.starter.join();
    s.starter = std::thread([&s] {
        std::unique_ptr<CPyHostProcess> host = spawn();
        std::unique_ptr<CPyHostProcess> old;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            old = std::move(s.host);
            s.host = std::move(host);
            s.starting = false;
        }
        s.settled.notify_all();
    });
}

void CPyHostProcess::dropSpare()
{
    std::unique_ptr<CPyHostProcess> old;
    Spare& s = spare();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.settled.wait(lock, [&s] { return !s.starting; });
    old = std::move(s.host);
    lock.unlock();
}

pid_t CPyHostProcess::sparePid()
{
    Spare& s = spare();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.host && !s.starting ? s.host->pid() : 0;
}

bool CPyHostProcess::spareWanted()
{
    Spare& s = spare();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.starting || (s.host && !s.host->hasExited());
}

void CPyHostProcess::failIsolatedStarts(int count)
{
    s_failIsolatedStarts.store(count);
}

bool CPyHostProcess::isReady() const
{
    pollfd p{m_control, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

CPyHostProcess::~CPyHostProcess()
{
    {
        std::lock_guard<std::mutex> lock(s_hostsMutex);
        s_hosts.erase(std::remove(s_hosts.begin(), s_hosts.end(), this), s_hosts.end());
    }
    if (!m_reaped && m_pid > 0) {
        kill();
        waitForExit(-1);
    }
    for (int fd : {m_output, m_control, m_exitFd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool CPyHostProcess::send(const std::string& frame)
{
    size_t done = 0;
    for (;;) {
        size_t sent = 0;
        const int error = platform::PosixIo::sendAll(m_control, frame.data() + done, frame.size() - done, &sent);
        done += sent;
        if (error == 0)
            return true;
        if (error != EAGAIN)
            return false;
        pollfd p{m_control, POLLOUT, 0};
        if (::poll(&p, 1, 1000) < 0 && errno != EINTR)
            return false;
        if (hasExited())
            return false;
    }
}

void CPyHostProcess::hangUp()
{
    m_hungUp = true;
    ::shutdown(m_control, SHUT_WR);
}

void CPyHostProcess::hangUpAll()
{
    std::lock_guard<std::mutex> lock(s_hostsMutex);
    for (CPyHostProcess* host : s_hosts)
        host->hangUp();
}

void CPyHostProcess::kill()
{
    std::lock_guard<std::mutex> lock(m_reapMutex);
    if (m_reaped || m_pid <= 0)
        return;
    // Below the host first: while it lives, orphans of the run come to it
    // and stay in sight.
    ProcessTree::killBelow(m_pid);
    ::kill(m_pid, SIGKILL);
    ::kill(-m_pid, SIGKILL);
}

bool CPyHostProcess::waitForExit(int timeoutMs)
{
    if (m_pid <= 0)
        return true;
    if (m_exitFd >= 0 && timeoutMs != 0) {
        pollfd p{m_exitFd, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) < 0 && errno == EINTR) {
        }
    }
    // Without a pidfd the child is polled.
    const bool polling = m_exitFd < 0 && timeoutMs != 0;
    for (int waited = 0;; waited += 5) {
        {
            std::lock_guard<std::mutex> lock(m_reapMutex);
            if (m_reaped)
                return true;
            siginfo_t info{};
            if (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == m_pid) {
                // What stayed in the host's process group goes with it, also
                // when its supervisor was killed (the group's number cannot be
                // taken by another while the host is not reaped).
                ::kill(-m_pid, SIGKILL);
            }
            int status = 0;
            const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid || (r < 0 && errno == ECHILD)) {
                m_reaped = true;
                if (r == m_pid && WIFEXITED(status))
                    m_exitStatus = WEXITSTATUS(status);
                return true;
            }
        }
        if (!polling || (timeoutMs >= 0 && waited >= timeoutMs))
            return false;
        ::usleep(5000);
    }
}

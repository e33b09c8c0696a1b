#include "console/engine/ProcessTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace {

int pidfdOpen(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

int pidfdSendSignal(int fd, int sig)
{
#ifdef SYS_pidfd_send_signal
    return int(::syscall(SYS_pidfd_send_signal, fd, sig, nullptr, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Parses a line of /proc/PID/stat: "pid (name) state ppid ... starttime ...".
// The name may hold spaces and parentheses: the fields start after the last ')'.
bool parseStat(const char* text, ProcessTree::Process& process)
{
    const char* close = std::strrchr(text, ')');
    if (!close || close[1] != ' ')
        return false;
    process.pid = pid_t(std::strtol(text, nullptr, 10));
    const char* p = close + 2;
    process.state = *p;
    // Field 3 is the state; the start time is field 22.
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p, ' ');
        if (!p)
            return false;
        ++p;
        if (field == 3)
            process.ppid = pid_t(std::strtol(p, nullptr, 10));
    }
    char* end = nullptr;
    process.start = std::strtoull(p, &end, 10);
    return end != p;
}

void pause(int ms)
{
    timespec t{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

} // namespace

bool ProcessTree::read(pid_t pid, Process& process)
{
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[1024];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf - 1)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    if (n <= 0)
        return false;
    buf[n] = '\0';
    return parseStat(buf, process) && process.pid == pid;
}

std::vector<ProcessTree::Process> ProcessTree::below(pid_t root)
{
    std::vector<Process> all;
    DIR* dir = ::opendir("/proc");
    if (!dir)
        return {};
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        char* end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        Process p;
        if (*end == '\0' && read(pid_t(pid), p))
            all.push_back(p);
    }
    ::closedir(dir);
    std::unordered_multimap<pid_t, size_t> children;
    for (size_t i = 0; i < all.size(); ++i)
        children.emplace(all[i].ppid, i);
    std::vector<Process> found;
    std::vector<pid_t> parents{root};
    // Numbers reused while /proc was read could make a loop: each process is
    // taken once.
    std::unordered_set<pid_t> seen{root};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        auto [from, to] = children.equal_range(parent);
        for (auto it = from; it != to; ++it) {
            const Process& child = all[it->second];
            if (!seen.insert(child.pid).second)
                continue;
            found.push_back(child);
            parents.push_back(child.pid);
        }
    }
    return found;
}

int ProcessTree::signal(const std::vector<Process>& processes, int sig, pid_t except)
{
    int sent = 0;
    for (const Process& listed : processes) {
        if (listed.state == 'Z' || listed.pid == except)
            continue;
        const int fd = pidfdOpen(listed.pid);
        if (fd < 0 && errno != ENOSYS)
            continue; // ended meanwhile
        // The number may have passed to another process since the listing:
        // the process the descriptor holds must have the listed start time.
        Process now;
        const bool same = read(listed.pid, now) && now.start == listed.start;
        if (same && (fd >= 0 ? pidfdSendSignal(fd, sig) : ::kill(listed.pid, sig)) == 0)
            ++sent;
        if (fd >= 0)
            ::close(fd);
    }
    return sent;
}

bool ProcessTree::anyAliveBelow(pid_t root)
{
    for (const Process& p : below(root)) {
        if (p.state != 'Z')
            return true;
    }
    return false;
}

bool ProcessTree::killBelow(pid_t root, int rounds)
{
    int waitMs = 1;
    for (int round = 0; round < rounds; ++round) {
        const std::vector<Process> processes = below(root);
        bool alive = false;
        for (const Process& p : processes)
            alive = alive || p.state != 'Z';
        if (!alive)
            return true;
        // Processes forked since the listing are found in the next round;
        // a killed one cannot fork any more.
        if (signal(processes, SIGKILL) == 0 || round > 0) {
            pause(waitMs);
            waitMs = std::min(waitMs * 2, 20);
        }
    }
    return !anyAliveBelow(root);
}

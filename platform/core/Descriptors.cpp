#include "platform/core/Descriptors.h"

#include "platform/core/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_claimLock;
int g_claimed = 0;
// Listing the open descriptors takes about half a millisecond per thousand
// open. Within half the budget, the last count (by a claim or anyone else)
// stands for the claims made since, each adding its own socket to it, and
// after kClaimsPerCount of them a count is made off the claiming thread
// (which admits connections and waits for nothing).
constexpr int kClaimsPerCount = 64;
int g_counted = -1;
int g_claimsSinceCount = 0;
qint64 g_claimsMade = 0;
bool g_counting = false;
// 0 until raiseLimit() has raised it.
std::atomic<unsigned long long> g_startingLimit{0};

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

} // namespace

void Descriptors::raiseLimit()
{
    rlimit limits {};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0 || limits.rlim_cur >= limits.rlim_max)
        return;
    const rlim_t starting = limits.rlim_cur;
    limits.rlim_cur = limits.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limits) == 0)
        g_startingLimit.store(starting);
}

unsigned long long Descriptors::startingLimit()
{
    if (const unsigned long long starting = g_startingLimit.load())
        return starting;
    rlimit limits {};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return RLIM_INFINITY;
    return limits.rlim_cur;
}

int Descriptors::limit()
{
    rlimit limits {};
    if (::getrlimit(RLIMIT_NOFILE, &limits) != 0)
        return 1024;
    if (limits.rlim_cur == RLIM_INFINITY || limits.rlim_cur > rlim_t(INT_MAX / 2))
        return INT_MAX / 2;
    return int(limits.rlim_cur);
}

namespace {

// The descriptors open now (the limit when they cannot be counted).
int countOpen()
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Descriptors::limit();
    int count = -1; // the folder's own descriptor
    alignas(LinuxDirent64) char buffer[16384];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, dir, buffer, sizeof(buffer));
        if (n <= 0) {
            if (n < 0)
                count = Descriptors::limit();
            break;
        }
        for (long at = 0; at < n;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + at);
            if (entry->d_name[0] != '.')
                ++count;
            at += entry->d_reclen;
        }
    }
    ::close(dir);
    return count;
}

} // namespace

int Descriptors::openCount()
{
    const int count = countOpen();
    std::lock_guard<std::mutex> locker(g_claimLock);
    g_counted = count;
    g_claimsSinceCount = 0;
    return count;
}

int Descriptors::reserve()
{
    return std::clamp(limit() / 8, 16, 128);
}

namespace {

// Under g_claimLock.
void countLater()
{
    if (g_counting)
        return;
    g_counting = true;
    static WorkQueue* counter = new WorkQueue(1);
    counter->start([from = g_claimsMade] {
        const int count = countOpen();
        std::lock_guard<std::mutex> locker(g_claimLock);
        g_counted = count;
        // Those made while it counted may be in the count: counted again.
        g_claimsSinceCount = int(g_claimsMade - from);
        g_counting = false;
    });
}

} // namespace

std::optional<Descriptors::Claim> Descriptors::claim(int count)
{
    std::lock_guard<std::mutex> locker(g_claimLock);
    const int budget = limit() - reserve();
    int open = g_counted + g_claimsSinceCount;
    if (g_counted < 0 || open + g_claimed + count > budget / 2) {
        open = g_counted = countOpen();
        g_claimsSinceCount = 0;
    } else if (g_claimsSinceCount >= kClaimsPerCount) {
        countLater();
    }
    if (open + g_claimed + count > budget)
        return std::nullopt;
    ++g_claimsSinceCount;
    ++g_claimsMade;
    g_claimed += count;
    return Claim(count);
}

int Descriptors::claimed()
{
    std::lock_guard<std::mutex> locker(g_claimLock);
    return g_claimed;
}

Descriptors::Claim::Claim(Claim&& other) noexcept
    : m_count(std::exchange(other.m_count, 0))
{
}

Descriptors::Claim& Descriptors::Claim::operator=(Claim&& other) noexcept
{
    if (this != &other) {
        Claim old(std::move(*this));
        m_count = std::exchange(other.m_count, 0);
    }
    return *this;
}

Descriptors::Claim::~Claim()
{
    if (m_count == 0)
        return;
    std::lock_guard<std::mutex> locker(g_claimLock);
    g_claimed -= m_count;
}

} // namespace platform

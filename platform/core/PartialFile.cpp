#include "platform/core/PartialFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kPrefix[] = ".tarnvel-";
constexpr char kPart[] = ".part";

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLowerAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Whether s[from, to) is made of 'min' to 'max' characters that pass the test.
template <typename Test>
bool runOf(const QByteArray& s, qsizetype from, qsizetype to, qsizetype min, qsizetype max, Test test)
{
    const qsizetype n = to - from;
    if (n < min || n > max)
        return false;
    for (qsizetype i = from; i < to; ++i)
        if (!test(s.at(i)))
            return false;
    return true;
}

// ".tarnvel-KIND-RANDOM.part", then "." and an extension or nothing.
bool isCurrentName(const QByteArray& n)
{
    if (!n.startsWith(kPrefix))
        return false;
    const qsizetype kindAt = qsizetype(sizeof(kPrefix)) - 1;
    const qsizetype dash = n.indexOf('-', kindAt);
    const qsizetype part = n.indexOf(kPart, kindAt);
    if (dash < 0 || part < 0 || dash > part)
        return false;
    if (!runOf(n, kindAt, dash, 1, 16, [](char c) { return c >= 'a' && c <= 'z'; }))
        return false;
    if (!runOf(n, dash + 1, part, 6, 32, isAlnum))
        return false;
    const qsizetype end = part + qsizetype(sizeof(kPart)) - 1;
    if (end == n.size())
        return true;
    return n.at(end) == '.' && runOf(n, end + 1, n.size(), 1, 8, isAlnum);
}

// The names of earlier versions: uploads and imports without ".part", a
// received file without a kind, and an unpacked entry (".NAME.part" and a
// 64-bit number in base 36).
bool isEarlierName(const QByteArray& n)
{
    for (const char* kind : {".tarnvel-upload-", ".tarnvel-import-"}) {
        const qsizetype len = qsizetype(std::strlen(kind));
        if (n.startsWith(kind) && runOf(n, len, n.size(), 6, 6, isAlnum))
            return true;
    }
    const qsizetype prefix = qsizetype(sizeof(kPrefix)) - 1;
    if (n.startsWith(kPrefix) && n.endsWith(kPart) && runOf(n, prefix, n.size() - 5, 6, 6, isAlnum))
        return true;
    const qsizetype part = n.lastIndexOf(kPart);
    return n.startsWith('.') && part > 1 && runOf(n, part + 5, n.size(), 11, 13, isLowerAlnum);
}

QByteArray randomPart()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray out(12, Qt::Uninitialized);
    for (char& c : out)
        c = kDigits[QRandomGenerator::global()->bounded(36)];
    return out;
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool isDotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Removes the entry below the open folder, a folder with everything in it,
// never following a link.
void removeAt(int parent, const char* name)
{
    if (::unlinkat(parent, name, 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    if (DIR* dir = ::fdopendir(fd)) {
        while (const dirent* e = ::readdir(dir))
            if (!isDotOrDotDot(e->d_name))
                removeAt(::dirfd(dir), e->d_name);
        ::closedir(dir);
    } else {
        ::close(fd);
    }
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

struct Sweep {
    struct timespec before;
    PartialFile::Limits limits;
    const std::function<bool()>* cancelled = nullptr;
    dev_t device = 0;
    PartialFile::Outcome outcome;

    bool stopped = false;

    // The entry limit or the cancel ends the walk; a folder too deep is
    // only left out (the walk goes on beside it).
    bool stop()
    {
        if (!stopped && (outcome.visited >= limits.entries || (*cancelled && (*cancelled)())))
            stopped = outcome.cut = true;
        return stopped;
    }

    // Takes ownership of fd.
    void walk(int fd, int depth)
    {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        while (const dirent* e = ::readdir(dir)) {
            if (isDotOrDotDot(e->d_name))
                continue;
            if (stop())
                break;
            ++outcome.visited;
            struct stat st;
            if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (PartialFile::isPartialName(QByteArray(e->d_name))) {
                if (earlier(st.st_ctim, before)) {
                    removeAt(::dirfd(dir), e->d_name);
                    ++outcome.removed;
                }
                continue;
            }
            if (!S_ISDIR(st.st_mode) || st.st_dev != device)
                continue;
            if (depth >= limits.depth) {
                outcome.cut = true;
                continue;
            }
            const int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                walk(child, depth + 1);
        }
        ::closedir(dir);
    }
};

} // namespace

QString PartialFile::name(const char* kind, const char* extension)
{
    QByteArray n = kPrefix + QByteArray(kind) + '-' + randomPart() + kPart;
    if (extension && *extension)
        n += '.' + QByteArray(extension);
    return QString::fromLatin1(n);
}

QString PartialFile::pathIn(const QString& folder, const char* kind, const char* extension)
{
    return folder + QLatin1Char('/') + name(kind, extension);
}

QString PartialFile::templateIn(const QString& folder, const char* kind)
{
    return folder + QLatin1Char('/') + QLatin1String(kPrefix) + QLatin1String(kind) + QLatin1String("-XXXXXX")
        + QLatin1String(kPart);
}

bool PartialFile::isPartialName(const QByteArray& name)
{
    return isCurrentName(name) || isEarlierName(name);
}

PartialFile::Outcome PartialFile::sweep(const QString& folder, const struct timespec& before)
{
    return sweep(folder, before, Limits(), {});
}

PartialFile::Outcome PartialFile::sweep(const QString& folder, const struct timespec& before, const Limits& limits,
                                        const std::function<bool()>& cancelled)
{
    Sweep s;
    s.before = before;
    s.limits = limits;
    s.cancelled = &cancelled;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return s.outcome;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return s.outcome;
    }
    s.device = st.st_dev;
    s.walk(fd, 0);
    return s.outcome;
}

struct timespec PartialFile::now()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}

} // namespace platform

/*
 * Builds and recognises the names of half-written files from one table of kinds, creates such
 * files, and deletes old ones from a folder tree. Making a name and checking one both read that
 * table, so a name made here passes the check the sweep applies before it deletes. Creation draws
 * random names until an exclusive open succeeds. A sweep opens the top folder, notes its device,
 * then walks down by descriptors, with one shared state carrying the limits, the cancel and the
 * counts through the recursion.
 */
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
// sizeof counts the closing zero byte, hence the minus one: 9 for the prefix and 5 for ".part".
constexpr qsizetype kPrefixLength = qsizetype(sizeof(kPrefix)) - 1;
constexpr qsizetype kPartLength = qsizetype(sizeof(kPart)) - 1;

// What may follow ".part" in a kind's names.
enum class Tail { None, Mp4, ZipCopy };

struct KindForm {
    PartialFile::Kind kind;
    const char* word;
    Tail tail;
};

// A new kind needs a row here, or formOf() runs into Q_UNREACHABLE. Its word must hold no "-",
// since the hyphen after it is what ends the word when a name is parsed.
constexpr KindForm kKinds[] = {
    {PartialFile::Kind::Camera, "camera", Tail::Mp4}, {PartialFile::Kind::Copy, "copy", Tail::None},
    {PartialFile::Kind::Import, "import", Tail::None}, {PartialFile::Kind::New, "new", Tail::None},
    {PartialFile::Kind::Pdf, "pdf", Tail::None},       {PartialFile::Kind::Peer, "peer", Tail::None},
    {PartialFile::Kind::Run, "run", Tail::None},
    {PartialFile::Kind::Save, "save", Tail::None},     {PartialFile::Kind::Unzip, "unzip", Tail::None},
    {PartialFile::Kind::Upload, "upload", Tail::None}, {PartialFile::Kind::Zip, "zip", Tail::ZipCopy},
};

const KindForm& formOf(PartialFile::Kind kind)
{
    for (const KindForm& f : kKinds)
        if (f.kind == kind)
            return f;
    Q_UNREACHABLE();
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLowerAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

template <typename Test>
bool allOf(const char* s, qsizetype n, Test test)
{
    for (qsizetype i = 0; i < n; ++i)
        if (!test(s[i]))
            return false;
    return true;
}

// An empty tail fits all but a camera's name, which must end in ".mp4"; an archive's own file has
// none, and only the copy beside it has the seven characters, as in ".a1b2c3".
bool tailFits(Tail tail, const char* s, qsizetype n)
{
    if (n == 0)
        return tail != Tail::Mp4;
    switch (tail) {
    case Tail::None: return false;
    case Tail::Mp4: return n == 4 && std::memcmp(s, ".mp4", 4) == 0;
    case Tail::ZipCopy: return n == 7 && s[0] == '.' && allOf(s + 1, 6, isLowerAlnum);
    }
    return false;
}

// ".tarnvel-" KIND "-" RANDOM ".part" TAIL, exactly.
bool hasPartialForm(const QByteArray& n)
{
    if (!n.startsWith(kPrefix))
        return false;
    for (const KindForm& f : kKinds) {
        const qsizetype word = qsizetype(std::strlen(f.word));
        // Offsets into the name. For "save" the random part starts at 9 + 4 + 1 = 14 and the tail
        // at 14 + 12 + 5 = 31, which is also the shortest length that can match.
        const qsizetype random = kPrefixLength + word + 1;
        const qsizetype tail = random + PartialFile::kRandomLength + kPartLength;
        // The length test comes first: it keeps the comparisons here and below inside the name.
        if (n.size() < tail || std::memcmp(n.constData() + kPrefixLength, f.word, size_t(word)) != 0
            || n.at(random - 1) != '-')
            continue;
        // The word and its hyphen have matched, so no other row can; the rest of the name decides
        // alone.
        return allOf(n.constData() + random, PartialFile::kRandomLength, isLetter)
            && std::memcmp(n.constData() + tail - kPartLength, kPart, size_t(kPartLength)) == 0
            && tailFits(f.tail, n.constData() + tail, n.size() - tail);
    }
    return false;
}

QByteArray randomPart()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray out(PartialFile::kRandomLength, Qt::Uninitialized);
    for (char& c : out)
        c = kLetters[QRandomGenerator::global()->bounded(52)];
    return out;
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    // Strictly earlier: an entry stamped exactly at the sweep's time is kept.
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool isDotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

struct Sweep {
    struct timespec before;
    PartialFile::Limits limits;
    // Points at the caller's function, which must outlive the walk. The function may be empty,
    // which means no cancel.
    const std::function<bool()>* cancelled = nullptr;
    dev_t device = 0;
    PartialFile::Outcome outcome;

    bool stopped = false;

    // The entry limit or the cancel ends the walk; a folder too deep is
    // only left out (the walk goes on beside it).
    bool stop()
    {
        // Asked before an entry is counted, so a tree of exactly limits.entries entries is not
        // cut. Once set, stopped stays set, and each outer level of the recursion ends at its next
        // entry without asking the cancel again.
        if (!stopped && (outcome.visited >= limits.entries || (*cancelled && (*cancelled)())))
            stopped = outcome.cut = true;
        return stopped;
    }

    // Takes ownership of fd.
    void walk(int fd, int depth)
    {
        // On success the stream owns fd and closedir() closes it; only on failure is it closed by
        // hand.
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
            // A file or link of a partial name goes (unlinkat without
            // AT_REMOVEDIR never takes a folder, whatever it became since).
            if ((S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && earlier(st.st_ctim, before)
                && PartialFile::isPartialName(QByteArray(e->d_name))) {
                if (::unlinkat(::dirfd(dir), e->d_name, 0) == 0)
                    ++outcome.removed;
                continue;
            }
            // A folder on another device is a mount point and is left out, along with what lies
            // below it.
            if (!S_ISDIR(st.st_mode) || st.st_dev != device)
                continue;
            // The swept folder has depth 0. With a limit of 48, folders at depth 48 are still
            // read, but not the folders inside them.
            if (depth >= limits.depth) {
                outcome.cut = true;
                continue;
            }
            // O_NOFOLLOW makes the open fail if a link has replaced the folder since fstatat().
            // Each level keeps its descriptor open while its children are walked, so the depth
            // limit also bounds the descriptors in use.
            const int child = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0)
                walk(child, depth + 1);
        }
        ::closedir(dir);
    }
};

} // namespace

// Only draws a name and touches no file, so the name may already be taken; createNamed() is what
// settles that.
QString PartialFile::name(Kind kind)
{
    const KindForm& f = formOf(kind);
    QByteArray n = kPrefix + QByteArray(f.word) + '-' + randomPart() + kPart;
    if (f.tail == Tail::Mp4)
        n += ".mp4";
    return QString::fromLatin1(n);
}

QString PartialFile::pathIn(const QString& folder, Kind kind)
{
    return folder + QLatin1Char('/') + name(kind);
}

QString PartialFile::templateIn(const QString& folder, Kind kind)
{
    const KindForm& f = formOf(kind);
    Q_ASSERT(f.tail != Tail::Mp4); // the recorder needs its extension last
    return folder + QLatin1Char('/') + QLatin1String(kPrefix) + QLatin1String(f.word) + QLatin1Char('-')
        + QString(kRandomLength, QLatin1Char('X')) + QLatin1String(kPart);
}

namespace {
// A fresh name(kind) made at dirFd + prefix: its descriptor, or -1 with errno set.
int createNamed(int dirFd, const QByteArray& prefix, PartialFile::Kind kind, QByteArray* name, mode_t mode)
{
    // A taken name is drawn again; 52^12 names make a second clash all but
    // impossible, so a few tries stand for "the folder is flooded".
    for (int i = 0; i < 16; ++i) {
        const QByteArray candidate = QFile::encodeName(PartialFile::name(kind));
        // O_EXCL fails with EEXIST on a taken name, even one held by a dangling link, so an
        // existing file is never opened or emptied.
        const int fd = ::openat(dirFd, (prefix + candidate).constData(),
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        // Other errors, such as a missing folder or a full disk, would not change with another
        // name.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}
} // namespace

int PartialFile::create(const QString& folder, Kind kind, QString* path, mode_t mode)
{
    const QByteArray prefix = QFile::encodeName(folder) + '/';
    QByteArray name;
    // AT_FDCWD matters only for a relative folder; openat() ignores it when the path is absolute.
    const int fd = createNamed(AT_FDCWD, prefix, kind, &name, mode);
    if (fd >= 0)
        *path = QFile::decodeName(prefix + name);
    return fd;
}

int PartialFile::createAt(int dirFd, Kind kind, QByteArray* name, mode_t mode)
{
    return createNamed(dirFd, QByteArray(), kind, name, mode);
}

bool PartialFile::isPartialName(const QByteArray& name)
{
    return hasPartialForm(name);
}

bool PartialFile::isReservedName(const QString& name)
{
    // Encoded as for the file system, so the bytes tested are those a sweep would later read from
    // the folder.
    return hasPartialForm(QFile::encodeName(name));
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
    // No O_NOFOLLOW here: the swept folder itself may be reached through a link, unlike the
    // folders below it.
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
    // The coarse clock lags the precise one by up to a kernel tick, as file stamps do. With the
    // precise clock, a file made just after this call could carry an earlier stamp and be swept.
    struct timespec t {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
    return t;
}

} // namespace platform

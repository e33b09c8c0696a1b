#include "editor/text/CTextRecovery.h"

#include "editor/text/CCodeDocument.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PosixIo.h"
#include "platform/core/UniqueFd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kPathKey = QStringLiteral("path");
const QString kBytesKey = QStringLiteral("bytes");
constexpr int kRandomLength = 12;
constexpr qint64 kMostBytes = qint64(512) * 1024 * 1024;

QString randomPart()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString out;
    for (int i = 0; i < kRandomLength; ++i)
        out += QLatin1Char(kAlphabet[QRandomGenerator::global()->bounded(36)]);
    return out;
}

const QString kFallbackPrefix = QStringLiteral("tarnvel-recovery-");
constexpr int kFallbackDigits = 16;

struct KeptCopy {
    QString copy;
    QByteArray digest; // of the bytes kept
};

// The copies this run made, by the path of the file (main thread only).
QHash<QString, KeptCopy>& keptThisRun()
{
    static QHash<QString, KeptCopy> kept;
    return kept;
}

// A fallback folder is read and written only while it is the app's own:
// a folder (not a link) of this user that nobody else may enter. It is
// used through the descriptor that was checked, never again by its path:
// in a temporary folder that anyone may write, the path could be made to
// lead elsewhere between the check and the use.
platform::UniqueFd openPrivateFolder(const QString& path)
{
    platform::UniqueFd fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0)
        return platform::UniqueFd();
    return fd;
}

// The home's folder of copies (a folder of the home: no such check).
platform::UniqueFd openHomeFolder()
{
    return platform::UniqueFd(
        ::open(QFile::encodeName(CTextRecovery::folder()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// A copy this run made is still there, in a place of this home.
bool isKeptHere(const QString& copy)
{
    const QFileInfo info(copy);
    if (!info.exists())
        return false;
    const QString place = info.absolutePath();
    if (place == QFileInfo(CTextRecovery::folder()).absoluteFilePath())
        return true;
    const QStringList fallbacks = CTextRecovery::fallbackFolders();
    return std::any_of(fallbacks.begin(), fallbacks.end(),
                       [&place](const QString& f) { return place == QFileInfo(f).absoluteFilePath(); });
}

// A new copy in the folder open as dirFd, known as place: its path, or empty.
QString writeCopy(int dirFd, const QString& place, const QByteArray& json)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QStringLiteral("unsaved-") + randomPart() + QStringLiteral(".recovery");
        switch (platform::AtomicFile::writeNewAt(dirFd, QFile::encodeName(name), json,
                                                 platform::AtomicFile::kPrivateMode)) {
        case platform::AtomicFile::NewResult::Written:
            return place + QLatin1Char('/') + name;
        case platform::AtomicFile::NewResult::Exists:
            continue;
        case platform::AtomicFile::NewResult::Failed:
            return {};
        }
    }
    return {};
}

struct FoundCopy {
    struct timespec changed;
    CTextRecovery::Entry entry;
};

// The copies in the folder open as dirFd, known as place, but those in `skip`.
void readCopies(int dirFd, const QString& place, const QSet<QString>& skip, QList<FoundCopy>* found)
{
    DIR* dir = ::fdopendir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!dir)
        return;
    // The listing starts at the first entry, whoever read the folder before.
    ::rewinddir(dir);
    while (const struct dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        const QString copy = place + QLatin1Char('/') + name;
        if (!CTextRecovery::isCopyName(name) || skip.contains(copy))
            continue;
        // Never through a link, and never waiting on a pipe of that name.
        const platform::UniqueFd fd(::openat(dirFd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostBytes)
            continue;
        QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
        const ssize_t got = platform::PosixIo::readFull(fd.get(), bytes.data(), size_t(bytes.size()));
        if (got < 0)
            continue;
        bytes.truncate(qsizetype(got));
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        const QString path = o.value(kPathKey).toString();
        const QJsonValue text = o.value(kBytesKey);
        if (path.isEmpty() || !text.isString())
            continue;
        found->append({st.st_mtim, CTextRecovery::Entry{copy, path, QByteArray::fromBase64(text.toString().toLatin1())}});
    }
    ::closedir(dir);
}

// A restored text's names beside its file: "a (recovered).py", "a (recovered 2).py", ...
QString recoveredName(const QString& base, int n)
{
    return n == 1 ? base + QStringLiteral(" (recovered)") : QStringLiteral("%1 (recovered %2)").arg(base).arg(n);
}
} // namespace

QString CTextRecovery::folder()
{
    return platform::PlatformPaths::library() + QStringLiteral("/Recovery");
}

QStringList CTextRecovery::fallbackFolders()
{
    // Named after the home, so that the next start of this home finds its
    // copies and no other home's.
    const QFileInfo home(platform::PlatformPaths::home());
    const QString homePath = home.canonicalFilePath().isEmpty() ? home.absoluteFilePath() : home.canonicalFilePath();
    const QString name =
        kFallbackPrefix
        + QString::fromLatin1(QCryptographicHash::hash(QFile::encodeName(homePath), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(kFallbackDigits));
    // Folders that are there: the copies go into them, never beside them.
    QStringList out;
    for (const QString& base : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath()}) {
        if (!QDir::isAbsolutePath(base) || !QFileInfo(base).isDir())
            continue;
        const QString place = QDir::cleanPath(base) + QLatin1Char('/') + name;
        if (!out.contains(place))
            out << place;
    }
    return out;
}

bool CTextRecovery::isCopyName(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^unsaved-[a-z0-9]{%1}\\.recovery$").arg(kRandomLength));
    return form.match(name).hasMatch();
}

bool CTextRecovery::isFallbackFolderName(const QString& name)
{
    static const QRegularExpression form(
        QStringLiteral("^%1[0-9a-f]{%2}$").arg(QRegularExpression::escape(kFallbackPrefix)).arg(kFallbackDigits));
    return form.match(name).hasMatch();
}

bool CTextRecovery::Kept::inHome() const
{
    return !copy.isEmpty() && folder() == QFileInfo(CTextRecovery::folder()).absoluteFilePath();
}

QString CTextRecovery::Kept::folder() const
{
    return copy.isEmpty() ? QString() : QFileInfo(copy).absolutePath();
}

QList<CCodeDocument*> CTextRecovery::unsavedDocuments()
{
    QList<CCodeDocument*> out;
    for (CCodeDocument* document : CCodeDocument::openDocuments()) {
        if (!document->isLoaded() || !document->isModified())
            continue;
        // Its borrower holds the newer text.
        if (document->isLent() && document->borrower()->isLoaded())
            continue;
        // A last try; a file changed elsewhere is never written over here.
        if (document->canSave() && !document->isOutdated()
            && document->save() == CCodeDocument::SaveResult::Saved && !document->isModified())
            continue;
        out << document;
    }
    return out;
}

QList<CTextRecovery::Kept> CTextRecovery::keepUnsavedDocuments()
{
    QHash<QString, KeptCopy>& kept = keptThisRun();
    QList<Kept> out;
    QSet<QString> unsaved;
    for (CCodeDocument* document : unsavedDocuments()) {
        const QString path = QFileInfo(document->fullPath()).absoluteFilePath();
        if (unsaved.contains(path))
            continue;
        unsaved.insert(path);
        const QByteArray bytes = document->bytesToWrite();
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        const auto it = kept.constFind(path);
        if (it != kept.constEnd() && it->digest == digest && isKeptHere(it->copy)) {
            out << Kept{document->fullPath(), it->copy};
            continue;
        }
        const QString copy = keep(path, bytes);
        if (!copy.isEmpty()) {
            // The older text of that file goes once the newer one is kept.
            if (it != kept.constEnd())
                discard(Entry{it->copy, path, {}});
            kept.insert(path, KeptCopy{copy, digest});
        }
        out << Kept{document->fullPath(), copy};
    }
    // A text saved since it was kept is in its file.
    for (auto it = kept.begin(); it != kept.end();) {
        if (unsaved.contains(it.key())) {
            ++it;
            continue;
        }
        discard(Entry{it->copy, it.key(), {}});
        it = kept.erase(it);
    }
    return out;
}

void CTextRecovery::withdrawKept()
{
    QHash<QString, KeptCopy>& kept = keptThisRun();
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        discard(Entry{it->copy, it.key(), {}});
    kept.clear();
}

QString CTextRecovery::keep(const QString& path, const QByteArray& bytes)
{
    const QByteArray json = QJsonDocument(QJsonObject{{kPathKey, QFileInfo(path).absoluteFilePath()},
                                                      {kBytesKey, QString::fromLatin1(bytes.toBase64())}})
                                .toJson(QJsonDocument::Compact);
    if (QDir().mkpath(folder())) {
        const platform::UniqueFd home = openHomeFolder();
        const QString copy = home ? writeCopy(home.get(), folder(), json) : QString();
        if (!copy.isEmpty())
            return copy;
    }
    for (const QString& place : fallbackFolders()) {
        const QByteArray name = QFile::encodeName(place);
        const bool made = ::mkdir(name.constData(), 0700) == 0;
        if (!made && errno != EEXIST)
            continue;
        const platform::UniqueFd fd = openPrivateFolder(place);
        if (!fd)
            continue;
        const QString copy = writeCopy(fd.get(), place, json);
        if (!copy.isEmpty())
            return copy;
        // A folder made for nothing goes again (rmdir leaves one that is not empty).
        if (made)
            ::rmdir(name.constData());
    }
    return {};
}

QList<CTextRecovery::Entry> CTextRecovery::entries()
{
    // A copy this run made belongs to a text still open here.
    QSet<QString> ownCopies;
    for (const KeptCopy& kept : std::as_const(keptThisRun()))
        ownCopies.insert(QFileInfo(kept.copy).absoluteFilePath());
    QList<FoundCopy> found;
    if (const platform::UniqueFd home = openHomeFolder())
        readCopies(home.get(), QFileInfo(folder()).absoluteFilePath(), ownCopies, &found);
    for (const QString& place : fallbackFolders())
        if (const platform::UniqueFd fd = openPrivateFolder(place))
            readCopies(fd.get(), QFileInfo(place).absoluteFilePath(), ownCopies, &found);
    std::stable_sort(found.begin(), found.end(), [](const FoundCopy& a, const FoundCopy& b) {
        return a.changed.tv_sec != b.changed.tv_sec ? a.changed.tv_sec < b.changed.tv_sec
                                                    : a.changed.tv_nsec < b.changed.tv_nsec;
    });
    QList<Entry> out;
    for (const FoundCopy& f : std::as_const(found))
        out << f.entry;
    return out;
}

QString CTextRecovery::restoreName(const Entry& entry, const QString& fallbackFolder)
{
    const QFileInfo original(entry.path);
    const QString folder = original.dir().exists() ? original.absolutePath() : fallbackFolder;
    return platform::AtomicFile::freeName(folder, original.fileName(), recoveredName);
}

QString CTextRecovery::restore(const Entry& entry, const QString& fallbackFolder)
{
    for (const QString& folder : {QFileInfo(entry.path).absolutePath(), fallbackFolder}) {
        if (!QDir(folder).exists())
            continue;
        const QString target =
            platform::AtomicFile::writeNewNamed(folder, QFileInfo(entry.path).fileName(), recoveredName, entry.bytes,
                                                platform::AtomicFile::modeLike(entry.path));
        if (!target.isEmpty()) {
            discard(entry);
            return target;
        }
    }
    return {};
}

bool CTextRecovery::discard(const Entry& entry)
{
    const QFileInfo info(entry.copy);
    if (!isCopyName(info.fileName()))
        return false;
    const QString place = info.absolutePath();
    if (place == QFileInfo(folder()).absoluteFilePath())
        return QFile::remove(entry.copy);
    for (const QString& fallback : fallbackFolders()) {
        if (place != QFileInfo(fallback).absoluteFilePath())
            continue;
        const platform::UniqueFd fd = openPrivateFolder(fallback);
        if (!fd)
            return false;
        const bool removed = ::unlinkat(fd.get(), QFile::encodeName(info.fileName()).constData(), 0) == 0;
        // The folder goes with its last copy (rmdir leaves one that is not empty).
        ::rmdir(QFile::encodeName(fallback).constData());
        return removed;
    }
    return false;
}

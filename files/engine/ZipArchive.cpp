/*
 * Packs files into a zip archive and unpacks one through libzip, each direction with its own
 * handle. Writing goes create, add, close: adding only registers a file, and its bytes are read
 * and compressed when the archive is closed, so sources must stay in place until then. Reading
 * goes open, optionally test the password, unpack, close; the size check runs again inside
 * unpacking. The password is kept from opening until closing. Both directions gather their outcome
 * in one report: a problem that ended the run, plus an issue for an entry that failed alone.
 */
#include "files/engine/ZipArchive.h"

#include "foundation/engine/CChangeType.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PathResolver.h"
#include "platform/core/PosixIo.h"
#include "platform/core/UniqueFd.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
// Buffer size for the password test, link targets and file data, so memory use does not grow with
// the size of an entry.
constexpr qint64 kZipReadChunk = 256 * 1024;
// The largest entry that the password test reads whole.
constexpr qint64 kZipPasswordReadMax = 1024 * 1024;
constexpr zip_uint32_t kZipDeflateLevel = 6;

// What the write callbacks of libzip reach.
struct ZipCloseState {
    ZipArchive* archive = nullptr;
    // These pointers are borrowed from CloseZipFile2, which keeps the state on its stack. They
    // hold because libzip calls back only while zip_close runs there.
    const ZipJobLink* job = nullptr;
    const QStringList* names = nullptr;
    std::function<void(const QString&)> send;
};

// libzip reports a fraction of the whole job, not an entry, so each name is given an equal share
// of it. With 4 names, 0.5 gives floor(2.0) = 2, the third name, shown as "(3) name".
void zipCloseProgress(zip_t*, double fraction, void* ud)
{
    auto* s = static_cast<ZipCloseState*>(ud);
    if (!s->names || s->names->isEmpty())
        return;
    const qsizetype n = s->names->size();
    // A fraction of 1.0 would give an index equal to n, one past the last name; the bound brings
    // it back to n - 1.
    const qsizetype i = qBound<qsizetype>(0, qsizetype(std::floor(fraction * double(n))), n - 1);
    s->send(QStringLiteral("(%1) %2").arg(i + 1).arg(s->names->at(i)));
}

// A return of 1 makes zip_close give up with ZIP_ER_CANCELLED, which CloseZipFile2 reports as a
// stop and not as a write failure.
int zipCloseCancel(zip_t*, void* ud)
{
    auto* s = static_cast<ZipCloseState*>(ud);
    return s->job && s->job->stopped && s->job->stopped() ? 1 : 0;
}

// A name in the folder that nothing uses yet, for writing before a rename.
QByteArray zipPartName()
{
    return QFile::encodeName(platform::PartialFile::name(platform::PartialFile::Kind::Unzip));
}

// Deflate makes at most about 1032 bytes of each byte it reads; an entry
// declaring more than this of its compressed size cannot be real.
constexpr zip_uint64_t kDeflateMostRatio = 1100;
// Spares small entries from the ratio test, where fixed overhead and rounding would weigh too
// much.
constexpr zip_uint64_t kDeflateSlack = 64 * 1024;

// The slash is added before comparing so that only whole components match: "/a/bc" starts with
// "/a/b" but is not under it. A folder that already ends in a slash, such as the root, gets no
// second one.
bool zipIsUnder(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

// Opens (making it when missing) one folder below the parent without
// following a link. -1 with errno; ELOOP when it is a link.
int zipOpenFolderAt(int parent, const QByteArray& component)
{
    // Trying to make the folder first and accepting EEXIST avoids a gap between a test and the
    // creation. EEXIST also comes back for a file or a link of that name; the open below tells
    // those apart.
    if (::mkdirat(parent, component.constData(), 0777) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parent, component.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // With O_DIRECTORY and O_NOFOLLOW together, systems differ in the error they give for a link.
    // Looking at the name itself settles it, so that the caller can rely on ELOOP meaning a link
    // and ENOTDIR meaning some other non-folder.
    if (fd < 0 && (errno == ENOTDIR || errno == ELOOP)) {
        struct stat st;
        if (::fstatat(parent, component.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            errno = ELOOP;
        else
            errno = ENOTDIR;
    }
    return fd;
}


} // namespace

// Counts levels below the destination while reading the target from left to right. For a link at
// a/b/link the depth is 2: "../../x" goes 2, 1, 0, 1 and is accepted, while "../../../x" reaches
// -1 and is refused. "x/.." is refused at any depth, because ".." follows a name. The file system
// is not consulted, so UnzipFileTo also checks the resolved path.
bool ZipArchive::linkStaysInside(const QString& target, qsizetype depth)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/')) || target.contains(QChar(0)))
        return false;
    qsizetype level = depth;
    bool named = false;
    for (const QString& c : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (c == QLatin1String("..")) {
            if (named)
                return false;
            --level;
        } else if (c != QLatin1String(".")) {
            named = true;
            ++level;
        }
        if (level < 0)
            return false;
    }
    return true;
}

namespace {

// Sorts a failed read into a wrong password or damaged data. Traditional encryption compares a
// single byte at the start, so about one wrong password in 256 gets past the opening and fails
// only here, while data is read.
ZipReport::Reason zipReadReason(zip_file_t* file, bool encrypted)
{
    const int code = zip_error_code_zip(zip_file_get_error(file));
    if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
        return ZipReport::Reason::WrongPassword;
    // A wrong key that passes the one-byte check shows as damaged data.
    if (encrypted && (code == ZIP_ER_CRC || code == ZIP_ER_ZLIB || code == ZIP_ER_COMPRESSED_DATA))
        return ZipReport::Reason::WrongPassword;
    return ZipReport::Reason::BadData;
}

// At opening, only libzip's own password errors count as a wrong password. Damage is not blamed on
// the key here as zipReadReason does, since no data has been decrypted to the end yet.
ZipReport::Reason zipOpenReason(zip_t* za, bool encrypted)
{
    const int code = zip_error_code_zip(zip_get_error(za));
    if (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD)
        return ZipReport::Reason::WrongPassword;
    Q_UNUSED(encrypted);
    return ZipReport::Reason::BadData;
}
} // namespace

ZipArchive::ZipArchive() = default;

// An archive still being written is dropped, not finished, so destroying the object early never
// puts a file under the final name.
ZipArchive::~ZipArchive()
{
    if (_zipFile)
        CloseZipFile2WithoutWriting();
    UnzipCloseFile();
}

// Texts that come too soon are dropped, not queued. With an interval of 100 ms and a text sent at
// 1000, one at 1060 is lost and one at 1100 goes out. The initial -1 means nothing was sent yet,
// so the first text passes at once.
void ZipArchive::sendProgress(const ZipJobLink& job, const QString& text, bool force)
{
    if (!job.progress)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && m_LastProgressMs >= 0 && now - m_LastProgressMs < progressInterval)
        return;
    m_LastProgressMs = now;
    job.progress(text);
}

void ZipArchive::addIssue(const QString& name, ZipReport::Reason reason, int error)
{
    m_Report.issues.append({name, reason, error});
}

// ---- writing ---------------------------------------------------------------------

bool ZipArchive::CreateZipFile2(const QString& path)
{
    // A handle left from an earlier archive is discarded unwritten, since only one archive can be
    // in the making per object.
    if (_zipFile)
        zip_discard(_zipFile);
    _zipFile = nullptr;
    int error = 0;
    // Written under a partial name beside the archive, renamed when whole.
    m_ZipPartPath = platform::PartialFile::pathIn(QFileInfo(path).absolutePath(), platform::PartialFile::Kind::Zip);
    _zipFile = zip_open(QFile::encodeName(m_ZipPartPath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    if (!_zipFile) {
        m_Report.problem = ZipReport::Problem::WriteFailed;
        return false;
    }
    // Kept absolute because addFolderToZip compares it with the absolute path of each file it
    // finds, and CloseZipFile2 renames to it.
    m_ZipPath = QFileInfo(path).absoluteFilePath();
    m_Report.archiveName = QFileInfo(path).fileName();
    return true;
}

bool ZipArchive::CreateZipFile2(const QString& path, const QString& password)
{
    // Encryption is set per entry, so addFileToZip reads this for each file; it has to be in place
    // before the first one is added.
    _password = password;
    return CreateZipFile2(path);
}

bool ZipArchive::addFolderToZip(const QString& folder, const QString& baseName, const ZipJobLink& job)
{
    const QDir dir(folder);
    // Links to folders are not entered (no loops); links to files are packed
    // as the files they lead to.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (job.stopped && job.stopped())
            return false;
        // The finished archive may replace an older one inside the folder being packed; that older
        // file must not become an entry of its successor.
        if (QFileInfo(path).absoluteFilePath() == m_ZipPath)
            continue;
        const QString relative = dir.relativeFilePath(path);
        // The result is ignored on purpose of the contract: a file that cannot be packed is listed
        // in the report and the walk goes on, so false from this method means a stop. With the
        // base name "photos", the file 2020/a.jpg is stored as photos/2020/a.jpg.
        addFileToZip(path, baseName.isEmpty() ? relative : baseName + QLatin1Char('/') + relative, job);
    }
    return true;
}

bool ZipArchive::addFolderToZip(const QString& folder, const ZipJobLink& job)
{
    return addFolderToZip(folder, QString(), job);
}

bool ZipArchive::addFileToZip(const QString& file, const QString& newname, const ZipJobLink& job)
{
    Q_UNUSED(job);
    ++m_AddedCount;
    if (!_zipFile)
        return false;
    const QByteArray path = QFile::encodeName(file);
    // Only regular files (through a link too); one that cannot be read is
    // left out and named, rather than failing the whole archive at its end.
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        addIssue(newname, ZipReport::Reason::Unreadable, errno);
        return false;
    }
    // The file is opened once just to learn whether it can be read, since libzip would find out
    // only in zip_close, where the whole archive fails. O_NONBLOCK keeps the open from hanging if
    // the path has become a pipe since the stat.
    const int probe = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (probe < 0) {
        addIssue(newname, ZipReport::Reason::Unreadable, errno);
        return false;
    }
    ::close(probe);
    // Start 0 and length -1 take the whole file. The source belongs to this method until
    // zip_file_add succeeds; after that libzip owns it.
    zip_source_t* source = zip_source_file(_zipFile, path.constData(), 0, -1);
    if (!source) {
        addIssue(newname, ZipReport::Reason::Unreadable);
        return false;
    }
    // Two items of one name (search results of different folders) are both
    // kept: the later gets " (1)", " (2)", ... before its extension.
    QString name = newname;
    zip_int64_t index = -1;
    // The first round tries the plain name. A failed add leaves the source with the caller, so the
    // same source is offered again under the next name.
    for (int n = 1; n < 10000; ++n) {
        index = zip_file_add(_zipFile, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index >= 0 || zip_error_code_zip(zip_get_error(_zipFile)) != ZIP_ER_EXISTS)
            break;
        zip_error_clear(_zipFile);
        const QFileInfo fi(newname);
        const QString dirPart = newname.left(newname.size() - fi.fileName().size());
        const QString suffix = fi.completeSuffix();
        // Built from newname each time, so numbers do not pile up as "a (1) (2)". For
        // "d/report.tar.gz" the folder part is "d/", the base "report" and the suffix "tar.gz",
        // which gives "d/report (1).tar.gz".
        name = dirPart + fi.baseName() + QStringLiteral(" (%1)").arg(n) +
               (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    if (index < 0) {
        zip_source_free(source);
        addIssue(newname, ZipReport::Reason::Unreadable);
        return false;
    }
    // zlib's default level; libzip's own default would be the slowest, 9.
    zip_set_file_compression(_zipFile, zip_uint64_t(index), ZIP_CM_DEFLATE, kZipDeflateLevel);
    if (!_password.isEmpty() &&
        zip_file_set_encryption(_zipFile, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, _password.toUtf8().constData()) != 0)
        return false;
    // The name as stored, possibly numbered, so that progress shows what is in the archive. Only
    // registered entries are listed; CloseZipFile2 takes an empty list to mean there is nothing to
    // write.
    m_EntryNames.append(name);
    return true;
}

bool ZipArchive::CloseZipFile2(const ZipJobLink& job)
{
    // libzip holds its own copy of the password for each entry it was set on, so the one here is
    // no longer needed.
    _password.clear();
    if (!_zipFile)
        return false;
    ZipCloseState state;
    state.archive = this;
    state.job = &job;
    state.names = &m_EntryNames;
    state.send = [this, &job](const QString& text) { sendProgress(job, text); };
    // The second argument is the smallest advance between two calls, which limits a run to about
    // 2000 of them; sendProgress thins these further by time.
    zip_register_progress_callback_with_state(_zipFile, 0.0005, zipCloseProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(_zipFile, zipCloseCancel, nullptr, &state);
    if (m_EntryNames.isEmpty()) {
        // libzip writes no archive without entries (and would remove one).
        zip_discard(_zipFile);
        _zipFile = nullptr;
        m_Report.problem = ZipReport::Problem::WriteFailed;
        return false;
    }
    // The sources are read, compressed and written here, so this call takes nearly all the time of
    // a run. On success it frees the handle; on failure the handle stays valid and has to be
    // discarded below.
    if (zip_close(_zipFile) == 0) {
        _zipFile = nullptr;
        // Both paths are in the same folder, so the rename stays on one file system and replaces
        // an older archive in a single step.
        if (::rename(QFile::encodeName(m_ZipPartPath).constData(), QFile::encodeName(m_ZipPath).constData()) == 0)
            return true;
        m_Report.problem = ZipReport::Problem::WriteFailed;
        // Saved before the partial file is removed, as that call may change errno.
        m_Report.error = errno;
        QFile::remove(m_ZipPartPath);
        return false;
    }
    zip_error_t* error = zip_get_error(_zipFile);
    if (zip_error_code_zip(error) == ZIP_ER_CANCELLED || (job.stopped && job.stopped())) {
        m_Report.problem = ZipReport::Problem::Stopped;
    } else {
        m_Report.problem = ZipReport::Problem::WriteFailed;
        // The system code is an errno only for errors of the system type; for others, such as
        // zlib's, it has another meaning, so 0 is reported.
        m_Report.error = zip_error_system_type(error) == ZIP_ET_SYS ? zip_error_code_system(error) : 0;
        OutputErrorMessage(QString::fromUtf8(zip_error_strerror(error)));
    }
    zip_discard(_zipFile);
    _zipFile = nullptr;
    return false;
}

// Abandons the archive. Entries were only registered, so no data has been compressed yet and the
// final name is untouched.
bool ZipArchive::CloseZipFile2WithoutWriting()
{
    _password.clear();
    if (!_zipFile)
        return false;
    zip_discard(_zipFile);
    _zipFile = nullptr;
    return true;
}

// ---- reading -----------------------------------------------------------------------

bool ZipArchive::UnzipOpenFile(const QString& path)
{
    if (_unzFile)
        zip_discard(_unzFile);
    _unzFile = nullptr;
    int error = 0;
    _unzFile = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!_unzFile) {
        m_Report.problem = ZipReport::Problem::CannotOpen;
        OutputErrorMessage(QStringLiteral("Failed"));
        return false;
    }
    _unZFileNums = zip_get_num_entries(_unzFile, 0);
    // UnzipFitsIn looks up the archive's size under this path to compare it with the compressed
    // bytes the entries claim.
    m_UnzipPath = QFileInfo(path).absoluteFilePath();
    // Unpacking opens entries without naming a password, so libzip must have it as the default
    // from here on.
    if (!_password.isEmpty())
        zip_set_default_password(_unzFile, _password.toUtf8().constData());
    return true;
}

bool ZipArchive::UnzipOpenFile(const QString& path, const QString& password)
{
    // Stored before opening, because the other overload hands it to libzip as soon as the archive
    // is open.
    _password = password;
    return UnzipOpenFile(path);
}

// Looks only at what the directory says about each entry, so it needs no password and decrypts
// nothing. The valid bits are tested first, since a field without its bit holds no meaningful
// value.
bool ZipArchive::isEncrypted() const
{
    if (!_unzFile)
        return false;
    for (qint64 i = 0; i < _unZFileNums; ++i) {
        zip_stat_t st;
        if (zip_stat_index(_unzFile, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
            st.encryption_method != ZIP_EM_NONE)
            return true;
    }
    return false;
}

// Tries the password on one entry, so true means that this entry accepted it, not that the others
// share the same password. Having no encrypted entry with data also gives true, as there is
// nothing the password could fail on.
bool ZipArchive::UnzipFileTestPassWordIsWrite()
{
    if (!_unzFile)
        return false;
    // The smallest encrypted entry that holds data: reading it whole checks
    // its CRC, which a wrong key passing the one-byte check fails.
    qint64 best = -1;
    zip_uint64_t bestSize = 0;
    for (qint64 i = 0; i < _unZFileNums; ++i) {
        zip_stat_t st;
        if (zip_stat_index(_unzFile, zip_uint64_t(i), 0, &st) != 0)
            continue;
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        // An entry of size 0 has no content whose CRC could expose a wrong key.
        if (!encrypted || !(st.valid & ZIP_STAT_SIZE) || st.size == 0)
            continue;
        // The smallest is chosen by compressed size, the amount that has to be read and decrypted.
        if (best < 0 || st.comp_size < bestSize) {
            best = i;
            bestSize = st.comp_size;
        }
    }
    if (best < 0)
        return true;
    const QByteArray password = _password.toUtf8();
    zip_file_t* file = zip_fopen_index_encrypted(_unzFile, zip_uint64_t(best), 0,
                                                 password.isEmpty() ? nullptr : password.constData());
    if (!file)
        return false;
    // Past the check byte, reading a large entry here would decrypt it twice:
    // unpacking checks it instead, and stops at the first entry that fails.
    if (bestSize > zip_uint64_t(kZipPasswordReadMax)) {
        zip_fclose(file);
        return true;
    }
    QByteArray buffer(kZipReadChunk, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        // Reading goes on to the end although the data is thrown away, because libzip compares the
        // CRC only when the entry is finished. A wrong key then shows as a negative result.
        const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
    }
    zip_fclose(file);
    return ok;
}

// The order matters: text in another encoding is rarely valid UTF-8, while UTF-8 bytes can often
// be read as GB 18030 too, so the stricter decoder goes first. A null string, not an empty one, is
// taken as a decoder's refusal.
QString ZipArchive::decodeEntryName(const QByteArray& raw, const QString& cp437)
{
    const QString utf8 = CChangeType::decodeUtf8(raw);
    if (!utf8.isNull())
        return utf8;
    const QString gb = CChangeType::decodeGb18030(raw);
    if (!gb.isNull())
        return gb;
    return cp437;
}

// Judges the archive by its declared sizes before anything is unpacked. Entries without readable
// details or without a size count as 0, so the total is what the archive admits to, not a measured
// amount.
bool ZipArchive::UnzipFitsIn(const QString& destination)
{
    if (!_unzFile)
        return false;
    zip_uint64_t declared = 0;
    zip_uint64_t compressed = 0;
    bool bomb = false;
    for (qint64 i = 0; i < _unZFileNums && !bomb; ++i) {
        zip_stat_t st;
        if (zip_stat_index(_unzFile, zip_uint64_t(i), 0, &st) != 0)
            continue;
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        const zip_uint64_t comp = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        // Dividing avoids the overflow that multiplying the compressed size could cause. With 1000
        // compressed bytes, a declared 2000000 gives (2000000 - 65536) / 1100 = 1758, which is
        // above 1000, so the archive is refused.
        if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE
            && size > kDeflateSlack && (size - kDeflateSlack) / kDeflateMostRatio > comp)
            bomb = true;
        // Both sums stop at the largest value instead of wrapping round, as a wrapped total would
        // look small and pass the checks below.
        declared = declared > ~zip_uint64_t(0) - size ? ~zip_uint64_t(0) : declared + size;
        compressed = compressed > ~zip_uint64_t(0) - comp ? ~zip_uint64_t(0) : compressed + comp;
    }
    // Entries whose data lie over each other: more compressed bytes than
    // the archive holds.
    struct stat archive;
    if (!bomb && !m_UnzipPath.isEmpty() && ::stat(QFile::encodeName(m_UnzipPath).constData(), &archive) == 0
        && compressed > zip_uint64_t(archive.st_size))
        bomb = true;
    if (bomb) {
        m_Report.problem = ZipReport::Problem::Bomb;
        return false;
    }
    struct statvfs fs;
    // When the free space cannot be learned, unpacking is allowed; a full disk then shows as write
    // failures of single entries.
    if (::statvfs(QFile::encodeName(destination).constData(), &fs) != 0)
        return true;
    const zip_uint64_t free = zip_uint64_t(fs.f_bavail) * zip_uint64_t(fs.f_frsize);
    if (declared <= free)
        return true;
    m_Report.problem = ZipReport::Problem::NoSpace;
    // The report holds signed numbers, so a total above LLONG_MAX is cut to it rather than turning
    // negative.
    m_Report.needed = qint64(std::min<zip_uint64_t>(declared, zip_uint64_t(LLONG_MAX)));
    m_Report.available = qint64(std::min<zip_uint64_t>(free, zip_uint64_t(LLONG_MAX)));
    return false;
}

bool ZipArchive::UnzipFileTo(const QString& destination, bool overWrite, const ZipJobLink& job)
{
    if (!_unzFile || !UnzipFitsIn(destination))
        return false;
    // Link targets are resolved with the same call further down, so that the two paths are
    // compared in the same form.
    const QString realDestination = platform::PathResolver::resolveLoose(destination);
    // The destination must exist already and may itself be reached through a link. Everything
    // below it is opened relative to this descriptor, so renaming a folder above it meanwhile does
    // not redirect the writes.
    platform::UniqueFd root(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) {
        m_Report.problem = ZipReport::Problem::WriteFailed;
        m_Report.error = errno;
        return false;
    }
    QByteArray buffer(kZipReadChunk, Qt::Uninitialized);
    // The folder of the entry before: entries of one folder come together,
    // and each walk down costs a few calls per level.
    QStringList walkedParts;
    platform::UniqueFd walkedFolder;
    bool wroteAny = false;
    for (qint64 n = 0; n < _unZFileNums; ++n) {
        if (job.stopped && job.stopped()) {
            m_Report.problem = ZipReport::Problem::Stopped;
            return false;
        }
        const zip_uint64_t index = zip_uint64_t(n);
        const char* rawName = zip_get_name(_unzFile, index, ZIP_FL_ENC_RAW);
        if (!rawName) {
            // Without a name the entry is reported by its place, counted from 1.
            addIssue(QStringLiteral("#%1").arg(n + 1), ZipReport::Reason::BadData);
            continue;
        }
        const QByteArray raw(rawName);
        const char* strict = zip_get_name(_unzFile, index, ZIP_FL_ENC_STRICT);
        QString name = decodeEntryName(raw, QString::fromUtf8(strict ? strict : rawName));
        // The first number counts the entries already passed, so the first text reads "(0/12)
        // name". It is forced, so a new run shows at once even shortly after an earlier text.
        sendProgress(job, QStringLiteral("(%1/%2) %3").arg(n).arg(_unZFileNums).arg(name), n == 0);

        // Taken from the stored bytes before splitting, which drops the empty last part and with
        // it the sign of a folder. Both slashes count, as some archives separate names with
        // backslashes.
        const bool isFolder = raw.endsWith('/') || raw.endsWith('\\');
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QStringList parts;
        for (const QString& c : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            if (c != QLatin1String("."))
                parts.append(c);
        const bool driveName = !parts.isEmpty() && parts.first().size() == 2 && parts.first().at(1) == QLatin1Char(':');
        // A ".." is refused wherever it stands, even where the path would end up inside. The drive
        // test catches names such as "C:/x", whose first part is two characters ending in a colon.
        if (name.startsWith(QLatin1Char('/')) || parts.contains(QStringLiteral("..")) || driveName) {
            addIssue(name, ZipReport::Reason::Outside);
            continue;
        }
        if (parts.isEmpty())
            continue;
        // The next start would remove a file of a partial file's name.
        if (std::any_of(parts.cbegin(), parts.cend(),
                        [](const QString& p) { return platform::PartialFile::isReservedName(p); })) {
            addIssue(name, ZipReport::Reason::Reserved);
            continue;
        }

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        mode_t mode = 0;
        // On Unix entries the upper 16 bits hold the file mode: 0x81ED0000 gives 0x81ED, octal
        // 100755, a regular executable file. For other systems the mode stays 0, so the entry is
        // neither a link nor executable.
        if (zip_file_get_external_attributes(_unzFile, index, 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX)
            mode = mode_t(attributes >> 16);
        const bool isLink = !isFolder && S_ISLNK(mode);

        // Walk down without following links, making the folders.
        const qsizetype folderDepth = isFolder ? parts.size() : parts.size() - 1;
        const QStringList folderParts = parts.mid(0, folderDepth);
        if (!walkedFolder.isValid() || folderParts != walkedParts) {
            // Cleared before the walk, so that a walk that fails leaves no folder behind for the
            // next entry to reuse by mistake.
            walkedFolder.reset();
            // A duplicate, because the descriptor is replaced at each level and the root must stay
            // open for later walks. An entry directly in the destination keeps this duplicate as
            // its folder.
            platform::UniqueFd down(::dup(root.get()));
            bool walked = true;
            for (qsizetype c = 0; c < folderDepth && walked; ++c) {
                const int fd = zipOpenFolderAt(down.get(), QFile::encodeName(parts.at(c)));
                if (fd < 0) {
                    addIssue(name, errno == ELOOP ? ZipReport::Reason::ThroughLink : ZipReport::Reason::WriteFailed,
                             errno);
                    walked = false;
                } else {
                    down.reset(fd);
                }
            }
            if (!walked)
                continue;
            walkedFolder = std::move(down);
            walkedParts = folderParts;
        }
        if (isFolder)
            continue;
        const platform::UniqueFd& folder = walkedFolder;

        const QByteArray last = QFile::encodeName(parts.last());
        struct stat existing;
        // Looks at the name itself, so a link counts as existing even when its target is gone, and
        // the question about overwriting is still asked.
        const bool exists = ::fstatat(folder.get(), last.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && !overWrite && !OverWrite(destination + QLatin1Char('/') + parts.join(QLatin1Char('/'))))
            continue;

        zip_stat_t st;
        // Leaves no valid bits set, so if the lookup fails the entry is treated as not encrypted
        // and without a time.
        zip_stat_init(&st);
        zip_stat_index(_unzFile, index, 0, &st);
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        zip_file_t* file = zip_fopen_index(_unzFile, index, 0);
        if (!file) {
            addIssue(name, zipOpenReason(_unzFile, encrypted));
            zip_error_clear(_unzFile);
            continue;
        }
        // The partial name is used in the entry's own folder, which lets the rename at the end
        // happen within one file system.
        const QByteArray part = zipPartName();
        bool written = false;
        if (isLink) {
            // A link's data is its target.
            QByteArray target;
            zip_int64_t r = 0;
            // One read may bring more than 4096 bytes; the loop then ends and the size test below
            // refuses the target. A target of 10000 bytes, for example, is never turned into a
            // link.
            while (target.size() <= 4096 && (r = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()))) > 0)
                target.append(buffer.constData(), qsizetype(r));
            // Two tests follow for the target. The first judges its text, with the number of
            // folders above the link as depth; the second resolves the full path, which also takes
            // in links that already exist on disk.
            if (r < 0)
                addIssue(name, zipReadReason(file, encrypted));
            else if (target.size() > 4096 || !linkStaysInside(QFile::decodeName(target), parts.size() - 1)
                     || !zipIsUnder(platform::PathResolver::resolveLoose(realDestination + QLatin1Char('/')
                                                     + QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char('/'))
                                                     + QLatin1Char('/') + QFile::decodeName(target)),
                                    realDestination))
                addIssue(name, ZipReport::Reason::LinkOut);
            else if (::symlinkat(target.constData(), folder.get(), part.constData()) != 0)
                addIssue(name, ZipReport::Reason::WriteFailed, errno);
            else
                written = true;
        } else {
            // Only the executable bit is carried over from the archive; the other permissions come
            // from the process's umask, as for a newly created file.
            const mode_t fileMode = (mode & 0111) ? 0777 : 0666;
            platform::UniqueFd out(::openat(folder.get(), part.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode));
            if (out.get() < 0) {
                addIssue(name, ZipReport::Reason::WriteFailed, errno);
            } else {
                bool failed = false;
                bool stopped = false;
                for (;;) {
                    if (job.stopped && job.stopped()) {
                        stopped = true;
                        break;
                    }
                    // The CRC is checked as the end is reached, so a damaged entry gives an error
                    // here instead of 0 and never gets to the rename.
                    const zip_int64_t r = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
                    if (r == 0)
                        break;
                    if (r < 0) {
                        addIssue(name, zipReadReason(file, encrypted));
                        failed = true;
                        break;
                    }
                    if (const int error = platform::PosixIo::writeAll(out.get(), buffer.constData(), size_t(r))) {
                        addIssue(name, ZipReport::Reason::WriteFailed, error);
                        failed = true;
                        break;
                    }
                }
                if (!failed && !stopped && (st.valid & ZIP_STAT_MTIME)) {
                    // Set after the last write, which would change the time again, and before
                    // closing, as it needs the descriptor. Access and modification time both get
                    // the entry's time, in whole seconds.
                    const struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
                    ::futimens(out.get(), times);
                }
                // Some file systems report a failed write only on closing, so the result decides
                // whether the file counts as written. The descriptor is released first, so that
                // its owner does not close it a second time.
                if (!failed && !stopped && ::close(out.release()) != 0) {
                    addIssue(name, ZipReport::Reason::WriteFailed, errno);
                    failed = true;
                }
                if (stopped)
                    m_Report.problem = ZipReport::Problem::Stopped;
                written = !failed && !stopped;
                // The unfinished file is removed, but entries unpacked before the stop stay in the
                // destination.
                if (stopped) {
                    zip_fclose(file);
                    ::unlinkat(folder.get(), part.constData(), 0);
                    return false;
                }
            }
        }
        zip_fclose(file);
        if (!written) {
            ::unlinkat(folder.get(), part.constData(), 0);
            // A wrong password that passed the check byte, found before any
            // file was written: the archive's password is wrong.
            if (!wroteAny && encrypted && !m_Report.issues.isEmpty() && m_Report.issues.last().name == name
                && m_Report.issues.last().reason == ZipReport::Reason::WrongPassword) {
                // Moved from the entry to the archive, so the failure is not reported twice. Once
                // anything has been written, the issue stays with its entry and the run continues.
                m_Report.issues.removeLast();
                m_Report.problem = ZipReport::Problem::WrongPassword;
                return false;
            }
            continue;
        }
        // The rename replaces a link of that name itself, never its target.
        if (::renameat(folder.get(), part.constData(), folder.get(), last.constData()) != 0) {
            addIssue(name, ZipReport::Reason::WriteFailed, errno);
            ::unlinkat(folder.get(), part.constData(), 0);
        } else {
            wroteAny = true;
        }
    }
    // True also when entries failed; callers have to look at the report's issues to know whether
    // everything arrived.
    return true;
}

bool ZipArchive::UnzipCloseFile()
{
    _password.clear();
    if (!_unzFile)
        return false;
    // Nothing was changed, so the handle is discarded instead of closed, which would be the path
    // for writing.
    zip_discard(_unzFile);
    _unzFile = nullptr;
    return true;
}

void ZipArchive::OutputErrorMessage(const QString& text)
{
    if (_delegate)
        _delegate->ErrorMessage(text);
}

bool ZipArchive::OverWrite(const QString& path)
{
    // Without a delegate nobody can be asked, and existing files are replaced.
    return _delegate ? _delegate->OverWriteOperation(path) : true;
}

#pragma once
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

struct zip;

// What a zip or unzip run met: the archive it wrote, a problem that ended it,
// and the entries it could not handle (each with its reason).
struct ZipReport {
    enum class Problem {
        None,
        CannotOpen,    // damaged or not a zip archive
        WrongPassword, // the password test failed
        NeedsPassword, // encrypted, and no password was given
        WriteFailed,   // the archive could not be written (error holds errno when known)
        Stopped,
        NoSpace,       // the entries' sizes exceed the free space (needed, available)
        Bomb,          // the entries declare more data than the archive's bytes can hold
    };
    enum class Reason {
        Outside,       // an absolute name or a ".." component
        LinkOut,       // a symbolic link pointing out of the folder
        ThroughLink,   // the target path goes through a symbolic link
        BadData,       // damaged or unsupported data
        WrongPassword, // the entry does not open with the password
        WriteFailed,   // the file system said no (error holds errno)
        Unreadable,    // a file to pack could not be read; left out
        Reserved,      // a name of the app's partial files, which a start removes
    };
    struct Issue {
        QString name;
        Reason reason = Reason::BadData;
        int error = 0;
    };
    QString archiveName; // zip runs: the archive's file name
    Problem problem = Problem::None;
    int error = 0;
    QList<Issue> issues;
    qint64 needed = 0;    // NoSpace: bytes the entries declare
    qint64 available = 0; // NoSpace: bytes free where they would go

    bool ok() const { return problem == Problem::None && issues.isEmpty(); }
};
Q_DECLARE_METATYPE(ZipReport)

// How a running job is asked whether it was stopped and handed progress texts.
struct ZipJobLink {
    std::function<bool()> stopped;
    std::function<void(const QString&)> progress;
};

// Receives the archive's error texts and decides about overwriting.
class ZipArchiveDelegate {
public:
    virtual ~ZipArchiveDelegate() = default;
    virtual void ErrorMessage(const QString& text) {}
    virtual bool OverWriteOperation(const QString& path) { return true; }
};

// One archive, written or read through libzip: deflate at the default level
// and, with a password, traditional PKWARE encryption keyed by the
// password's UTF-8 bytes. Files are streamed, never read whole. An archive
// is written under a temporary name in its own folder and renamed when
// complete, so a failed or stopped run leaves nothing under the final name.
// Unpacking never writes outside the destination folder nor through a
// symbolic link, nor an entry with a name of the app's partial files in its
// path; each file is written under a temporary name and renamed when
// complete.
class ZipArchive {
public:
    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // ---- writing -------------------------------------------------------------
    bool CreateZipFile2(const QString& path);
    bool CreateZipFile2(const QString& path, const QString& password);
    // Every plain file below the folder (folders themselves are not stored),
    // under its relative path, prefixed by "baseName/" when one is given.
    // Links to folders are not entered. False when the job was stopped.
    bool addFolderToZip(const QString& folder, const QString& baseName, const ZipJobLink& job);
    bool addFolderToZip(const QString& folder, const ZipJobLink& job);
    bool addFileToZip(const QString& file, const QString& newname, const ZipJobLink& job);
    // Writes the archive; false when it could not be written or was stopped
    // (then nothing is left under its name).
    bool CloseZipFile2(const ZipJobLink& job = {});
    bool CloseZipFile2WithoutWriting();

    // ---- reading -------------------------------------------------------------
    bool UnzipOpenFile(const QString& path);
    bool UnzipOpenFile(const QString& path, const QString& password);
    // Whether any entry of the central directory is encrypted.
    bool isEncrypted() const;
    // Reads one whole encrypted entry holding data (the smallest) and checks
    // its CRC; true when no encrypted entry holds data.
    bool UnzipFileTestPassWordIsWrite();
    // Whether the entries fit: their declared sizes within the free space
    // of the destination's file system, no entry declaring more than its
    // method can make of its bytes, and no two entries sharing bytes. Sets
    // the report's problem when not.
    bool UnzipFitsIn(const QString& destination);
    // False on a stop, when the archive is not open or the entries do not
    // fit; entries that fail are listed in the report and the others are
    // still unpacked.
    bool UnzipFileTo(const QString& destination, bool overWrite, const ZipJobLink& job);
    bool UnzipCloseFile();
    // An entry name as stored, decoded: UTF-8, else GB 18030, else code page 437.
    static QString decodeEntryName(const QByteArray& raw, const QString& cp437);
    // Whether a link's target, for a link at the given depth below the
    // destination (0: in it), stays inside by its text alone. ".." may only
    // lead the target: after a name it could climb out of a link that is,
    // or later becomes, that name (l1 -> ., l2 -> l1/..).
    static bool linkStaysInside(const QString& target, qsizetype depth);

    void OutputErrorMessage(const QString& text);
    bool OverWrite(const QString& path);
    ZipArchiveDelegate* delegate() const { return _delegate; }
    void setDelegate(ZipArchiveDelegate* delegate) { _delegate = delegate; }

    const ZipReport& report() const { return m_Report; }
    ZipReport& report() { return m_Report; }
    int entryCount() const { return int(_unZFileNums); }

    // Progress texts go out at most this often (ms); the first at once.
    static inline int progressInterval = 100;

private:
    void sendProgress(const ZipJobLink& job, const QString& text, bool force = false);
    void addIssue(const QString& name, ZipReport::Reason reason, int error = 0);

    zip* _zipFile = nullptr;
    zip* _unzFile = nullptr;
    QString _password;
    ZipArchiveDelegate* _delegate = nullptr;
    qint64 _unZFileNums = 0;
    int m_AddedCount = 0;
    QString m_ZipPath;
    QString m_ZipPartPath; // where the archive is written before its rename
    QString m_UnzipPath;
    QStringList m_EntryNames; // in the order added, for progress while writing
    ZipReport m_Report;
    qint64 m_LastProgressMs = -1;
};

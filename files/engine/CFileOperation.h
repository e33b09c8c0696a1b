#pragma once
#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <functional>

// Creating, deleting, moving and copying entries of the document area, for
// the file manager. Nothing is ever replaced: a name that is taken is
// refused. Links are handled as links: deleting removes the link, copying
// copies the link, and nothing is written through a link that leads out of
// the document area, nor into (or over) the app's own resources wherever
// they lie. A copy is written under a hidden partial name in the
// target folder and renamed when whole, so one that fails or is killed
// part-way leaves nothing under the final name; a move across file systems
// removes its source only after its copy is in place. Results are values;
// the screens word them (CFileOperationNotice) and run the jobs
// (CFileOperationJob).
class CFileOperation {
public:
    // Renames without ever replacing an entry of the new name: 0, or the
    // error (EEXIST when taken, EXDEV across file systems).
    static int renameNoReplace(const QByteArray& from, const QByteArray& to);
    enum class Status {
        Done,
        BadName,    // empty, ".", "..", NUL
        Slash,      // a "/" in a name, which would make or reach another folder
        Reserved,   // the form of the app's partial files (PartialFile), which a start removes
        Exists,     // the name is taken
        Outside,    // the place lies outside the shown folder or the document area
        AppResource, // the place is (or holds) the app's own resources, which nothing writes
        IntoItself, // a folder into itself or one of its sub-folders
        Failed,     // the file system said no (error holds errno)
        Stopped,    // the job was stopped before this entry was done
    };
    struct Result {
        Status status = Status::Done;
        int error = 0;
        // The entry the folder gained (a nested new folder's first
        // component), and the full path of what was made; on failure the
        // path the failure concerns.
        QString name;
        QString path;
        bool ok() const { return status == Status::Done; }
    };

    // ---- new entries -------------------------------------------------------
    // One entry name: not empty, not "." or "..", without NUL or "/".
    static bool isValidName(const QString& name);
    // The template script a new file starts from.
    static QString getAutoSaveScriptFileName();
    static QString readModelContext();
    // "Untitled" and the next serial number of the settings.
    static QString defaultName();
    // The typed name (the default name when empty) with the extension
    // appended when the name has none and does not end with it.
    static QString newFileName(const QString& typed, const QString& extension);

    // In the folder: a Python file holding the template, an empty rich-text
    // file, a folder ("/" makes nested folders; an existing folder is a
    // success) and a project folder "name.proj" with build, libs and src.
    static Result createNewFile(const QString& folder, const QString& typed);
    static Result createNewFileRt(const QString& folder, const QString& typed);
    static Result createNewFolder(const QString& folder, const QString& typed);
    static Result createNewProject(const QString& folder, const QString& typed);
    // The four creations by the purpose number of their name alert.
    enum class NewKind { File = 1, Folder = 4, RtFile = 9, Project = 10 };
    static Result create(NewKind kind, const QString& folder, const QString& typed);
    // Writes the bytes to a file that must not exist yet; a failed write
    // leaves no file.
    static Result writeNewFile(const QString& fullPath, const QByteArray& bytes);

    // ---- deleting ------------------------------------------------------------
    // Removes the entry (a folder with everything in it; a link, never its
    // target).
    static Result removeItem(const QString& path);
    // Removes everything in the folder, hidden entries too; the folder stays.
    static Result deleteAll(const QString& folder);
    // What a delete takes: the selection, everything of the folder or every
    // search result.
    enum class DeleteKind { Selection, All, SearchResults };
    // The entries directly in a folder, hidden ones included: what deleting
    // everything of it removes.
    static int countEntries(const QString& folder);

    // ---- moving and copying --------------------------------------------------
    struct Failure {
        QString name;
        Status status = Status::Failed;
        int error = 0;
    };
    struct Report {
        QStringList done;        // names now at the target
        QList<Failure> failures; // in order
        bool stopped = false;
    };
    using StopTest = std::function<bool()>;
    using Progress = std::function<void(double fraction)>;

    // Moves or copies each source into the target folder under its own
    // name, in order. Every folder written to must lie inside area (the
    // document area for the jobs); a move takes no source from outside it.
    // progress, when given, gets 0 first, then after at least
    // progressInterval ms of work since the last report returned, then 1
    // (the sources are walked once more first, for their total).
    static Report moveOrCopy(const QStringList& sources, const QString& target, bool copy, const QString& area,
                             const StopTest& stop = {}, const Progress& progress = {});
    static inline int progressInterval = 250;

    // Copies of every entry of a shown folder go into a folder named like
    // it inside the chosen one: that folder, made when missing.
    static QString copyAllTargetFolder(const QString& shownFolder, const QString& chosen);

    // ---- places ----------------------------------------------------------------
    // The document area (Documents of the home folder), resolved.
    static QString documentArea();
    // Whether the path, with every link resolved (a missing tail kept as
    // written), is the folder or lies inside it, by whole components.
    static bool isInsideFolder(const QString& path, const QString& folder);
};

Q_DECLARE_METATYPE(CFileOperation::Report)

/*
 * Creates new files in a folder without replacing any. writeNew holds the main sequence: a
 * callback fills a temporary file in the target folder, the content is forced to disk, and
 * placeNoReplace renames it to a free name. Copies, pictures and the m4a export go through it,
 * while a recording gets its temporary file from newRecordingFile and its name later from
 * placeRecording. The job functions at the end unpack a parameter list and call these; the
 * multi-item ones ask checkFunc whether to go on.
 */
#include "files/screens/CImportFiles.h"

#include "files/engine/CFileOperation.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "platform/media/AudioExport.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/PartialFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A temporary file is made owner-only; what it becomes is a file like any
// other the app makes.
bool giveUsualMode(QTemporaryFile& temp)
{
    return ::fchmod(temp.handle(), platform::AtomicFile::usualMode()) == 0;
}

// Temporary files of an import: hidden, in the target folder, so that the
// last step is a rename on the same file system.
QString importTempTemplate(const QString& folder)
{
    return platform::PartialFile::templateIn(folder, platform::PartialFile::Kind::Import);
}

// Taken is kept apart from Failed because only a taken name is worth another try under the next
// number.
enum class PlaceOutcome { Placed, Taken, Failed };

// Renames without replacing: renameat2 where the file system has it, else a
// hard link (which fails on an existing name too).
PlaceOutcome renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0)
        return PlaceOutcome::Placed;
    if (errno == EEXIST)
        return PlaceOutcome::Taken;
    // EINVAL and ENOSYS say that the flag or the call is not supported here, so the hard link is
    // tried; another error would not be cured by it.
    if (errno != EINVAL && errno != ENOSYS)
        return PlaceOutcome::Failed;
    // For a moment both names lead to the same file, so the content is reachable throughout. The
    // old name goes only after the new one exists.
    if (::link(src.constData(), dst.constData()) == 0) {
        ::unlink(src.constData());
        return PlaceOutcome::Placed;
    }
    return errno == EEXIST ? PlaceOutcome::Taken : PlaceOutcome::Failed;
}

// Nothing is imported into the app's own resources.
bool refusedInAppResources(const QString& folder, QString* error)
{
    if (!CFunction::isAppResource(folder))
        return false;
    if (error)
        *error = CLanguageManager::getGlobalValueByKey(QStringLiteral("permissionErrorNote"));
    return true;
}

QString progressText(int i, qsizetype n, const QString& name)
{
    // The name is put in last, so a "%1" inside a file name is not taken for a place marker.
    return QStringLiteral("(%1/%2) %3").arg(i).arg(n).arg(name);
}

} // namespace

// With D as the date-time text, "notes.txt" becomes "notesD.txt", "a.tar.gz" becomes "a.tarD.gz"
// and "README" becomes "README.py". A name such as ".profile" has an empty base name, so it counts
// as having no extension and becomes ".profile.py".
QString CImportFiles::documentName(const QString& fileName, const QDateTime& now)
{
    if (fileName.isEmpty())
        return CFileOperation::defaultName();
    const QFileInfo info(fileName);
    const QString extension = info.suffix();
    if (!extension.isEmpty() && !info.completeBaseName().isEmpty())
        return info.completeBaseName() + CFunction::getDateTime2(now) + QLatin1Char('.') + extension;
    // Reached by ".py" itself, whose base name is empty; it stays as it is instead of becoming
    // ".py.py".
    if (fileName.endsWith(QLatin1String(".py")))
        return fileName;
    return fileName + QStringLiteral(".py");
}

QString CImportFiles::numberedName(const QString& name, int n)
{
    if (n <= 0)
        return name;
    const QFileInfo info(name);
    // Only the last extension stays behind the number: "a.tar.gz" with n 2 gives "a.tar (2).gz". A
    // dot file has no base name, so ".profile" gives ".profile (2)".
    const bool hasExtension = !info.completeBaseName().isEmpty() && !info.suffix().isEmpty();
    if (!hasExtension)
        return name + QStringLiteral(" (%1)").arg(n);
    return info.completeBaseName() + QStringLiteral(" (%1).").arg(n) + info.suffix();
}

QString CImportFiles::placeNoReplace(const QString& tempPath, const QString& folder, const QString& name,
                                     bool numbered)
{
    // Try 0 is the plain name, so a numbered call goes up to "name (9999)" and an unnumbered one
    // makes a single attempt.
    const int tries = numbered ? 10000 : 1;
    for (int n = 0; n < tries; ++n) {
        const QString candidate = numberedName(name, n);
        switch (renameNoReplace(tempPath, folder + QLatin1Char('/') + candidate)) {
        case PlaceOutcome::Placed:
            return candidate;
        case PlaceOutcome::Taken:
            continue;
        case PlaceOutcome::Failed:
            // A break inside the switch leaves only the switch, so the counter is pushed to its
            // limit to end the loop as well.
            n = tries;
            break;
        }
    }
    // Reached when the rename failed or no tried name was free. The caller has given the file
    // away: on a null answer it no longer exists under tempPath.
    QFile::remove(tempPath);
    return {};
}

QString CImportFiles::writeNew(const QString& folder, const QString& name, bool numbered,
                               const std::function<bool(QFileDevice&)>& write, QString* error)
{
    // The name has to be a single path component, or joining it to the folder could lead to a
    // place outside that folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String("..")) {
        if (error)
            *error = QStringLiteral("bad name");
        return {};
    }
    // The next start would remove a file of a partial file's name.
    if (platform::PartialFile::isReservedName(name)) {
        if (error)
            *error = CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved"));
        return {};
    }
    if (refusedInAppResources(folder, error))
        return {};
    // Until setAutoRemove(false) below, the destructor deletes this file, so the early returns
    // leave nothing in the folder.
    QTemporaryFile temp(importTempTemplate(folder));
    if (!temp.open() || !giveUsualMode(temp)) {
        if (error)
            *error = temp.errorString();
        return {};
    }
    // The content has to reach the disk before the file gets its name, or a crash after the rename
    // could leave a complete-looking file with parts missing. flush comes first because fsync
    // knows nothing of bytes still in Qt's buffer.
    const bool written = write(temp) && temp.flush() && ::fsync(temp.handle()) == 0;
    // Fetched before close, which may reset the error text.
    const QString why = temp.errorString();
    temp.close();
    if (!written) {
        if (error)
            *error = why;
        return {};
    }
    // From here placeNoReplace owns the file and either renames or removes it, so the destructor
    // must leave it alone.
    temp.setAutoRemove(false);
    const QString placed = placeNoReplace(temp.fileName(), folder, name, numbered);
    if (placed.isEmpty() && error)
        *error = numbered ? QStringLiteral("cannot name the file") : QStringLiteral("the file exists");
    return placed;
}

QString CImportFiles::copyNew(const QString& source, const QString& folder, const QString& name, bool numbered,
                              QString* error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return {};
    }
    return writeNew(folder, name, numbered, [&in, error](QFileDevice& out) {
        QByteArray chunk;
        for (;;) {
            chunk = in.read(1 << 20);
            // An empty read means the end of the source or an error. The check after the loop
            // tells them apart, so a source that fails halfway is not stored as a shortened copy.
            if (chunk.isEmpty())
                break;
            if (out.write(chunk) != chunk.size())
                return false;
        }
        if (in.error() != QFileDevice::NoError) {
            if (error)
                *error = in.errorString();
            return false;
        }
        return true;
    }, error);
}

QString CImportFiles::importDocument(const QString& source, const QString& folder, const QDateTime& now,
                                     QString* error)
{
    return copyNew(source, folder, documentName(QFileInfo(source).fileName(), now), true, error);
}

QString CImportFiles::saveImage(const QImage& image, const QString& folder, const QDateTime& now)
{
    if (image.isNull())
        return {};
    return writeNew(folder, CFunction::getDateTime(now) + QStringLiteral(".png"), true, [&image](QFileDevice& out) {
        QImageWriter writer(&out, "png");
        return writer.write(image);
    });
}

// The extension is lowered, so "CLIP.MP4" is stored as the date-time text plus ".mp4"; a movie
// without one gets ".mov".
QString CImportFiles::saveVedio(const QString& movie, const QString& folder, const QDateTime& now, bool takeOver)
{
    const QString extension = QFileInfo(movie).suffix().toLower();
    const QString name =
        CFunction::getDateTime(now) + QLatin1Char('.') + (extension.isEmpty() ? QStringLiteral("mov") : extension);
    // Taking over works only for a movie directly in the folder, where a rename is enough. It also
    // gives the movie away: placeNoReplace removes it when no name can be given. Otherwise the
    // source is copied and stays.
    if (takeOver && QFileInfo(movie).absolutePath() == QFileInfo(folder).absoluteFilePath())
        return placeNoReplace(movie, folder, name, true);
    return copyNew(movie, folder, name, true);
}

QString CImportFiles::newRecordingFile(const QString& folder, QString* error)
{
    if (refusedInAppResources(folder, error))
        return {};
    QTemporaryFile temp(importTempTemplate(folder));
    if (!temp.open() || !giveUsualMode(temp)) {
        if (error)
            *error = temp.errorString();
        return {};
    }
    // The empty file has to outlive this function so that the recorder can fill it. The caller
    // then owns it and ends its life through placeRecording or by deleting it.
    temp.setAutoRemove(false);
    return temp.fileName();
}

QString CImportFiles::recordingName()
{
    return QStringLiteral("recordvoice_%1.wav").arg(CGlobals::getGlobals()->getVoiceNum());
}

QString CImportFiles::placeRecording(const QString& tempPath, const QString& folder)
{
    // Each try takes the next serial number; a folder cannot hold a name
    // for every one of them.
    for (int tries = 0; tries < 10000; ++tries) {
        // Asked anew on each pass, since the serial number is what makes the next name differ; no
        // "(n)" is added here.
        const QString name = recordingName();
        switch (renameNoReplace(tempPath, folder + QLatin1Char('/') + name)) {
        case PlaceOutcome::Placed:
            return name;
        case PlaceOutcome::Taken:
            continue;
        case PlaceOutcome::Failed:
            tries = 10000;
            break;
        }
    }
    QFile::remove(tempPath);
    return {};
}

// Whatever the name says, the output is m4a. The target is checked first to spare a useless
// export, and the unnumbered placing refuses again should the name appear while the export runs.
bool CImportFiles::convertToMp3(const QString& source, const QString& fullpath, const std::function<bool()>& condition,
                                QString* error)
{
    const QFileInfo target(fullpath);
    // exists follows links and is false for a link whose target is gone; isSymLink catches that
    // case, as the name is still in use.
    if (target.exists() || target.isSymLink()) {
        if (error)
            *error = QStringLiteral("the file exists");
        return false;
    }
    QString why;
    const QString placed = writeNew(target.absolutePath(), target.fileName(), false, [&](QFileDevice& out) {
        // The export is given the temporary file's path, so the target name appears only after it
        // has succeeded.
        return platform::AudioExport::toM4a(source, out.fileName(), condition, &why);
    }, error);
    // writeNew reports the temporary file's error, which knows nothing of the export, so the
    // exporter's own reason takes its place.
    if (placed.isEmpty() && error && !why.isEmpty())
        *error = why;
    return !placed.isEmpty();
}

QVariant CImportFiles::saveImageJob(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    // value() answers an invalid variant past the end of the list, so missing parameters give a
    // null image and with it a null answer.
    const QVariantList p = parameters.toList();
    return saveImage(p.value(0).value<QImage>(), p.value(1).toString(), QDateTime::currentDateTime());
}

QVariant CImportFiles::saveVedioJob(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    const QVariantList p = parameters.toList();
    return saveVedio(p.value(0).toString(), p.value(1).toString(), QDateTime::currentDateTime(), p.value(2).toBool());
}

QVariant CImportFiles::saveManyImageNewJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    const QVariantList p = parameters.toList();
    const QStringList files = p.value(0).toStringList();
    const QString folder = p.value(1).toString();
    Report report;
    for (int i = 0; i < files.size(); ++i) {
        if (!job.checkFunc())
            break;
        // Pictures handled quickly one after another may get the same text here. writeNew then
        // numbers them, which is why the report takes the name it returns and not this one.
        const QString name = CFunction::getDateTime(QDateTime::currentDateTime()) + QStringLiteral(".png");
        job.threadInDoFlushTheDataCall(progressText(i, files.size(), name));
        QImageReader reader(files.at(i));
        reader.setAutoTransform(true); // the orientation goes into the pixels
        const QImage image = reader.read();
        if (!job.checkFunc())
            break; // stopped while this item loaded: it is not written
        const QString written = image.isNull() ? QString() : writeNew(folder, name, true, [&image](QFileDevice& out) {
            QImageWriter writer(&out, "png");
            return writer.write(image);
        });
        if (written.isEmpty())
            report.failed << QFileInfo(files.at(i)).fileName();
        else
            report.names << written;
    }
    return QVariant::fromValue(report);
}

QVariant CImportFiles::saveManyMusicJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    const QVariantList p = parameters.toList();
    const QStringList files = p.value(0).toStringList();
    const QString folder = p.value(1).toString();
    Report report;
    for (int i = 0; i < files.size() && job.checkFunc(); ++i) {
        // "song.wav" and "song.flac" both lead to "song.m4a", so the second finds the first one's
        // export and is skipped, appearing in neither list of the report.
        const QString name = QFileInfo(files.at(i)).completeBaseName() + QStringLiteral(".m4a");
        job.threadInDoFlushTheDataCall(progressText(i, files.size(), name));
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo existing(path);
        if (existing.exists() || existing.isSymLink())
            continue; // an earlier export stays as it is
        // A stop makes the export fail too. checkFunc is asked again before the failure is noted,
        // so a song cut off by the stop is not reported as failed.
        if (convertToMp3(files.at(i), path, [&job] { return job.checkFunc(); }))
            report.names << name;
        else if (job.checkFunc())
            report.failed << QFileInfo(files.at(i)).fileName();
    }
    return QVariant::fromValue(report);
}

CImportFiles::Report CImportFiles::reportFromResult(const QVariant& data)
{
    // Data of another kind, such as an invalid variant, gives an empty report.
    return data.canConvert<Report>() ? data.value<Report>() : Report();
}

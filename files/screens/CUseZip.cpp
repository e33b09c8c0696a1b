/*
 * Packs and unpacks zip archives, either directly or as the body of a worker job, and turns the
 * outcome into text for the user. The job functions take their arguments from a positional list
 * and pass the job on, so the archive work can ask whether to stop and can send progress. Both
 * packing calls go through one create, fill and write sequence and differ only in how they fill
 * the archive. Outcomes travel as a ZipReport, which holds one overall problem and a list of
 * issues with single entries. It becomes text only in noticeText.
 */
#include "files/screens/CUseZip.h"

#include "files/screens/CFileOperationNotice.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThings.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace {
// Without a job both callbacks stay unset, so code using the link has to test them before calling,
// as zipFiles does. The callbacks keep the bare job pointer, so the link must not outlive the job.
ZipJobLink zipLinkFor(CThreadForDoThings* job)
{
    ZipJobLink link;
    if (!job)
        return link;
    // The sense is turned round here: checkFunc answers true while the job may go on.
    link.stopped = [job] { return !job->checkFunc(); };
    link.progress = [job](const QString& text) { job->threadInDoFlushTheDataCall(text); };
    return link;
}

QString zipText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The password parameter at the given place, null when absent.
QString zipPasswordAt(const QVariantList& list, qsizetype at)
{
    return list.size() > at ? list.at(at).toString() : QString();
}

// Nothing is packed or unpacked into the app's own resources.
ZipReport refusedInAppResources()
{
    // EROFS is the error for a read-only file system. It is not ENOSPC, so noticeText words it
    // through getNoteFromError.
    ZipReport report;
    report.problem = ZipReport::Problem::WriteFailed;
    report.error = EROFS;
    return report;
}

// Creates the archive, lets add fill it and writes it; when add answers
// false (the job was stopped) nothing is written.
ZipReport zipInto(const QString& fullPath, const QString& password, CThreadForDoThings* job,
                  const std::function<bool(ZipArchive&, const ZipJobLink&)>& add)
{
    const ZipJobLink link = zipLinkFor(job);
    ZipArchive archive;
    // This comes before CreateZipFile2, so a refused target is not touched at all.
    if (CFunction::isAppResource(fullPath))
        return refusedInAppResources();
    if (!archive.CreateZipFile2(fullPath, password))
        return archive.report();
    // Every false from add is reported as Stopped, for which noticeText has no headline. A failure
    // the user should hear about therefore has to be recorded as an issue in the report, not
    // signalled by returning false.
    if (!add(archive, link)) {
        archive.CloseZipFile2WithoutWriting();
        archive.report().problem = ZipReport::Problem::Stopped;
        return archive.report();
    }
    archive.CloseZipFile2(link);
    return archive.report();
}

QString zipIssueText(const ZipReport::Issue& issue)
{
    // The switch has no default, so the return after it only serves a value outside the listed
    // reasons.
    switch (issue.reason) {
    case ZipReport::Reason::Outside: return zipText("zipEntryOutside");
    case ZipReport::Reason::LinkOut: return zipText("zipEntryLinkOut");
    case ZipReport::Reason::ThroughLink: return zipText("zipEntryThroughLink");
    case ZipReport::Reason::BadData: return zipText("zipEntryBadData");
    case ZipReport::Reason::WrongPassword: return zipText("zipEntryWrongPassword");
    case ZipReport::Reason::Reserved: return zipText("zipEntryReserved");
    case ZipReport::Reason::Unreadable:
        return CFileOperationNotice::getNoteFromError(issue.error, zipText("zipEntryUnreadable"));
    case ZipReport::Reason::WriteFailed:
        if (issue.error == ENOSPC)
            return zipText("zipNoSpace");
        return CFileOperationNotice::getNoteFromError(issue.error, zipText("zipEntryWriteFailed"));
    }
    return zipText("zipEntryBadData");
}
} // namespace

bool CUseZip::zipFileIsDecode(const QString& path)
{
    // The order matters: isEncrypted is asked only once the archive has opened.
    ZipArchive archive;
    return archive.UnzipOpenFile(path) && archive.isEncrypted();
}

bool CUseZip::unZipFullPathCheckPass(const QString& path, const QString& password)
{
    ZipArchive archive;
    if (!archive.UnzipOpenFile(path, password))
        return false;
    return archive.UnzipFileTestPassWordIsWrite();
}

ZipReport CUseZip::unZipFullPath(const QString& path, const QString& password, CThreadForDoThings* threadDoThings)
{
    // The folder is tested rather than the archive because the entries are written beside it.
    if (CFunction::isAppResource(QFileInfo(path).absolutePath()))
        return refusedInAppResources();
    ZipArchive archive;
    // When opening fails nothing is extracted, and the report returned is the one the open left
    // behind.
    if (archive.UnzipOpenFile(path, password))
        archive.UnzipFileTo(QFileInfo(path).absolutePath(), true, zipLinkFor(threadDoThings));
    return archive.report();
}

ZipReport CUseZip::zipFiles(const QStringList& paths, const QString& fullPath, const QString& password,
                            CThreadForDoThings* threadDoThings)
{
    // Capturing paths by reference is sound because zipInto runs the lambda before it returns.
    return zipInto(fullPath, password, threadDoThings, [&paths](ZipArchive& archive, const ZipJobLink& link) {
        for (const QString& path : paths) {
            // The stop is asked for before each item. Within a folder, addFolderToZip gets the
            // same link.
            if (link.stopped && link.stopped())
                return false;
            const QFileInfo info(path);
            const QString name = info.fileName();
            // A path ending in a slash has no file name: "/a/b/" gives an empty one and is
            // skipped, since the entry would have no name.
            if (name.isEmpty())
                continue;
            // isDir and exists both follow symbolic links, so a link to a folder is packed as a
            // folder. A link whose target is gone fails both tests and reaches the last branch,
            // where it is listed as unreadable.
            if (info.isDir()) {
                if (!archive.addFolderToZip(path, name, link))
                    return false;
            } else if (info.exists()) {
                archive.addFileToZip(path, name, link);
            } else if (info.isSymLink()) {
                archive.report().issues.append({name, ZipReport::Reason::Unreadable, ENOENT});
            }
        }
        return true;
    });
}

ZipReport CUseZip::zipFolder(const QString& folder, const QString& fullpath, const QString& password,
                             CThreadForDoThings* threadDoThings)
{
    return zipInto(fullpath, password, threadDoThings,
                   [&folder](ZipArchive& archive, const ZipJobLink& link) { return archive.addFolderToZip(folder, link); });
}

QString CUseZip::archiveName(const QString& folder, const QDateTime& now)
{
    // Both values go into one arg call, which fills the markers in a single pass. With chained
    // calls a folder named "a%2" would have its own "%2" replaced by the date.
    return QStringLiteral("%1%2.zip").arg(QFileInfo(folder).fileName(), CFunction::getDateTime(now));
}

QVariant CUseZip::zipFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    const QVariantList list = parameters.toList();
    const QString folder = list.value(0).toString();
    // The name is made once and used for both the path and the report. A second call to now()
    // could give a different time and so a name that matches no file.
    const QString name = archiveName(folder, now());
    ZipReport report = zipFolder(folder, folder + QLatin1Char('/') + name, zipPasswordAt(list, 1), &job);
    report.archiveName = name;
    return QVariant::fromValue(report);
}

QVariant CUseZip::zipSelectFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    // The order differs from zipFilesJob: the paths come first and the folder second, which moves
    // the password to place 2.
    const QVariantList list = parameters.toList();
    const QString folder = list.value(1).toString();
    const QString name = archiveName(folder, now());
    ZipReport report =
        zipFiles(list.value(0).toStringList(), folder + QLatin1Char('/') + name, zipPasswordAt(list, 2), &job);
    report.archiveName = name;
    return QVariant::fromValue(report);
}

QVariant CUseZip::unzipFilesJob(CThreadForDoThings& job, const QVariant& parameters, const QString&)
{
    const QVariantList list = parameters.toList();
    const QString archive = list.value(0).toString();
    const QString password = zipPasswordAt(list, 1);
    // One archive object is opened, tested and then extracted, so the password given at opening
    // serves all three steps.
    ZipArchive opened;
    if (!opened.UnzipOpenFile(archive, password))
        return QVariant::fromValue(opened.report());
    ZipReport answer;
    // The length of the list decides, not the password text. [archive] on an encrypted file
    // answers NeedsPassword, while [archive, ""] counts as a password given and is tested.
    // [archive] on a plain file goes straight to extraction.
    if (list.size() < 2 && opened.isEncrypted())
        answer.problem = ZipReport::Problem::NeedsPassword;
    else if (list.size() > 1 && !opened.UnzipFileTestPassWordIsWrite())
        answer.problem = ZipReport::Problem::WrongPassword;
    if (answer.problem != ZipReport::Problem::None)
        return QVariant::fromValue(answer);
    opened.UnzipFileTo(QFileInfo(archive).absolutePath(), true, zipLinkFor(&job));
    return QVariant::fromValue(opened.report());
}

ZipReport CUseZip::reportFromResult(const QVariant& data)
{
    // Data of another type gives a default report, which has no problem and no issues, so
    // noticeText stays null for it.
    return data.canConvert<ZipReport>() ? data.value<ZipReport>() : ZipReport();
}

QString CUseZip::noticeText(const ZipReport& report)
{
    QStringList lines;
    // At most one headline comes from the overall problem. A stopped run adds none, yet the issues
    // it collected are still listed below.
    switch (report.problem) {
    case ZipReport::Problem::CannotOpen: lines << zipText("zipArchiveDamaged"); break;
    case ZipReport::Problem::WrongPassword: lines << zipText("passwordError"); break;
    case ZipReport::Problem::WriteFailed:
        lines << (report.error == ENOSPC ? zipText("zipNoSpace")
                                         : CFileOperationNotice::getNoteFromError(report.error, zipText("zipWriteFailed")));
        break;
    case ZipReport::Problem::NeedsPassword: lines << zipText("pleaseEnterPassWord"); break;
    case ZipReport::Problem::NoSpace:
        lines << zipText("zipNeedsSpace")
                     .arg(COpenFile::getFileSize(quint64(report.needed)), COpenFile::getFileSize(quint64(report.available)));
        break;
    case ZipReport::Problem::Bomb: lines << zipText("zipBomb"); break;
    case ZipReport::Problem::None:
    case ZipReport::Problem::Stopped: break;
    }
    // One line per reason, naming the entries (the first few of many).
    constexpr qsizetype kNamesShown = 5;
    // The three lists run in parallel: one index stands for a reason, its names and its count.
    // Grouping is by the finished text, so two error codes with the same wording share a line, and
    // lines keep the order in which reasons first appeared.
    QStringList reasons;
    QList<QStringList> names;
    QList<int> counts;
    for (const ZipReport::Issue& issue : report.issues) {
        const QString reason = zipIssueText(issue);
        qsizetype at = reasons.indexOf(reason);
        if (at < 0) {
            reasons << reason;
            names << QStringList();
            counts << 0;
            at = reasons.size() - 1;
        }
        // The count goes on after the names stop. Seven entries with one reason give five names, a
        // count of 7 and the ending " (+2)".
        if (++counts[at] <= kNamesShown)
            names[at] << issue.name;
    }
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        QString line = reasons.at(i) + QStringLiteral(": ") + names.at(i).join(QStringLiteral(", "));
        if (counts.at(i) > kNamesShown)
            line += QStringLiteral(" (+%1)").arg(counts.at(i) - kNamesShown);
        lines << line;
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n'));
}

/*
 * Turns the outcomes and questions of file operations into texts in the user's language, looked up
 * by key. Single results go through a switch over their status, and a report is built from the
 * same texts, with failures that read alike gathered on one line. Nothing is stored between calls.
 */
#include "files/screens/CFileOperationNotice.h"

#include "foundation/engine/CLanguageManager.h"

#include <QList>
#include <QStringList>

#include <cerrno>

namespace {

using Status = CFileOperation::Status;
using NewKind = CFileOperation::NewKind;
using DeleteKind = CFileOperation::DeleteKind;

QString opText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

} // namespace

QString CFileOperationNotice::getNoteFromError(int error, const QString& beginText)
{
    // These three errors mean that the entry or its file system does not permit the change; others
    // add no detail.
    if (error == EACCES || error == EPERM || error == EROFS)
        return QStringLiteral("%1 (%2)").arg(beginText, opText("permissionErrorNote"));
    return beginText;
}

QString CFileOperationNotice::noticeText(const CFileOperation::Result& result)
{
    switch (result.status) {
    case Status::Done:
    // A stop was asked for by the user, so like success it needs no notice.
    case Status::Stopped: return QString();
    case Status::Exists: return opText("fileExits");
    case Status::IntoItself: return opText("moveIntoItself");
    case Status::Failed: return getNoteFromError(result.error, opText("operationFail"));
    case Status::BadName: return opText("fileNameError");
    case Status::Slash: return opText("nameHasSlash");
    case Status::Reserved: return opText("fileNameReserved");
    // No system error exists for an app resource, so EROFS is passed to get the permission note in
    // brackets.
    case Status::AppResource: return getNoteFromError(EROFS, opText("operationFail"));
    case Status::Outside: break;
    }
    // Reached by Outside. With no default label in the switch, a compiler can warn when a new
    // status has no case.
    return opText("operationFail");
}

QString CFileOperationNotice::alertTitle(CFileOperation::NewKind kind)
{
    switch (kind) {
    // Only this title has a place for the extension, filled with ".py".
    case NewKind::File: return opText("pleaseEnterTile").arg(QStringLiteral(".py"));
    case NewKind::Project: return opText("pleaseEnterProject");
    case NewKind::Folder:
    case NewKind::RtFile: break;
    }
    return opText("pleaseJustEnterTile");
}

QString CFileOperationNotice::alertPlaceholder(CFileOperation::NewKind kind)
{
    switch (kind) {
    case NewKind::File: return opText("untitled") + QStringLiteral(".py");
    case NewKind::RtFile: return opText("untitled") + QStringLiteral(".fwrt");
    case NewKind::Folder:
    case NewKind::Project: break;
    }
    return opText("untitled");
}

// The default count of -1 means unknown and picks the wording without a number, while 0 is still a
// count. With All and 3 the second part comes from "deleteAllFileCount" with 3 filled in.
// Selection ignores the count.
QString CFileOperationNotice::deleteConfirmText(CFileOperation::DeleteKind kind, int count)
{
    if (count >= 0 && kind != DeleteKind::Selection)
        return opText("doYouWantTo")
            + opText(kind == DeleteKind::All ? "deleteAllFileCount" : "deleteAllSearchFileCount").arg(count);
    const char* what = kind == DeleteKind::All ? "deleteAllFile"
        : kind == DeleteKind::SearchResults    ? "deleteAllSearchFile"
                                               : "delete";
    return opText("doYouWantTo") + opText(what);
}

QString CFileOperationNotice::noticeText(const CFileOperation::Report& report)
{
    // The two lists run in parallel: names[i] holds the entries that failed with texts[i].
    QStringList texts;
    QList<QStringList> names;
    for (const CFileOperation::Failure& f : report.failures) {
        CFileOperation::Result r;
        r.status = f.status;
        r.error = f.error;
        const QString t = noticeText(r);
        if (t.isEmpty())
            continue;
        // Groups by the finished text and not by status, so an app resource and a read-only
        // failure share a line. Failures Exists for a, permission for b and Exists for c give two
        // lines, the first naming "a, c", in order of first appearance.
        qsizetype i = texts.indexOf(t);
        if (i < 0) {
            texts.append(t);
            names.append(QStringList());
            i = texts.size() - 1;
        }
        names[i].append(f.name);
    }
    QStringList lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append(texts.at(i) + QStringLiteral(": ") + names.at(i).join(QStringLiteral(", ")));
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n'));
}

/*
 * Renames files that could not be read and collects their new names for a shared notice.
 * setAside() adds to the pending list under g_setAsideLock, and the first name in an empty list
 * posts showSetAsideNotice() to the main thread. That function takes the whole list and passes its
 * text to the shower. With no shower set, the names stay until takePending() is called.
 */
#include "foundation/engine/CSetAsideFiles.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/PlatformPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <utility>

namespace {

QMutex g_setAsideLock;
QStringList g_setAsidePending;

std::function<void(const QString&)>& noticeShower()
{
    // A local static is built on first use, so the order in which other statics start does not
    // matter.
    static std::function<void(const QString&)> shower;
    return shower;
}

void showSetAsideNotice()
{
    // Must come before takePending(), which empties the list: without a shower the names would be
    // lost.
    if (!noticeShower())
        return;
    const QStringList names = CSetAsideFiles::takePending();
    if (!names.isEmpty())
        noticeShower()(CSetAsideFiles::noticeText(names));
}

} // namespace

QString CSetAsideFiles::setAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // exists() follows links, so a link to nothing needs its own test. A second file of that name
    // in the same second gets "-1" after the stamp.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, target))
        return QString();
    QString shown = QDir(platform::PlatformPaths::home()).relativeFilePath(target);
    // A target outside the home folder would read as a chain of "../", so its full path is shown
    // instead.
    if (shown.startsWith(QLatin1String("../")))
        shown = target;
    QMutexLocker l(&g_setAsideLock);
    g_setAsidePending.append(shown);
    // Three files set aside in a row cause one post, and the notice names all three.
    if (g_setAsidePending.size() == 1)
        platform::MainThread::post(showSetAsideNotice);
    return target;
}

QStringList CSetAsideFiles::takePending()
{
    QMutexLocker l(&g_setAsideLock);
    // Leaves an empty list, so the next file set aside posts a new notice.
    return std::exchange(g_setAsidePending, QStringList());
}

QString CSetAsideFiles::noticeText(const QStringList& names)
{
    QStringList shown;
    for (QString name : names) {
        // A long name may break after its dots, dashes and slashes on a narrow alert.
        name.replace(QLatin1Char('.'), QStringLiteral(".\u200B"))
            .replace(QLatin1Char('-'), QStringLiteral("-\u200B"))
            .replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        shown << QStringLiteral("\"%1\"").arg(name);
    }
    const QString key = names.size() == 1 ? QStringLiteral("settingsSetAside") : QStringLiteral("settingsSetAsideMany");
    return CLanguageManager::getGlobalValueByKey(key).arg(shown.join(QStringLiteral(", ")));
}

void CSetAsideFiles::setNoticeShower(std::function<void(const QString&)> shower)
{
    noticeShower() = std::move(shower);
}

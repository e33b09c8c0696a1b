#include "app/CUpdateNewVersionDo.h"

#include "foundation/engine/CGlobals.h"
#include "platform/core/PlatformPaths.h"
#include "themes/screens/CDoChangeTheme.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Documents/otherfiles of older versions becomes Documents/KeepData/otherfiles.
// The entry is moved as it is: a link stays a link and what it points to
// stays where it is.
void moveOldOtherFiles()
{
    const QString documents = platform::PlatformPaths::documents();
    const QString old = documents + QStringLiteral("/otherfiles");
    const QFileInfo oldInfo(old);
    if (!oldInfo.exists() && !oldInfo.isSymLink())
        return;
    QDir().mkpath(documents + QStringLiteral("/KeepData"));
    const QString target = documents + QStringLiteral("/KeepData/otherfiles");
    // An empty folder made there in the meantime does not keep the files out.
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir() && !targetInfo.isSymLink() && QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        QDir().rmdir(target);
    // A failed move leaves the old folder where it was.
    QDir().rename(old, target);
}

} // namespace

void CUpdateNewVersionDo::checkUpdateNewVersionDo()
{
    CGlobals* g = CGlobals::getGlobals();
    const int v = g->getNewVersionUpdateData();
    if (v >= kDataVersion)
        return;
    if (v <= 2) {
        g->setEffectType(4, 0);
        CDoChangeTheme::changeToBeginTheme();
    } else if (v == 3 || v == 4) {
        CDoChangeTheme::changeToBeginTheme();
    }
    if (v != 7)
        g->setTabbarNames(CGlobals::defaultTabbarNames(), true);
    moveOldOtherFiles();
    // Marked done last: a launch cut short before this point does it again.
    g->setNewVersionUpdateData(kDataVersion);
}

/*
 * Builds the products page address from a picked host and the interface language, or gives a null
 * string when the setting is 0.
 */
#include "foundation/ui/CUseOpForCheckWebMain.h"

#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"

#include <QRandomGenerator>

namespace {

std::function<int(int)>& productHostPick()
{
    static std::function<int(int)> pick;
    return pick;
}

} // namespace

QStringList CUseOpForCheckWebMain::productHosts()
{
    return {QStringLiteral("tarnvel.org"), QStringLiteral("www.tarnvel.org")};
}

void CUseOpForCheckWebMain::setPickForTesting(std::function<int(int)> pick)
{
    productHostPick() = std::move(pick);
}

QString CUseOpForCheckWebMain::getTheWebUrl()
{
    if (CGlobals::getGlobals()->getIsUseWebApp() == 0)
        return QString();
    const QStringList hosts = productHosts();
    const int count = int(hosts.size());
    const auto& pick = productHostPick();
    // The random bound is exclusive: two hosts give 0 or 1.
    const int index = pick ? pick(count) : int(QRandomGenerator::global()->bounded(count));
    const QString page = CLanguageManager::isCn() ? QStringLiteral("/allapps/myproductscn.html")
                                                  : QStringLiteral("/allapps/myproductsen.html");
    // A replaced pick may answer out of range, so it is clamped: with two hosts, 5 becomes 1 and
    // -3 becomes 0.
    return QStringLiteral("https://") + hosts.value(qBound(0, index, count - 1)) + page;
}

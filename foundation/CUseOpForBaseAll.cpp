/*
 * Passes requests on to callbacks held in CScreenRegistry::pages(), so this code needs no
 * knowledge of the pages that serve them. A callback that is not set turns the call into a no-op.
 */
#include "foundation/CUseOpForBaseAll.h"

#include "foundation/CScreenRegistry.h"
#include "foundation/CUseOpForPubFuncs.h"

void CUseOpForBaseAll::doOpenMLGViewController(QWidget*, const QPoint&, platform::ViewController* andViewController)
{
    // The widget and the point are ignored, as this is only a notice.
    CUseOpForPubFuncs::showPagePlaceholder(QStringLiteral("pageTileMenu"), andViewController);
}

void CUseOpForBaseAll::clearLockData()
{
    if (const auto& clear = CScreenRegistry::pages().clearShowOnce)
        clear();
}

void CUseOpForBaseAll::ns2cProtocolDistribution(const QVariant& packet)
{
    if (const auto& distribute = CScreenRegistry::pages().protocolDistribution)
        distribute(packet);
}

/*
 * Forwards three calls to functions looked up in CScreenRegistry's pages at the moment of the
 * call, so callers need not know the screens behind them; where an entry is empty, the call
 * silently does nothing.
 */
#include "foundation/shell/CUseOpForBaseAll.h"

#include "foundation/shell/CScreenRegistry.h"

void CUseOpForBaseAll::doOpenMLGViewController(QWidget* view, const QPoint& andPoint,
                                               platform::ViewController* andViewController)
{
    if (const auto& open = CScreenRegistry::pages().tileMenu)
        open(view, andPoint, andViewController);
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

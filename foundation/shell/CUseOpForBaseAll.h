#pragma once
#include <QPoint>
#include <QVariant>

class QWidget;
namespace platform {
class ViewController;
}

// Calls whose targets the callers cannot reach directly.
class CUseOpForBaseAll {
public:
    // The tile menu centred on a point of a view, over the screen.
    static void doOpenMLGViewController(QWidget* view, const QPoint& andPoint,
                                        platform::ViewController* andViewController);
    // The lock screen of the return from the background is gone.
    static void clearLockData();
    // Hands a received peer packet to the nearby-transfer protocol.
    static void ns2cProtocolDistribution(const QVariant& packet);
};

/*
 * Gives the placeholder base the console's name, key and icon, and has the factory register the
 * new screen with CControllerManager before returning it.
 */
#include "console/CConsoleController.h"

#include "foundation/CControllerManager.h"

CConsoleController::CConsoleController(QObject* parent)
    : CPlaceholderMainController(QStringLiteral("CConsoleController"), QStringLiteral("console"), QStringLiteral("node/page-console.png"), parent)
{
}

CConsoleController* CConsoleController::createConsoleControllerForRunOnceCode()
{
    auto* c = new CConsoleController;
    CControllerManager::setConsoleController(c);
    return c;
}

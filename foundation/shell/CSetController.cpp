/*
 * Makes the settings screen and registers it with CControllerManager.
 */
#include "foundation/shell/CSetController.h"

#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"

CSetController::CSetController(const QString& nibName, QObject* parent) : CSetControllerBase(nibName, parent) {}

CSetController* CSetController::createSetController()
{
    // Made without a parent, so its lifetime is up to the code that receives it.
    auto* c = new CSetController(CFunction::changeNibName(QStringLiteral("CSetController")));
    CControllerManager::setSetController(c);
    return c;
}

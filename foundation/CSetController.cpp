/*
 * Creates the settings controller without a parent and registers it with CControllerManager before
 * returning it, so the registry holds the screen by the time the caller does.
 */
#include "foundation/CSetController.h"

#include "foundation/CControllerManager.h"
#include "foundation/CFunction.h"

CSetController::CSetController(const QString& nibName, QObject* parent) : CSetControllerBase(nibName, parent) {}

CSetController* CSetController::createSetController()
{
    auto* c = new CSetController(CFunction::changeNibName(QStringLiteral("CSetController")));
    CControllerManager::setSetController(c);
    return c;
}

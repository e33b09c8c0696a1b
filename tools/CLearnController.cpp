#include "tools/CLearnController.h"

#include "foundation/CControllerManager.h"
#include "foundation/CNavigationController.h"

CLearnController::CLearnController(QObject* parent)
    : CPlaceholderMainController(QStringLiteral("CLearnController"), QStringLiteral("learn"),
                                 QStringLiteral("node/page-learn.png"), parent)
{
}

CNavigationController* CLearnController::createLearnController()
{
    auto* c = new CLearnController;
    CControllerManager::setLearnController(c);
    auto* nav = new CNavigationController(c);
    nav->setNavigationBarHidden(true);
    return nav;
}

#include "editor/CTextEditController.h"

#include "foundation/CControllerManager.h"

CTextEditController::CTextEditController(QObject* parent)
    : CPlaceholderMainController(QStringLiteral("CTextEditController"), QStringLiteral("codeEditor"), QStringLiteral("node/page-editor.png"), parent)
{
}

CTextEditController* CTextEditController::createTextEditController()
{
    auto* c = new CTextEditController;
    CControllerManager::setTextEditController(c);
    return c;
}

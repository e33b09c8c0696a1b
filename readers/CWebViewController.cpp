/*
 * Builds the web tab's controller from fixed placeholder values; the factory also registers each
 * one it makes with CControllerManager before returning it.
 */
#include "readers/CWebViewController.h"

#include "foundation/CControllerManager.h"

CWebViewController::CWebViewController(QObject* parent)
    : CPlaceholderMainController(QStringLiteral("CWebViewController"), QStringLiteral("netWork"), QStringLiteral("tabbar/3.png"), parent)
{
}

CWebViewController* CWebViewController::createWebViewController()
{
    auto* c = new CWebViewController;
    CControllerManager::setWebViewController(c);
    return c;
}

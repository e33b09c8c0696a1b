/*
 * Holds the current screen of each slot in one shared object through weak pointers, so a screen
 * destroyed elsewhere reads as null.
 */
#include "foundation/shell/CControllerManager.h"

#include "platform/widgets/ViewController.h"

CControllerManager* CControllerManager::getControllerManager()
{
    static CControllerManager* manager = new CControllerManager;
    return manager;
}

void CControllerManager::hold(QPointer<platform::ViewController>& slot, platform::ViewController* c)
{
    // Registering the same screen again has to stop here, otherwise it would count as the replaced
    // one below and be deleted.
    if (slot == c)
        return;
    platform::ViewController* old = slot;
    slot = c;
    // The registry keeps a screen nobody else owns; the one it replaces is
    // released unless someone else holds it.
    if (c && !c->parent())
        c->setParent(this);
    // Only a screen owned by this registry and not being presented is deleted, and deleteLater
    // lets calls still running on it finish first.
    if (old && old->parent() == this && !old->presentingViewController())
        old->deleteLater();
}

void CControllerManager::setScreen(Slot slot, platform::ViewController* c)
{
    CControllerManager* m = getControllerManager();
    m->hold(m->m_Screens[int(slot)], c);
}

platform::ViewController* CControllerManager::getScreen(Slot slot)
{
    return getControllerManager()->m_Screens[int(slot)].data();
}

void CControllerManager::clearForTesting()
{
    for (QPointer<platform::ViewController>& slot : getControllerManager()->m_Screens)
        slot = nullptr;
}

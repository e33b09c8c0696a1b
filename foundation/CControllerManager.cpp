/*
 * Keeps the current instance of each main screen and decides who deletes it. The setters generated
 * by REGISTRY_ENTRY pass their slot to hold, which swaps the pointer, adopts a screen without a
 * parent and releases the old one if the registry owns it. The getters read the same slots.
 */
#include "foundation/CControllerManager.h"

#include "console/CConsoleController.h"
#include "editor/CTextEditController.h"
#include "foundation/CMainController.h"
#include "foundation/CSetController.h"
#include "foundation/CStartController.h"
#include "readers/CWebViewController.h"
#include "tools/CLearnController.h"
#include "transfer/CBluetoothFriend.h"

CControllerManager* CControllerManager::getControllerManager()
{
    // Created on first use and not deleted, so screens parented to it are not destroyed by static
    // cleanup at exit.
    static CControllerManager* manager = new CControllerManager;
    return manager;
}

void CControllerManager::hold(QPointer<platform::ViewController>& slot, platform::ViewController* c)
{
    if (slot == c)
        return;
    platform::ViewController* old = slot;
    slot = c;
    // The registry keeps a screen nobody else owns; the one it replaces is
    // released unless someone else holds it.
    if (c && !c->parent())
        c->setParent(this);
    // A screen that is still presented is left alone. deleteLater waits for the event loop, so a
    // screen may replace itself from its own code.
    if (old && old->parent() == this && !old->presentingViewController())
        old->deleteLater();
}

// The downcast holds because a slot is filled through the setter of the same Type.
#define REGISTRY_ENTRY(Type, Name, Field)                                                                \
    void CControllerManager::set##Name(Type* c) { getControllerManager()->hold(getControllerManager()->Field, c); } \
    Type* CControllerManager::get##Name() { return static_cast<Type*>(getControllerManager()->Field.data()); }

REGISTRY_ENTRY(CStartController, StartController, m_StartController)
REGISTRY_ENTRY(CMainController, MainController, m_MainController)
REGISTRY_ENTRY(CSetController, SetController, m_SetController)
REGISTRY_ENTRY(platform::ViewController, InterfaceController, m_InterfaceController)
REGISTRY_ENTRY(CTextEditController, TextEditController, m_TextEditController)
REGISTRY_ENTRY(CConsoleController, ConsoleController, m_ConsoleController)
REGISTRY_ENTRY(CLearnController, LearnController, m_LearnController)
REGISTRY_ENTRY(CWebViewController, WebViewController, m_WebViewController)
REGISTRY_ENTRY(CBluetoothFriend, BluetoothFriend, m_BluetoothFriend)

#undef REGISTRY_ENTRY

void CControllerManager::clearForTesting()
{
    CControllerManager* m = getControllerManager();
    // This empties the pointers without deleting screens; those the registry adopted stay its
    // children.
    for (auto* slot : {&m->m_StartController, &m->m_MainController, &m->m_SetController, &m->m_InterfaceController,
                       &m->m_TextEditController, &m->m_ConsoleController, &m->m_LearnController,
                       &m->m_WebViewController, &m->m_BluetoothFriend})
        *slot = nullptr;
}

/*
 * Broadcasts a changed setting to the main screens found in CControllerManager. mainScreens
 * collects them in a fixed order, and each flush method walks that list and calls the matching
 * change method. The back view, colour and language broadcasts pass over screens whose view is not
 * loaded, and also reach the main controller, which is not in the list. The gesture and transition
 * broadcasts take one further page from the caller.
 */
#include "foundation/CUserOpToFlush.h"

#include "appearance/CEffectManagerNew.h"
#include "foundation/CAnimationViewController.h"
#include "foundation/CBaseMainController.h"
#include "foundation/CControllerManager.h"
#include "foundation/CFunction.h"
#include "foundation/CGlobals.h"
#include "foundation/CMainController.h"
#include "foundation/CSetController.h"

namespace {

// The main screens in the order the broadcasts reach them.
QList<CBaseMainController*> mainScreens()
{
    // Collected anew on each call, so screens registered or removed since the last broadcast are
    // accounted for.
    QList<CBaseMainController*> out;
    using Slot = CControllerManager::Slot;
    for (Slot slot : {Slot::SetController, Slot::TextEditController, Slot::LearnController, Slot::WebViewController,
                      Slot::BluetoothFriend, Slot::ConsoleController}) {
        // The cast gives null for an empty slot and for a screen of another class, and both are
        // left out.
        if (auto* c = qobject_cast<CBaseMainController*>(CControllerManager::getScreen(slot)))
            out << c;
    }
    return out;
}

} // namespace

void CUserOpToFlush::flushBackView()
{
    for (CBaseMainController* c : mainScreens()) {
        if (c->isViewLoaded()) {
            c->view()->update();
            c->changeNavigationBarBack();
        }
    }
    if (CMainController* main = CControllerManager::getMainController())
        main->changeBackImage();
}

void CUserOpToFlush::flushTextColor()
{
    if (CMainController* main = CControllerManager::getMainController())
        main->changeTextColor();
    for (CBaseMainController* c : mainScreens()) {
        if (c->isViewLoaded())
            c->changeTextColor();
    }
}

void CUserOpToFlush::flushLanguage()
{
    // Comes before any screen is told, so that what it clears is already gone when their
    // changeLanguage runs.
    CFunction::clearFullPathName();
    if (CMainController* main = CControllerManager::getMainController())
        main->changeLanguage();
    for (CBaseMainController* c : mainScreens()) {
        if (c->isViewLoaded())
            c->changeLanguage();
    }
}

void CUserOpToFlush::flushAnimation()
{
    if (CSetController* set = CControllerManager::getSetController())
        set->startAnimation();
}

void CUserOpToFlush::clearChangeInterfaceGestures(platform::ViewController* controller)
{
    // Unlike the flushes above, this does not test isViewLoaded, so removeTheBackViewAllGestures
    // also runs on screens whose view is not loaded.
    for (CBaseMainController* c : mainScreens())
        c->removeTheBackViewAllGestures();
    if (auto* page = qobject_cast<CAnimationViewController*>(controller))
        page->removeTheBackViewAllGestures();
}

void CUserOpToFlush::flushChangeInterfaceAnimation(bool isTypeOnly, platform::ViewController* con)
{
    if (isTypeOnly) {
        // A change of type alone leaves the screens untouched; at most the new effect manager is
        // prepared.
        if (CGlobals::getGlobals()->checkEffectIos7New())
            CEffectManagerNew::checkAndCreateEffectManagerNew();
        return;
    }
    // The settings screen is handled first and alone gets true as the first flag. The loop leaves
    // it out, or a second call would follow with false.
    if (CSetController* set = CControllerManager::getSetController())
        set->changeEffectTypeAndSectionDoIsCreate(true, false, false);
    for (CBaseMainController* c : mainScreens()) {
        if (c != CControllerManager::getSetController())
            c->changeEffectTypeAndSectionDoIsCreate(false, false, false);
    }
    // The caller's page is the only one to get true for the last two flags. If it is also a main
    // screen, this is its second call.
    if (auto* page = qobject_cast<CAnimationViewController*>(con))
        page->changeEffectTypeAndSectionDoIsCreate(false, true, true);
}

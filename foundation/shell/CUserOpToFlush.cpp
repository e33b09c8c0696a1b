/*
 * Passes a changed setting on to screens that are already open. A broadcast walks a list of slots
 * in CControllerManager, calls a method on the screens it finds there and, where pages outside the
 * slots take part, runs their hooks from a static table filled by registerPage. Some broadcasts
 * reach only screens whose view is loaded, while others also reach screens without a view yet. The
 * table has no lock, so registering and broadcasting belong on the same thread.
 */
#include "foundation/shell/CUserOpToFlush.h"

#include "appearance/CEffectManagerNew.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMainController.h"
#include "platform/core/NotificationCenter.h"

#include <QPointer>

#include <initializer_list>

namespace {

using Slot = CControllerManager::Slot;
using Page = CUserOpToFlush::Page;
using Hooks = CUserOpToFlush::Hooks;

struct PageEntry {
    // Without this flag an entry that was never filled would look like a page registered without
    // an owner.
    bool registered = false;
    // Remembers that an owner was given. The QPointer is null both when there was none and when
    // the owner has been destroyed, and only the second case ends the page's part.
    bool owned = false;
    QPointer<QObject> owner;
    Hooks hooks;
};

PageEntry& entry(Page page)
{
    // Indexed by the enum's value, EditFile 0 to AudioPlayer 2, so a new Page value needs a larger
    // array.
    static PageEntry entries[3];
    return entries[int(page)];
}

// The hook of a page that exists, or an empty one.
std::function<void()> hook(Page page, std::function<void()> Hooks::*which)
{
    const PageEntry& e = entry(page);
    // The hooks stay stored after the owner dies and may still refer to it, so they must not be
    // handed out then.
    if (!e.registered || (e.owned && !e.owner))
        return {};
    return e.hooks.*which;
}

// Runs a copy of the hook, so a hook that registers or removes its own page does not destroy the
// function being run.
void call(Page page, std::function<void()> Hooks::*which)
{
    if (const std::function<void()> f = hook(page, which))
        f();
}

CBaseMainController* screen(Slot slot)
{
    // The cast gives null for an empty slot and for a screen of another type; both are then
    // skipped.
    return qobject_cast<CBaseMainController*>(CControllerManager::getScreen(slot));
}

// Each live main screen of the slots, in that order.
template <class F>
void each(std::initializer_list<Slot> which, F f)
{
    for (Slot slot : which) {
        if (CBaseMainController* c = screen(slot))
            f(c);
    }
}

// A screen whose view is not made yet takes its look when it is.
template <class F>
void eachLoaded(std::initializer_list<Slot> which, F f)
{
    each(which, [&](CBaseMainController* c) {
        if (c->isViewLoaded())
            f(c);
    });
}

} // namespace

void CUserOpToFlush::registerPage(Page page, QObject* owner, const Hooks& hooks)
{
    // All four fields are overwritten, so a hook left out the second time is gone, not kept from
    // before.
    PageEntry& e = entry(page);
    e.registered = true;
    e.owned = owner != nullptr;
    e.owner = owner;
    e.hooks = hooks;
}

void CUserOpToFlush::removePage(Page page)
{
    // Also frees the functions and what they captured; for a page that is not registered nothing
    // changes.
    entry(page) = PageEntry();
}

void CUserOpToFlush::flushBackView()
{
    eachLoaded({Slot::SetController, Slot::TextEditController, Slot::LearnController, Slot::WebViewController,
                Slot::BluetoothFriend, Slot::ConsoleController},
               [](CBaseMainController* c) {
                   c->view()->update();
                   c->changeNavigationBarBack();
               });
    // The main controller is fetched by its own getter and not through a slot, so it has its own
    // null check here and in the next two broadcasts.
    if (CMainController* main = CControllerManager::getMainController())
        main->changeBackImage();
    call(Page::FileBrowser, &Hooks::backView);
}

void CUserOpToFlush::flushTextColor()
{
    if (CMainController* main = CControllerManager::getMainController())
        main->changeTextColor();
    eachLoaded({Slot::SetController, Slot::TextEditController, Slot::LearnController, Slot::WebViewController,
                Slot::BluetoothFriend, Slot::ConsoleController},
               [](CBaseMainController* c) { c->changeTextColor(); });
    call(Page::FileBrowser, &Hooks::textColor);
    call(Page::AudioPlayer, &Hooks::textColor);
    // Code lines carry their own colour mark, so the editors and the console are marked as well,
    // even those whose view is not loaded.
    flushHadChangeColorOrFont();
}

void CUserOpToFlush::flushLanguage()
{
    // Runs before any receiver is told, so no screen changes its texts ahead of it.
    CFunction::clearFullPathName();
    if (CMainController* main = CControllerManager::getMainController())
        main->changeLanguage();
    eachLoaded({Slot::SetController, Slot::TextEditController, Slot::LearnController, Slot::WebViewController,
                Slot::BluetoothFriend},
               [](CBaseMainController* c) { c->changeLanguage(); });
    call(Page::FileBrowser, &Hooks::language);
    // Kept apart from the list above so that the console comes after the file browser.
    eachLoaded({Slot::ConsoleController}, [](CBaseMainController* c) { c->changeLanguage(); });
    call(Page::AudioPlayer, &Hooks::language);
    // Posted once the screens and hooks above have finished, so a listener finds them already
    // changed.
    platform::NotificationCenter::defaultCenter().post(languageChangedNotice());
}

QString CUserOpToFlush::languageChangedNotice()
{
    return QStringLiteral("CUserOpToFlushLanguageChanged");
}

void CUserOpToFlush::flushAnimation()
{
    each({Slot::SetController}, [](CBaseMainController* c) { c->startAnimation(); });
}

void CUserOpToFlush::flushHadChangeParserUnitLists()
{
    // Two separate walks put the single-file editor's hook between the text editor and the
    // console.
    each({Slot::TextEditController}, [](CBaseMainController* c) { c->changeIsChangeTextParserUnitListYes(); });
    call(Page::EditFile, &Hooks::parserUnitLists);
    each({Slot::ConsoleController}, [](CBaseMainController* c) { c->changeIsChangeTextParserUnitListYes(); });
}

void CUserOpToFlush::flushHadChangeColorOrFont()
{
    each({Slot::TextEditController}, [](CBaseMainController* c) { c->changeIsChangeLineTextColorOrFontYes(); });
    call(Page::EditFile, &Hooks::colorOrFont);
    each({Slot::ConsoleController}, [](CBaseMainController* c) { c->changeIsChangeLineTextColorOrFontYes(); });
}

void CUserOpToFlush::clearChangeInterfaceGestures(platform::ViewController* controller)
{
    each({Slot::BluetoothFriend, Slot::ConsoleController, Slot::SetController, Slot::LearnController,
          Slot::TextEditController, Slot::WebViewController},
         [](CBaseMainController* c) { c->removeTheBackViewAllGestures(); });
    call(Page::AudioPlayer, &Hooks::clearGestures);
    // The page passed in may lie outside the slots, so it is told separately; null or another type
    // is skipped. A page that is also in a slot can be told twice.
    if (auto* page = qobject_cast<CAnimationViewController*>(controller))
        page->removeTheBackViewAllGestures();
}

void CUserOpToFlush::flushChangeInterfaceAnimation(bool isTypeOnly, platform::ViewController* con)
{
    // With isTypeOnly no screen is told; at most the effect manager's check runs.
    if (isTypeOnly) {
        if (CGlobals::getGlobals()->checkEffectIos7New())
            CEffectManagerNew::checkAndCreateEffectManagerNew();
        return;
    }
    // The settings screen alone gets true as the first flag. The page passed in comes last with
    // (false, true, true), so its values follow any it got through a slot.
    each({Slot::SetController}, [](CBaseMainController* c) { c->changeEffectTypeAndSectionDoIsCreate(true, false, false); });
    each({Slot::LearnController, Slot::TextEditController, Slot::WebViewController, Slot::BluetoothFriend,
          Slot::ConsoleController},
         [](CBaseMainController* c) { c->changeEffectTypeAndSectionDoIsCreate(false, false, false); });
    call(Page::AudioPlayer, &Hooks::interfaceAnimation);
    if (auto* page = qobject_cast<CAnimationViewController*>(con))
        page->changeEffectTypeAndSectionDoIsCreate(false, true, true);
}

void CUserOpToFlush::flushTheKOKeyBoard()
{
    each({Slot::TextEditController, Slot::ConsoleController}, [](CBaseMainController* c) { c->refreshKOKeyBoardRow(); });
    call(Page::EditFile, &Hooks::keyRowLabels);
}

void CUserOpToFlush::flushUseCreateTheKOKeyBoard()
{
    // Goes to the same receivers in the same order as flushTheKOKeyBoard, but the rows are made
    // again instead of getting new labels.
    each({Slot::TextEditController, Slot::ConsoleController}, [](CBaseMainController* c) { c->recreateKOKeyBoardRow(); });
    call(Page::EditFile, &Hooks::keyRowRecreate);
}

void CUserOpToFlush::flushTheKOKeyBoardIsShow()
{
    each({Slot::TextEditController, Slot::ConsoleController},
         [](CBaseMainController* c) { c->refreshKOKeyBoardIsShow(); });
    call(Page::EditFile, &Hooks::keyRowIsShow);
}

void CUserOpToFlush::flushCloseHelp()
{
    each({Slot::SetController}, [](CBaseMainController* c) { c->changeIsNeedHelp(); });
}

void CUserOpToFlush::clearOrShowAds(bool isShow)
{
    for (Slot slot : {Slot::LearnController, Slot::WebViewController, Slot::SetController, Slot::StartController,
                      Slot::BluetoothFriend, Slot::ConsoleController}) {
        // Casts to CAnimationViewController directly instead of using screen(), so a slot is not
        // limited to CBaseMainController screens here.
        if (auto* c = qobject_cast<CAnimationViewController*>(CControllerManager::getScreen(slot)))
            c->setIsShowAds(isShow);
    }
    const PageEntry& editFile = entry(Page::EditFile);
    if (editFile.registered) {
        // Hooks has no entry for the banner, so the owner itself is switched. A page registered
        // without an owner, or whose owner is gone, gives null and is skipped.
        if (auto* c = qobject_cast<CAnimationViewController*>(editFile.owner.data()))
            c->setIsShowAds(isShow);
    }
}

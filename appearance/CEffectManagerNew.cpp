/*
 * Keeps one manager for the process, which owns the current animation controller and a swipe
 * controller that lives as long as the manager. checkAndCreateEffectManagerNew() creates it on
 * demand and brings the animation in line with the chosen type. Until that has run in section 0,
 * and again after clearing, getEffectManagerNew() returns null.
 */
#include "appearance/CEffectManagerNew.h"

#include "appearance/CECardsAnimationController.h"
#include "appearance/CEExplodeAnimationController.h"
#include "appearance/CEFlipAnimationController.h"
#include "appearance/CEFoldAnimationController.h"
#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEPortalAnimationController.h"
#include "appearance/CETurnAnimationController.h"
#include "foundation/engine/CGlobals.h"

namespace {
CEffectManagerNew* g_manager = nullptr;
}

CEffectManagerNew::CEffectManagerNew() : m_Swipe(std::make_unique<CEHorizontalSwipeInteractionController>()) {}

void CEffectManagerNew::checkAndCreateEffectManagerNew()
{
    // Another section leaves an existing manager as it is; it is not deleted here.
    if (CGlobals::getGlobals()->getEffectSection() != 0)
        return;
    if (!g_manager)
        g_manager = new CEffectManagerNew;
    g_manager->createAnimationController(CGlobals::getGlobals()->getEffectType());
}

void CEffectManagerNew::clearEffectManagerNew()
{
    // This also destroys both controllers, so pointers obtained from the manager end here. The
    // next manager starts at type -1 and builds its animation anew.
    delete g_manager;
    g_manager = nullptr;
}

CEffectManagerNew* CEffectManagerNew::getEffectManagerNew()
{
    return g_manager;
}

CEBaseInteractionController* CEffectManagerNew::baseInteractionController() const
{
    return m_Swipe.get();
}

void CEffectManagerNew::createAnimationController(int type)
{
    // An unchanged type keeps the same instance, along with the flags and duration set on it.
    if (type == m_CopyEffectType)
        return;
    m_CopyEffectType = type;
    std::unique_ptr<CEReversibleAnimationController> made;
    switch (type) {
    case 0: made = std::make_unique<CECardsAnimationController>(); break;
    case 1: made = std::make_unique<CEFoldAnimationController>(); break;
    case 2: made = std::make_unique<CEExplodeAnimationController>(); break;
    case 3: made = std::make_unique<CEFlipAnimationController>(); break;
    case 4: made = std::make_unique<CETurnAnimationController>(); break;
    case 5: made = std::make_unique<CEPortalAnimationController>(); break;
    // The earlier animation stays in place although the new type is recorded: after 3 and then 9,
    // the type 3 object remains, and asking for 3 again builds a fresh one.
    default: return;
    }
    m_Animation = std::move(made);
}

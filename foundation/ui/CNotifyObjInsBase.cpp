/*
 * Keeps one shared reference to a delegate; storing another, or null, drops the former, which dies
 * unless owned elsewhere.
 */
#include "foundation/ui/CNotifyObjInsBase.h"

namespace {
std::shared_ptr<CNotifyObjInsBase> g_held;
}

void CNotifyObjInsBase::setNotifyObjInsBase(std::shared_ptr<CNotifyObjInsBase> object)
{
    g_held = std::move(object);
}

void CNotifyObjInsBase::clearNotifyObjInsBase()
{
    g_held.reset();
}

CNotifyObjInsBase* CNotifyObjInsBase::getNotifyObjInsBase()
{
    return g_held.get();
}

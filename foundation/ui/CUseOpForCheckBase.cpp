/*
 * Passes connection questions to the platform layer, for an answer at once or through a callback
 * later.
 */
#include "foundation/ui/CUseOpForCheckBase.h"

#include "platform/core/Reachability.h"

bool CUseOpForCheckBase::baseNetJudge()
{
    return platform::Reachability::isReachable();
}

void CUseOpForCheckBase::baseNetJudgeSoon(QObject* context, std::function<void(bool reachable)> then)
{
    platform::Reachability::whenKnown(context, std::move(then));
}

#include "foundation/ui/CUseOpForCheckBase.h"

#include "platform/core/Reachability.h"

bool CUseOpForCheckBase::baseNetJudge()
{
    return platform::Reachability::isReachable();
}

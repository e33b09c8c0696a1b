/*
 * Answers whether the network is reachable by asking platform::Reachability on each call, keeping
 * no result.
 */
#include "foundation/CUseOpForCheckBase.h"

#include "platform/Reachability.h"

bool CUseOpForCheckBase::baseNetJudge()
{
    return platform::Reachability::isReachable();
}

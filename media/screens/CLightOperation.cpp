/*
 * Answers questions about the torch and switches it through the current camera, which each call
 * looks up afresh, so no state is kept here. Both switches read the torch's state first and send
 * no request when it is already as wanted.
 */
#include "media/screens/CLightOperation.h"

#include "platform/media/CodeCamera.h"

bool CLightOperation::checkHaveLight()
{
    return platform::CodeCamera::current()->hasTorch();
}

bool CLightOperation::isLightOn()
{
    platform::CodeCamera* camera = platform::CodeCamera::current();
    return camera->hasTorch() && camera->isTorchOn();
}

bool CLightOperation::openLight()
{
    platform::CodeCamera* camera = platform::CodeCamera::current();
    if (!camera->hasTorch())
        return false;
    if (camera->isTorchOn())
        return true;
    return camera->setTorch(true);
}

bool CLightOperation::closeLight()
{
    platform::CodeCamera* camera = platform::CodeCamera::current();
    if (!camera->hasTorch())
        return false;
    if (!camera->isTorchOn())
        return true;
    return camera->setTorch(false);
}

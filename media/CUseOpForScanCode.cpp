/*
 * Opens the code scanning page over a controller, or shows a note when a camera is present but
 * CFunction reports it as not open.
 */
#include "media/CUseOpForScanCode.h"

#include "appearance/CEffectManager.h"
#include "foundation/CFunction.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CNotifyForDoSetting.h"
#include "foundation/CSysScanControllerDelegate.h"
#include "media/CScanBarCode.h"
#include "media/CSysScanController.h"
#include "platform/CodeCamera.h"
#include "platform/ViewController.h"

void CUseOpForScanCode::scanCodeIos7(platform::ViewController* controller, CSysScanControllerDelegate* delegate)
{
    // Without any camera the page still opens; only a camera that is present can hold it back.
    if (platform::CodeCamera::current()->hasCamera() && !CFunction::cameraIsOpen()) {
        CNotifyForDoSetting::doNotifyForSetting(CLanguageManager::getGlobalValueByKey(QStringLiteral("cameraOpenNote")));
        return;
    }
    CEffectManager::presentViewControllerEffect(CSysScanController::createSysScanController(delegate), controller);
}

void CUseOpForScanCode::scanCodeIos7(platform::ViewController* controller)
{
    // A controller that is not a scan delegate itself is given a CScanBarCodeNormalDel to take its
    // place.
    auto* delegate = dynamic_cast<CSysScanControllerDelegate*>(controller);
    scanCodeIos7(controller, delegate ? delegate : CScanBarCodeNormalDel::createScanBarCodeNormalDel());
}

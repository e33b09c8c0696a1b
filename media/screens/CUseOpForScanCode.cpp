/*
 * Opens the scanner over a screen once camera access is settled, and picks who takes the result.
 * The one-argument form only chooses the delegate and passes on to the other, which checks access
 * and presents the page.
 */
#include "media/screens/CUseOpForScanCode.h"

#include "appearance/CEffectManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotifyForDoSetting.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "media/screens/CScanBarCode.h"
#include "media/screens/CSysScanController.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/ViewController.h"

void CUseOpForScanCode::scanCodeIos7(platform::ViewController* controller, CSysScanControllerDelegate* delegate)
{
    // Access is asked about only where a camera exists; without one the scanner still opens for
    // photos.
    if (platform::CodeCamera::current()->hasCamera() && !CFunction::cameraIsOpen()) {
        CNotifyForDoSetting::doNotifyForSetting(CLanguageManager::getGlobalValueByKey(QStringLiteral("cameraOpenNote")));
        return;
    }
    CEffectManager::presentViewControllerEffect(CSysScanController::createSysScanController(delegate), controller);
}

void CUseOpForScanCode::scanCodeIos7(platform::ViewController* controller)
{
    // The cast gives null for a screen that is no scan delegate, and the shared receiver then
    // steps in.
    auto* delegate = dynamic_cast<CSysScanControllerDelegate*>(controller);
    scanCodeIos7(controller, delegate ? delegate : CScanBarCodeNormalDel::createScanBarCodeNormalDel());
}

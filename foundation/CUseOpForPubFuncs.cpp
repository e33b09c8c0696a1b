#include "foundation/CUseOpForPubFuncs.h"

#include "appearance/CEffectManager.h"
#include "foundation/CLanguageChooseController.h"

void CUseOpForPubFuncs::showLanguangController(platform::ViewController* controller)
{
    CEffectManager::presentViewControllerEffect(CLanguageChooseController::createLanguageChooseController(), controller);
}

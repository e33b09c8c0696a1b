/*
 * Carries out the answer to the rating prompt: button 0 opens the rating and updates the rating
 * state in CGlobals.
 */
#include "foundation/shell/CNotifyObjForNoteMakeScore.h"

#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CUseOpForDoSomeThing.h"

CNotifyObjForNoteMakeScore* CNotifyObjForNoteMakeScore::createNotifyObjIns()
{
    auto obj = std::make_shared<CNotifyObjForNoteMakeScore>();
    setNotifyObjInsBase(obj);
    // The plain pointer is valid only while the shared pointer handed over above is kept.
    return obj.get();
}

void CNotifyObjForNoteMakeScore::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    if (clickedButtonAtIndex != 0)
        return;
    CUseOpForDoSomeThing::useToMakeScore();
    CGlobals* g = CGlobals::getGlobals();
    g->setIsThisVersionNeedToScore(false, true);
    g->changeOpenNumNoNoteRate();
}

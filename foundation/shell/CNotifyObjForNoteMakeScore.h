/*
 * Declares a prompt handler whose factory shares ownership with the base and returns a plain
 * pointer.
 */
#pragma once
#include "foundation/ui/CNotifyObjInsBase.h"

// The rate-the-app prompt's answer.
class CNotifyObjForNoteMakeScore : public CNotifyObjInsBase {
public:
    static CNotifyObjForNoteMakeScore* createNotifyObjIns();
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
};

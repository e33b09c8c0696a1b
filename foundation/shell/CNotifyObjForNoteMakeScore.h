#pragma once
#include "foundation/core/CNotifyObjInsBase.h"

// The rate-the-app prompt's answer.
class CNotifyObjForNoteMakeScore : public CNotifyObjInsBase {
public:
    static CNotifyObjForNoteMakeScore* createNotifyObjIns();
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
};

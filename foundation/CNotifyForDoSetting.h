#pragma once
#include "foundation/CNotifyObjInsBase.h"

// The alert that sends the user to the settings of the app when a
// permission is missing.
class CNotifyForDoSetting : public CNotifyObjInsBase {
public:
    // The format's "%@" is filled with the app's name.
    static void doNotifyForSetting(const QString& format);
    static CNotifyForDoSetting* createNotifyObjIns();
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
};

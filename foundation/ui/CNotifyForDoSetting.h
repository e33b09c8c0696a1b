#pragma once
#include "foundation/ui/CNotifyObjInsBase.h"

// The alert shown when a device the app needs (camera, microphone) cannot be
// used. Its "setup" button explains where such access is managed: a desktop
// has no per-app permission settings to open.
class CNotifyForDoSetting : public CNotifyObjInsBase {
public:
    // The format's "%@" is filled with the app's name.
    static void doNotifyForSetting(const QString& format);
    static CNotifyForDoSetting* createNotifyObjIns();
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
};

#pragma once
#include <QtGlobal>

namespace platform {
class AlertController;
}

// Receives the button an alert's user tapped; the confirming button is 0.
class CNotifyDelegate {
public:
    virtual ~CNotifyDelegate() = default;
    virtual void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) {}
};

#pragma once
#include <QString>
#include <QStringList>

namespace platform {
class ViewController;
}

// The message composer: an sms: link handed to the desktop.
class CUserOpForSendSms {
public:
    static void showMesageCompose(const QStringList& recipients, const QString& content,
                                  platform::ViewController* controller);
    // The toast of a result code: 0 cancelled, 1 sent, 2 failed.
    static void showMessageSendResult(int result);
};

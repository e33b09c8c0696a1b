/*
 * Hands a text message to the desktop through platform::MessageComposer and shows at once whether
 * that worked; a separate method turns result codes into toasts.
 */
#include "foundation/shell/CUserOpForSendSms.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/MailComposer.h"

namespace {

QString smsText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

} // namespace

void CUserOpForSendSms::showMesageCompose(const QStringList& recipients, const QString& content,
                                          platform::ViewController*)
{
    if (platform::MessageComposer::compose(recipients, content))
        CNotifyController::notify(smsText(QStringLiteral("smsOpened")));
    else
        CMBProgressHUD::showHudAutoHideWithText(smsText(QStringLiteral("cannotSendSms")));
}

void CUserOpForSendSms::showMessageSendResult(int result)
{
    // The order of the keys is the meaning of the codes: 1 is sent here, while in the mail's list
    // 1 is saved. Codes outside 0 to 2 show nothing.
    static const char* const keys[] = {"smsCancel", "smsSendSuccess", "smsSendFail"};
    if (result >= 0 && result < 3)
        CNotifyController::notify(smsText(QString::fromLatin1(keys[result])));
}

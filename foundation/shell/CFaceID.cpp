/*
 * Answers a biometric check with a posted "not supported" call.
 */
#include "foundation/shell/CFaceID.h"

#include "platform/core/MainThread.h"

void CFaceID::startCFaceIDWithMessage(const QString&, const QString&, CFaceIDDelegate* delegate, QObject* context)
{
    if (!delegate || !context)
        return;
    // The delegate is a raw pointer that cannot be watched, so the context's life stands for it:
    // the delegate has to live at least as long as the context.
    QPointer<QObject> alive(context);
    platform::MainThread::post(
        [alive, delegate] {
            if (alive)
                delegate->faceIDAuthorizeNotSupport();
        },
        context);
}

#pragma once
#include <QObject>
#include <QPointer>
#include <QString>

// What the biometric check reports.
class CFaceIDDelegate {
public:
    virtual ~CFaceIDDelegate() = default;
    virtual void faceIDAuthorizeSuccess() = 0;
    virtual void faceIDAuthorizeFailure() = 0;
    virtual void faceIDAuthorizeUserCancel() {}
    virtual void faceIDAuthorizeUserFallBack() {}
    virtual void faceIDAuthorizeSystemCancel() {}
    virtual void faceIDAuthorizePasswordNotSet() {}
    virtual void faceIDAuthorizeTouchIDNotSet() {}
    virtual void faceIDAuthorizeTouchIDNotAvailable() {}
    virtual void faceIDAuthorizeTouchIDNotLockOut() {}
    virtual void faceIDAuthorizeTouchIDAppCancel() {}
    virtual void faceIDAuthorizeTouchIDInvalidContext() {}
    virtual void faceIDAuthorizeNotSupport() {}
};

// The biometric check. The desktop has no biometric sensor: every check
// answers "not supported" (on the main thread, after the call returns), so
// only the drawn pattern opens a lock.
class CFaceID {
public:
    // Reports to the delegate while `context` lives; nothing without a delegate.
    static void startCFaceIDWithMessage(const QString& message, const QString& fallBackTitle,
                                        CFaceIDDelegate* delegate, QObject* context);
};

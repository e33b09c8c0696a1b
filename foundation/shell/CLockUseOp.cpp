/*
 * Decides whether a place is locked, presents the pattern screen and judges the keys entered on
 * it. openGuardedArea ties the screen's key handler to checkPassWord, which looks at the wait
 * first and the key second, then either runs the caller's action or counts a failure. The fail
 * count and the end of the wait live in CGlobals, so closing one lock screen and showing another
 * does not reset them.
 */
#include "foundation/shell/CLockUseOp.h"

#include "appearance/CEffectManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CLockKeyHash.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "platform/core/MainThread.h"

#include <QDateTime>
#include <QPointer>

namespace {

// A function-local static is built at first use, so it does not depend on the order in which other
// statics are initialised.
std::function<qint64()>& lockClock()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 lockNow()
{
    // The clock is tested first because calling an empty std::function throws.
    return lockClock() ? lockClock()() : QDateTime::currentMSecsSinceEpoch();
}

QString lockText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

void CLockUseOp::setClockForTesting(std::function<qint64()> clock)
{
    lockClock() = std::move(clock);
}

bool CLockUseOp::isGuarded(long place)
{
    CGlobals* g = CGlobals::getGlobals();
    // A flag left on without a password locks nothing, since there would be no key to match.
    return !g->getPassword().isEmpty() && g->getIsOpenForLockPlace(place);
}

bool CLockUseOp::isshowEnterLockControllerForOpen()
{
    return isGuarded(OpenApp);
}

void CLockUseOp::showEnterLockControllerForOpen(bool, platform::ViewController* andDelegate)
{
    if (isGuarded(OpenApp))
        showEnterLockController(false, andDelegate);
}

bool CLockUseOp::isShowEnterLockControllerForEnter()
{
    return isGuarded(EnterForeground);
}

void CLockUseOp::showEnterLockControllerForEnter(bool, platform::ViewController* andDelegate)
{
    if (isGuarded(EnterForeground))
        showEnterLockController(false, andDelegate);
}

bool CLockUseOp::showEnterLockControllerForOpenMyLearn(bool, platform::ViewController* andDelegate)
{
    if (!isGuarded(MyLearn))
        return false;
    showEnterLockController(true, andDelegate);
    return true;
}

bool CLockUseOp::showEnterLockControllerForOpenMyCode(bool, platform::ViewController* andDelegate)
{
    if (!isGuarded(MyCode))
        return false;
    showEnterLockController(true, andDelegate);
    return true;
}

bool CLockUseOp::showEnterLockControllerForOpenMyFile(bool, platform::ViewController* andDelegate)
{
    if (!isGuarded(MyFile))
        return false;
    showEnterLockController(true, andDelegate);
    return true;
}

DrawPatternLockViewController* CLockUseOp::showEnterLockController(bool isCanGoBack,
                                                                   platform::ViewController* andDelegate)
{
    const QString text = lockText("enterPassword");
    DrawPatternLockViewController* lock =
        DrawPatternLockViewController::createDrawPatternLockViewController(text, text, isCanGoBack, andDelegate);
    // Set before presenting, so the screen is already in checking mode when it is shown.
    lock->m_IsCheckLock = true;
    CEffectManager::presentViewControllerEffect(lock, andDelegate);
    return lock;
}

bool CLockUseOp::openGuardedArea(long place, platform::ViewController* over, std::function<void()> open)
{
    // OpenApp and EnterForeground are not areas to open, so place 0 or 1 runs the action at once
    // even when its flag is on.
    if (place < MyLearn || place > MyFile || !isGuarded(place)) {
        if (open)
            open();
        return false;
    }
    DrawPatternLockViewController* lock = showEnterLockController(true, over);
    // QPointers turn null when their object is deleted, so a late key finds null and not a
    // dangling pointer. If just the presenter is gone, checkPassWord gets a null delegate and the
    // lock dismisses itself.
    QPointer<platform::ViewController> presenter(over);
    QPointer<DrawPatternLockViewController> screen(lock);
    lock->setKeyHandler([presenter, screen, open](const QString& key) {
        if (screen)
            checkPassWord(key, presenter, screen, open);
    });
    return true;
}

void CLockUseOp::checkPassWordSuccessDo(platform::ViewController* andDelegate, DrawPatternLockViewController* lock,
                                        std::function<void()> andSelect)
{
    if (lock)
        lock->setUnlocked();
    if (!andDelegate) {
        if (lock)
            lock->dismissViewControllerAnimated(true, std::move(andSelect));
        return;
    }
    // The action goes into the dismissal's completion, so it is not started ahead of the
    // dismissal. It may be empty, hence the test inside.
    andDelegate->dismissViewControllerAnimated(true, [select = std::move(andSelect)] {
        if (select)
            select();
    });
}

bool CLockUseOp::isRightKey(const QString& key)
{
    return CLockKeyHash::matches(key, CGlobals::getGlobals()->getPassword());
}

qint64 CLockUseOp::waitLeftMs()
{
    CGlobals* g = CGlobals::getGlobals();
    const qint64 until = g->getLockWaitUntil();
    if (until <= 0)
        return 0;
    const qint64 now = lockNow();
    // A clock set back never makes the wait longer than one wait.
    if (until - now > kWaitMs) {
        // Moves the stored end and does not merely cap the answer, so the wait runs out by the new
        // clock. If the clock goes back an hour, the end becomes the new time plus 30000 ms; the
        // fail count is kept.
        g->setLockFails(g->getLockFailNum(), now + kWaitMs, true);
        return kWaitMs;
    }
    return qMax<qint64>(0, until - now);
}

bool CLockUseOp::checkPassWord(const QString& key, platform::ViewController* andDelegate,
                               DrawPatternLockViewController* lock, std::function<void()> andSelect)
{
    CGlobals* g = CGlobals::getGlobals();
    // Comes before the comparison, so during a wait even the right pattern is refused, and no try
    // is counted.
    if (waitLeftMs() > 0) {
        if (lock)
            lock->showWaitLeft();
        return false;
    }
    const QString stored = g->getPassword();
    if (CLockKeyHash::matches(key, stored)) {
        const bool legacy = CLockKeyHash::isLegacy(stored);
        if (legacy)
            g->setPasswordHash(CLockKeyHash::hashKey(key), false);
        // Skipped when there is nothing to reset. A replaced legacy hash also forces this call,
        // because setPasswordHash above was passed false and this one passes true.
        if (legacy || g->getLockFailNum() != 0 || g->getLockWaitUntil() != 0)
            g->setLockFails(0, 0, true);
        checkPassWordSuccessDo(andDelegate, lock, std::move(andSelect));
        return true;
    }
    // A touch that met no dot tells nothing: it fails without counting.
    if (!key.isEmpty()) {
        // Wrong patterns one to four store their number; the fifth stores 0 and an end 30 seconds
        // ahead, so five fresh tries follow the wait.
        const int fails = g->getLockFailNum() + 1;
        if (fails >= kMaxWrongTries) {
            g->setLockFails(0, lockNow() + kWaitMs, true);
            if (lock)
                lock->showWaitLeft();
            return false;
        }
        // The 0 also clears the end of a wait that has already run out.
        g->setLockFails(fails, 0, true);
    }
    if (lock)
        lock->passWordErrReasonAndClear(lockText("passwordErr"));
    return false;
}

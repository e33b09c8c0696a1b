#pragma once
#include <QString>
#include <QtGlobal>

#include <functional>

class DrawPatternLockViewController;
namespace platform {
class ViewController;
}

// The app lock: which places it guards, showing the pattern lock screen and
// checking the key entered on it. The first boolean of the show methods
// plays no part. A stored key is a salted slow hash (CLockKeyHash); a legacy
// MD5 is accepted and replaced at the first unlock. After kMaxWrongTries
// wrong patterns in a row the lock takes no pattern for kWaitMs; both are
// kept in the settings record.
class CLockUseOp {
public:
    enum LockPlace { OpenApp = 0, EnterForeground = 1, MyLearn = 2, MyCode = 3, MyFile = 4 };
    static constexpr int kMaxWrongTries = 5;
    static constexpr qint64 kWaitMs = 30000;

    // A place is guarded when a password is set and its flag is on.
    static bool isGuarded(long place);
    static bool isshowEnterLockControllerForOpen();
    static void showEnterLockControllerForOpen(bool flag, platform::ViewController* andDelegate);
    static bool isShowEnterLockControllerForEnter();
    static void showEnterLockControllerForEnter(bool flag, platform::ViewController* andDelegate);
    // With a back button; true when the lock was shown (the caller opens the
    // area itself only on false).
    static bool showEnterLockControllerForOpenMyLearn(bool flag, platform::ViewController* andDelegate);
    static bool showEnterLockControllerForOpenMyCode(bool flag, platform::ViewController* andDelegate);
    static bool showEnterLockControllerForOpenMyFile(bool flag, platform::ViewController* andDelegate);
    // Presents the lock screen ("enterPassword") over the delegate.
    static DrawPatternLockViewController* showEnterLockController(bool isCanGoBack,
                                                                  platform::ViewController* andDelegate);
    // Opens a guarded area (MyLearn, MyCode or MyFile) from a screen: at
    // once when the place is not guarded, else after the right pattern on a
    // lock with a back button over the screen (going back opens nothing).
    // Answers whether the lock was shown.
    static bool openGuardedArea(long place, platform::ViewController* over, std::function<void()> open);

    // The right key: without a delegate the lock dismisses itself; with one
    // the delegate dismisses it, then `select` runs.
    static void checkPassWordSuccessDo(platform::ViewController* andDelegate, DrawPatternLockViewController* lock,
                                       std::function<void()> andSelect);
    // Checks a key from a lock screen; a wrong key (or one during a wait)
    // leaves the screen up with a note. Answers whether it was accepted.
    static bool checkPassWord(const QString& key, platform::ViewController* andDelegate,
                              DrawPatternLockViewController* lock, std::function<void()> andSelect);
    // Whether the key matches the stored password (no counting, no waiting).
    static bool isRightKey(const QString& key);

    // What is left of a wait after wrong patterns, in ms (0: none).
    static qint64 waitLeftMs();
    // The clock of the wait (ms since 1970); null puts back the real one.
    static void setClockForTesting(std::function<qint64()> clock);
};

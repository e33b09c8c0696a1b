#pragma once
#include <functional>

class QObject;

// The base of the app's checks against its product server.
class CUseOpForCheckBase {
public:
    // Whether the system reports a way to the internet.
    static bool baseNetJudge();
    // The same answer, given to `then` in a later turn of the main thread,
    // which does not wait for the system to be asked.
    static void baseNetJudgeSoon(QObject* context, std::function<void(bool reachable)> then);
};

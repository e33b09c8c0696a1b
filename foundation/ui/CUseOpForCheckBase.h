#pragma once

// The base of the app's checks against its product server.
class CUseOpForCheckBase {
public:
    // Whether the system reports a way to the internet.
    static bool baseNetJudge();
};

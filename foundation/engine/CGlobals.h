#pragma once
#include "foundation/engine/CBaseGlobals.h"

// The process-wide settings record, created and loaded on the first call.
class CGlobals : public CBaseGlobals {
public:
    static CGlobals* getGlobals();
    // Drops the shared record so the next getGlobals loads it again (tests).
    static void resetForTesting();
};

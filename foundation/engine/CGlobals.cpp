#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CNoSaveGlobals.h"
#include "platform/core/FileWriteQueue.h"

#include <QMutex>

namespace {
QMutex g_lock;
CGlobals* g_globals = nullptr;
}

CGlobals* CGlobals::getGlobals()
{
    QMutexLocker l(&g_lock);
    if (!g_globals) {
        auto* g = new CGlobals;
        g->load();
        g->loadTarBarNames();
        g->checkTheSaveVersion();
        g_globals = g;
    }
    return g_globals;
}

void CGlobals::resetForTesting()
{
    // Its writes land before a test looks at or removes the files.
    platform::FileWriteQueue::waitForWrites();
    QMutexLocker l(&g_lock);
    // The old record may still be read by a finished test's threads: keep it alive.
    g_globals = nullptr;
}

CNoSaveGlobals* CNoSaveGlobals::getNoSaveGlobals()
{
    static CNoSaveGlobals* flags = new CNoSaveGlobals;
    return flags;
}

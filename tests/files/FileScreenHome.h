#pragma once
// The start of every file-screen test: an empty home, default settings,
// English texts and no page openers filled.
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

inline void freshFileScreenHome()
{
    platform::UserDefaults::standard().reset();
    resetHome();
    CGlobals::resetForTesting();
    CLanguageManager::setGlobalLanguageType(2);
    CScreenRegistry::clearForTesting();
}

} // namespace testsupport

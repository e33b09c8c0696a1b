#pragma once
// The start of every file-screen test: an empty home, default settings,
// English texts and no page openers filled.
#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CScreenRegistry.h"
#include "platform/UserDefaults.h"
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

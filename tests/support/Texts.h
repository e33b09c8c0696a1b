#pragma once
// The interface text of a key in the current language, for tests.
#include "foundation/engine/CLanguageManager.h"

#include <QString>

namespace testsupport {

inline QString text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace testsupport

#pragma once
// The start of harnesses whose engines lay out text or read pictures
// without widgets: an offscreen GUI application and a home folder.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PlatformPaths.h"

#include <QGuiApplication>

namespace fuzzsupport {

inline void startEngineGui()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc(), argv());
    platform::PlatformPaths::setHome(freshFolder(QStringLiteral("home")));
}

} // namespace fuzzsupport

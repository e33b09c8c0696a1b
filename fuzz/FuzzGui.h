#pragma once
// The start of harnesses whose readers need the widget application (their
// libraries hold screens too): an offscreen QApplication and a home folder.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PlatformPaths.h"

#include <QApplication>

namespace fuzzsupport {

inline void startGui()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc(), argv());
    platform::PlatformPaths::setHome(freshFolder(QStringLiteral("home")));
}

} // namespace fuzzsupport

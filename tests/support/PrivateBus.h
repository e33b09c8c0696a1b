#pragma once
// A dbus-daemon of the test's own: nothing on its bus but what the test puts
// there (no service folders, no activation).
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

class PrivateBusDaemon {
public:
    ~PrivateBusDaemon()
    {
        m_Daemon.kill();
        m_Daemon.waitForFinished(kHangGuardMs);
    }

    // Starts the daemon; its address once it listens, else empty.
    QString start()
    {
        if (!m_Dir.isValid())
            return {};
        const QString config = m_Dir.filePath(QStringLiteral("bus.conf"));
        const QString xml = QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                                .arg(m_Dir.path());
        if (!writeFile(config, xml.toUtf8()))
            return {};
        m_Daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_Daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        m_Daemon.start();
        if (!m_Daemon.waitForStarted(kHangGuardMs) || !waitFor([&] { return m_Daemon.canReadLine(); }))
            return {};
        return QString::fromUtf8(m_Daemon.readLine()).trimmed();
    }

private:
    QTemporaryDir m_Dir;
    QProcess m_Daemon;
};

} // namespace testsupport

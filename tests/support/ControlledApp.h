#pragma once
#include "tests/support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// The real executable in a home of its own, answering the test remote.
class ControlledApp {
public:
    explicit ControlledApp(const QString& home) : m_Home(home)
    {
        m_Server.listen(m_Control.filePath(QStringLiteral("control")));
    }
    ~ControlledApp()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished(testsupport::kHangGuardMs);
        }
    }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TARNVEL_LANGUAGES", "en-GB");
        env.insert("TARNVEL_TEST_CONTROL", m_Server.fullServerName());
        env.remove("TARNVEL_HOME");
        m_Process.setProcessEnvironment(env);
        m_Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Process.start(testsupport::appPath(), {"--home", m_Home, "--device", "phone"});
        if (!testsupport::waitFor([&] { return m_Server.hasPendingConnections() || m_Process.state() == QProcess::NotRunning; }))
            return false;
        m_Link.reset(m_Server.nextPendingConnection());
        return m_Link != nullptr;
    }

    QString ask(const QString& line)
    {
        if (!m_Link || m_Link->state() != QLocalSocket::ConnectedState)
            return {};
        m_Link->write(line.toUtf8() + '\n');
        m_Link->flush();
        while (!m_Link->canReadLine())
            if (!m_Link->waitForReadyRead(testsupport::kHangGuardMs))
                return {};
        return QString::fromUtf8(m_Link->readLine().chopped(1));
    }

    bool running() const { return m_Process.state() == QProcess::Running; }

    bool quit()
    {
        m_Process.terminate();
        return m_Process.waitForFinished(testsupport::kHangGuardMs) && m_Process.exitStatus() == QProcess::NormalExit
            && m_Process.exitCode() == 0;
    }

private:
    QString m_Home;
    QTemporaryDir m_Control;
    QLocalServer m_Server;
    std::unique_ptr<QLocalSocket> m_Link;
    QProcess m_Process;
};

#pragma once
#include "tests/support/TestSupport.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// Sends one command line to an app's test remote and reads its one-line
// answer (without its line end); empty when the link is gone or silent.
inline QByteArray askRemote(QLocalSocket* link, const QString& line)
{
    if (!link || link->state() != QLocalSocket::ConnectedState)
        return {};
    link->write(line.toUtf8() + '\n');
    link->flush();
    while (!link->canReadLine())
        if (!link->waitForReadyRead(testsupport::kHangGuardMs))
            return {};
    return link->readLine().chopped(1);
}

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

    // An environment variable the app starts with (empty value: unset).
    void setEnvironment(const QString& name, const QString& value) { m_Environment.insert(name, value); }

    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = m_Environment.cbegin(); it != m_Environment.cend(); ++it) {
            if (it.value().isEmpty())
                env.remove(it.key());
            else
                env.insert(it.key(), it.value());
        }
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

    QString ask(const QString& line) { return QString::fromUtf8(askRemote(m_Link.get(), line)); }

    bool running() const { return m_Process.state() == QProcess::Running; }

    bool quit()
    {
        m_Process.terminate();
        return ended();
    }
    // Sends SIGTERM, and nothing else.
    void terminate() { m_Process.terminate(); }
    // The app ended by itself, in order.
    bool ended()
    {
        return m_Process.waitForFinished(testsupport::kHangGuardMs) && m_Process.exitStatus() == QProcess::NormalExit
            && m_Process.exitCode() == 0;
    }

private:
    QString m_Home;
    QMap<QString, QString> m_Environment;
    QTemporaryDir m_Control;
    QLocalServer m_Server;
    std::unique_ptr<QLocalSocket> m_Link;
    QProcess m_Process;
};

#pragma once
// A private PulseAudio server for one test process: a null sink and a null
// source, so recording and playback really run without a sound card. It
// must start before the process first asks for audio devices.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

class PulseAudioServer {
public:
    PulseAudioServer()
    {
        const QString dir = m_Dir.path();
        m_Socket = dir + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_STATE_HOME"})
            env.insert(QString::fromLatin1(name), dir);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir + QStringLiteral("/run"));
        env.insert(QStringLiteral("PULSE_STATE_PATH"), dir + QStringLiteral("/state"));
        m_Server.setProcessEnvironment(env);
        m_Server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_Server.setStandardOutputFile(QProcess::nullDevice());
        m_Server.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--log-level=error"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=test_sink"),
                        QStringLiteral("-L"), QStringLiteral("module-null-source source_name=test_source"),
                        QStringLiteral("-L"),
                        QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + m_Socket});
        EXPECT_TRUE(m_Server.waitForStarted(kHangGuardMs)) << "pulseaudio did not start";
        // The modules load in order: the socket listens once the sink and
        // the source are there, not before (a client would find no device).
        // Its file appears a moment before it listens, when a client is
        // refused and finds no device at all: the server is ready once a
        // connection is taken.
        m_Ok = waitFor([&] { return listening(m_Socket) || m_Server.state() == QProcess::NotRunning; })
            && m_Server.state() == QProcess::Running;
        EXPECT_TRUE(m_Ok) << "pulseaudio did not listen on its socket";
        qputenv("PULSE_SERVER", ("unix:" + m_Socket).toLocal8Bit());
    }
    ~PulseAudioServer()
    {
        m_Server.kill();
        m_Server.waitForFinished(kHangGuardMs);
    }
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    bool ok() const { return m_Ok; }
    // Audio of this process goes nowhere: no server, so no device at all.
    static void useNoServer(const QString& missingSocket)
    {
        qputenv("PULSE_SERVER", ("unix:" + missingSocket).toLocal8Bit());
    }

    // Whether a server takes connections on the socket.
    static bool listening(const QString& socketPath)
    {
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address{};
        if (path.size() >= qsizetype(sizeof(address.sun_path)))
            return false;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return taken;
    }

private:
    QTemporaryDir m_Dir{QDir::tempPath() + QStringLiteral("/tarnvel-pulse-XXXXXX")};
    QProcess m_Server;
    QString m_Socket;
    bool m_Ok = false;
};

} // namespace testsupport

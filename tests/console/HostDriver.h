#pragma once
// Drives one tarnvel-pyhost through its protocol, as the bridge does, for
// tests of the host itself.
#include "console/engine/CPyHostProcess.h"
#include "console/engine/PyHostProtocol.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

struct HostFolders {
    QString otherScripts;
    QString scripts;
    QString otherFiles;
};

class HostDriver {
public:
    HostDriver();
    bool ok() const { return m_host != nullptr; }
    CPyHostProcess& host() { return *m_host; }

    // A null codePath leaves the path out of the run request (as a request
    // without one); an empty one sends it empty. mainFile, when given, is
    // the file holding code named by a bare name.
    void run(pyhost::RunMode mode, const QByteArray& code, const HostFolders& folders,
             const QString& codePath = QString(), const QString& mainFile = QString());
    // Replies to input requests, in order; past the end: end of input.
    void setReplies(const QList<QByteArray>& lines) { m_replies = {lines.begin(), lines.end()}; }
    // Serves the host until `until` holds, it is done, or the timeout passes.
    bool serve(const std::function<bool()>& until, int timeoutMs = 30000);
    // Serves until done and the host has exited.
    bool finish(int timeoutMs = 30000);

    // A picture the run showed: where the output stood when it came, the
    // length it declared and its bytes (none past the limit). Each is
    // answered as the app does, and the run goes on.
    struct Picture {
        qsizetype at = 0;
        uint32_t declared = 0;
        QByteArray bytes;
    };

    QByteArray output;
    std::vector<int> inputKinds;
    std::vector<Picture> pictures;
    bool done = false;
    int status = -1;

private:
    void readOutput();

    std::unique_ptr<CPyHostProcess> m_host;
    pyhost::FrameBuffer m_frames;
    std::deque<QByteArray> m_replies;
    bool m_outOpen = true;
};

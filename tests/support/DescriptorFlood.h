#pragma once
// Runs this process out of descriptors while clients crowd a server's port:
// a helper process opens many connections to the port at once, and this
// process's descriptor limit is lowered to a few above those open now.
#include <QByteArray>
#include <QProcess>
#include <QString>

namespace testsupport {

// Counts the accepts of this process that failed for want of descriptors,
// buffers or memory (every accept4 call goes through the test's own).
quint64 failedAccepts();

class DescriptorFlood {
public:
    explicit DescriptorFlood(quint16 port, int clients = 200);
    ~DescriptorFlood();

    // With `spare` descriptors left to this process, the clients connect
    // until none is left, then close their connections; the limit is put
    // back after that. While none is left, the server's accepts fail: they
    // must come paced by a pause, not one after another. False (see
    // problem()) when a step did not happen or accepting did not rest.
    bool run(int spare);
    // For a server that keeps descriptors in reserve: with `spare` left,
    // every client is closed by the server and the process never runs out.
    bool refused(int spare);
    QString problem() const { return m_problem; }

private:
    bool said(const QByteArray& word);

    QProcess m_process;
    int m_clients = 0;
    QByteArray m_lastLine;
    bool m_started = false;
    QString m_problem;
};

} // namespace testsupport

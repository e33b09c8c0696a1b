#pragma once
#include <QObject>
#include <QStringList>
#include <functional>

class QLocalServer;

// One running app per home folder: `tarnvel FILE` hands the file to the
// running app through a local socket in the home's tmp folder (a folder only
// its user can reach) or, when none runs, becomes the running app.
class CAppInstance : public QObject {
    Q_OBJECT
public:
    explicit CAppInstance(QObject* parent = nullptr);
    ~CAppInstance() override;

    // The socket's path for the current home folder.
    static QString socketPath();
    // Hands the files to a running app; false when none answers.
    static bool sendToRunning(const QStringList& files, int timeoutMs = 1500);
    // Listens for later starts; the files of each start go to `open`
    // together, on the main thread (a start without files sends none).
    bool listen(std::function<void(const QStringList& paths)> open);
    // The files named on a command line (everything that is not an option
    // or an option's value), made absolute.
    static QStringList filesFromArguments(const QStringList& arguments);

private:
    QLocalServer* m_Server = nullptr;
    std::function<void(const QStringList&)> m_Open;
};

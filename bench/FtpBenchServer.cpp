// Serves a folder with the FTP server on 127.0.0.1 for the benchmarks:
// prints the port, then runs until its input closes. A second argument
// USER:PASSWORD sets a login (anonymous without).
#include "bench/BenchSupport.h"
#include "foundation/engine/CLockKeyHash.h"
#include "platform/core/Descriptors.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As the app does at start.
    platform::Descriptors::raiseLimit();
    const QString folder = benchsupport::serverFolder(argc, argv);
    if (folder.isEmpty())
        return 2;
    CFtpUseServer::Options options;
    options.listenAddress = benchsupport::listenAddress();
    if (argc > 2) {
        const QString login = QString::fromLocal8Bit(argv[2]);
        const qsizetype colon = login.indexOf(QLatin1Char(':'));
        options.user = login.left(colon);
        options.passwordHash = CLockKeyHash::hashKey(login.mid(colon + 1));
    }
    CFtpUseServer server(0, folder, nullptr, options);
    if (!server.isListening()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.listenError()));
        return 1;
    }
    const int code = benchsupport::serveUntilInputCloses(app, server.listeningPort());
    server.stopFtpServer();
    return code;
}

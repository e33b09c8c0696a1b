// Serves a folder with the transfer connection on 127.0.0.1 for the
// benchmarks: prints the port, then runs until its input closes.
#include "platform/core/HttpServer.h"
#include "bench/BenchSupport.h"
#include "platform/core/Descriptors.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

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
    platform::HttpServer server;
    server.setInterface(benchsupport::listenAddress());
    server.setPort(0);
    server.setDocumentRoot(platform::PlatformPaths::resources() + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    server.setServedFolder(folder);
    server.setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
        return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
    });
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    const int code = benchsupport::serveUntilInputCloses(app, server.listeningPort());
    server.stop();
    return code;
}

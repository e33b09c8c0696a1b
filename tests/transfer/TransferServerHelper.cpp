// Runs one server of the Wi-Fi transfer on 127.0.0.1 in a process of its
// own, for the tests that kill the server half-way (not a test):
//   tarnvel-transfer-server http|ftp FOLDER
// Prints the port, then serves the folder until it is ended.
#include "platform/core/HttpServer.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/engine/CFtpUseServer.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

// Ends with 2 on a bad command line and with 1 when the server can't listen, in both cases with a
// message on stderr and no port line, so a line on stdout means that the server is listening.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is built, so the default has to be in place
    // before that; a value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || (args[1] != QLatin1String("http") && args[1] != QLatin1String("ftp"))) {
        std::fprintf(stderr, "usage: tarnvel-transfer-server http|ftp FOLDER\n");
        return 2;
    }
    QTemporaryDir home;
    platform::PlatformPaths::setHome(home.path());
    const QString folder = args[2];
    quint16 port = 0;
    platform::HttpServer http;
    std::unique_ptr<CFtpUseServer> ftp;
    if (args[1] == QLatin1String("http")) {
        http.setInterface(QStringLiteral("127.0.0.1"));
        // Port 0 lets the system choose a free port, so the number can be read only after start()
        // has succeeded.
        http.setPort(0);
        http.setDocumentRoot(platform::PlatformPaths::resources()
                             + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
        http.setServedFolder(folder);
        http.setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
            return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
        });
        QString error;
        if (!http.start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        port = http.listeningPort();
    } else {
        CFtpUseServer::Options options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        // The FTP server listens from its constructor, so success is asked of the object
        // afterwards.
        ftp = std::make_unique<CFtpUseServer>(0, folder, nullptr, options);
        if (!ftp->isListening()) {
            std::fprintf(stderr, "%s\n", qPrintable(ftp->listenError()));
            return 1;
        }
        port = ftp->listeningPort();
    }
    std::printf("%u\n", unsigned(port));
    // Output to a pipe is held in a buffer; without the flush the parent would wait for the port
    // while exec() runs.
    std::fflush(stdout);
    return app.exec();
}

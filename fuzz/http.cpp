// The Wi-Fi transfer's HTTP server: the input is what a browser sends on
// one connection (request heads, form posts, multipart uploads). The
// connection ends when the client's side does, and nothing outside the
// served folder changes, whatever the requests name.
#include "fuzz/FuzzSupport.h"
#include "platform/core/HttpServer.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/engine/CHttpUseConnection.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

#include <QDirIterator>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace {

platform::HttpServer* g_server = nullptr;
QString g_box;

// Every entry below the folder with its size, links not followed.
QStringList tree(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out << path + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    out.sort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::isolateNetwork();
    fuzzsupport::start();
    platform::PlatformPaths::setHome(fuzzsupport::freshFolder(QStringLiteral("home")));
    // Shorter waits: a client that sends nothing more ends its connection soon.
    CHttpUseConnection::limits().headerTimeoutMs = 2000;
    CHttpUseConnection::limits().writeTimeoutMs = 2000;
    CHttpUseConnection::limits().bodyIdleTimeoutMs = 2000;
    g_box = fuzzsupport::freshFolder(QStringLiteral("box"));
    QDir().mkpath(g_box + QStringLiteral("/served"));
    g_server = new platform::HttpServer;
    g_server->setInterface(QStringLiteral("127.0.0.1"));
    g_server->setPort(0);
    g_server->setDocumentRoot(platform::PlatformPaths::resources()
                              + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    g_server->setServedFolder(g_box + QStringLiteral("/served"));
    g_server->setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
        return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
    });
    QString error;
    if (!g_server->start(&error))
        fuzzsupport::fail("the server does not listen");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString served = g_box + QStringLiteral("/served");
    const QString outside = fuzzsupport::freshFolder(QStringLiteral("box/outside"));
    QDir(served).removeRecursively();
    QDir().mkpath(served + QStringLiteral("/sub"));
    if (!fuzzsupport::writeFile(served + QStringLiteral("/a.txt"), "12345")
        || !fuzzsupport::writeFile(served + QStringLiteral("/sub/b.txt"), "b")
        || !fuzzsupport::writeFile(outside + QStringLiteral("/keep.txt"), "keep")
        || ::symlink("../outside", QFile::encodeName(served + QStringLiteral("/out")).constData()) != 0)
        fuzzsupport::fail("the served folder could not be made");
    const QStringList before = tree(outside);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!fuzzsupport::exchange(g_server->listeningPort(), bytes))
        fuzzsupport::fail("the connection did not end after the client's side did");

    if (tree(outside) != before)
        fuzzsupport::fail("a request changed a file outside the served folder");
    const QStringList beside = QDir(g_box).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (beside != QStringList{QStringLiteral("outside"), QStringLiteral("served")})
        fuzzsupport::fail("a request made an entry beside the served folder");
    return 0;
}

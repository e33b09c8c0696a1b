// The Wi-Fi transfer's HTTP server: the input is what a browser sends on
// one connection (request heads, form posts, multipart uploads). The
// connection ends when the client's side does, and nothing outside the
// served folder changes, whatever the requests name.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ServedBox.h"
#include "platform/core/HttpServer.h"
#include "platform/core/PlatformPaths.h"
#include "transfer/engine/CHttpUseConnection.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"


#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

platform::HttpServer* g_httpServer = nullptr;
std::unique_ptr<fuzzsupport::ServedBox> g_httpBox;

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
    g_httpBox = std::make_unique<fuzzsupport::ServedBox>(fuzzsupport::freshFolder(QStringLiteral("box")), "request");
    QDir().mkpath(g_httpBox->served());
    g_httpServer = new platform::HttpServer;
    g_httpServer->setInterface(QStringLiteral("127.0.0.1"));
    g_httpServer->setPort(0);
    g_httpServer->setDocumentRoot(platform::PlatformPaths::resources()
                              + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    g_httpServer->setServedFolder(g_httpBox->served());
    g_httpServer->setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
        return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
    });
    QString error;
    if (!g_httpServer->start(&error))
        fuzzsupport::fail("the server does not listen");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_httpBox->prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!fuzzsupport::exchange(g_httpServer->listeningPort(), bytes))
        fuzzsupport::fail("the connection did not end after the client's side did");
    g_httpBox->check();
    return 0;
}

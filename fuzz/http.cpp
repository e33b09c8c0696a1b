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

platform::HttpServer* g_server = nullptr;
std::unique_ptr<fuzzsupport::ServedBox> g_box;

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
    g_box = std::make_unique<fuzzsupport::ServedBox>(fuzzsupport::freshFolder(QStringLiteral("box")), "request");
    QDir().mkpath(g_box->served());
    g_server = new platform::HttpServer;
    g_server->setInterface(QStringLiteral("127.0.0.1"));
    g_server->setPort(0);
    g_server->setDocumentRoot(platform::PlatformPaths::resources()
                              + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    g_server->setServedFolder(g_box->served());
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
    g_box->prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!fuzzsupport::exchange(g_server->listeningPort(), bytes))
        fuzzsupport::fail("the connection did not end after the client's side did");
    g_box->check();
    return 0;
}

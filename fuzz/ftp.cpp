// FTP sessions: the input is what a client sends on the control connection
// of the server (with a login, a served folder and a link out of it). The
// session ends when the client does, and nothing outside the served folder
// changes, whatever the commands name.
#include "fuzz/FuzzSupport.h"
#include "fuzz/ServedBox.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

CFtpUseServer* g_ftpServer = nullptr;
std::unique_ptr<fuzzsupport::ServedBox> g_ftpBox;

// The stored login in the salted form with one round: a session is what is
// fuzzed, and the rounds of a real hash make every PASS take seconds in a
// sanitised build.
QString oneRoundHash(const QString& password)
{
    const auto base64 = [](const QByteArray& b) {
        return QString::fromLatin1(b.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    };
    const QByteArray salt("fuzz-login-salt!");
    const QByteArray digest = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 1, 32);
    return QStringLiteral("$pbkdf2-sha256$1$") + base64(salt) + QLatin1Char('$') + base64(digest);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::isolateNetwork();
    fuzzsupport::start();
    g_ftpBox = std::make_unique<fuzzsupport::ServedBox>(fuzzsupport::freshFolder(QStringLiteral("box")), "session");
    QDir().mkpath(g_ftpBox->served());
    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    options.user = QStringLiteral("u");
    options.passwordHash = oneRoundHash(QStringLiteral("p"));
    // A failed login is told at once: a wait would only slow the fuzzing.
    options.failedLoginWait = [](QObject*, std::function<void()> answer) { answer(); };
    g_ftpServer = new CFtpUseServer(0, g_ftpBox->served(), nullptr, options);
    if (!g_ftpServer->isListening())
        fuzzsupport::fail("the server does not listen");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_ftpBox->prepare();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!fuzzsupport::exchange(g_ftpServer->listeningPort(), bytes))
        fuzzsupport::fail("the session did not end after the client did");
    // No password check of this input may run on into the next or past the
    // process's end.
    g_ftpServer->waitForLoginChecks();
    g_ftpBox->check();
    return 0;
}
